// Long random input on the real main window, offscreen: presses, right clicks
// and keys through the window system, clock and path ticks, and a script that
// answers every menu, dialog, message box and chooser at random.
#include <QContextMenuEvent>
#include <QKeyEvent>

#include <random>

#include "tests/common/invariants.h"
#include "tests/shell/gui_fixture.h"

namespace gui {
namespace {

constexpr int kEvents = 20000;

struct Tally {
  int presses = 0, rightClicks = 0, keys = 0, ticks = 0, menus = 0, commands = 0, dialogs = 0,
      gameOvers = 0, messages = 0, choosers = 0, restarts = 0;
};

class SoakGui : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The shipped level set and pictures, where the build made them.
    const fs::path game = TESSIK_GAME_DIR;
    for (const auto& e : fs::directory_iterator(game / "Default"))
      fs::copy_file(e.path(), fs::path("Default") / e.path().filename(),
                    fs::copy_options::overwrite_existing);
    for (const char* art : {"Back1.bmp", "Stone2.bmp"})
      if (fs::exists(game / art)) fs::copy_file(game / art, art, fs::copy_options::overwrite_existing);
    m_onMenu = [this](CMenu& menu) { return PickCommand(menu); };
    m_onDialog = [this](CModalRun& run) { return AnswerDialog(run); };
  }

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

  // Any enabled command of the menu and its submenus, "Exit" rarely, or none.
  int PickCommand(CMenu& menu) {
    ++m_tally.menus;
    std::vector<UINT> ids;
    CollectCommands(menu, ids);
    if (ids.empty() || Uniform(0, 5) == 0) return 0;
    const UINT id = ids[std::size_t(Uniform(0, int(ids.size()) - 1))];
    if (id == ID_EXIT && Uniform(0, 9) != 0) return 0;
    ++m_tally.commands;
    return int(id);
  }

  static void CollectCommands(CMenu& menu, std::vector<UINT>& ids) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
      if (CMenu* sub = menu.GetSubMenu(i)) {
        CollectCommands(*sub, ids);
        continue;
      }
      const UINT id = menu.GetMenuItemID(i);
      if (id == 0 || id == UINT(-1)) continue;
      if (menu.GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) continue;
      ids.push_back(id);
    }
  }

  int AnswerDialog(CModalRun& run) {
    ++m_tally.dialogs;
    if (auto* over = dynamic_cast<CGameOverDlg*>(run.pWnd)) {
      ++m_tally.gameOvers;
      CWnd* name = over->GetDlgItem(IDC_PLAYERNAME);
      static const char* const typed[] = {"", "Ada", "A name far longer than nineteen"};
      if (name && name->IsWindowEnabled()) {
        const int pick = Uniform(0, 3);
        if (pick == 3) {
          name->SetWindowText("Zoë Ångström-Øresund");  // typed keys are ASCII only
        } else {
          QTest::keyClicks(name->GetSafeWidget(), typed[pick]);
        }
      }
    }
    return Uniform(0, 3) == 0 ? IDCANCEL : IDOK;
  }

  // The fixture's script answers message boxes; choosers are answered here.
  int AnswerOther(CModalRun& run) {
    if (run.kind == ModalKind::MessageBox) {
      ++m_tally.messages;
      // Questions get every answer: a layout mostly let go, now and then saved or kept;
      // a running game now and then ended.
      if (run.type == MB_YESNOCANCEL) {
        const int a = Uniform(0, 9);
        return a == 0 ? IDYES : a < 7 ? IDNO : IDCANCEL;
      }
      if (run.type == MB_YESNO) return Uniform(0, 9) == 0 ? IDYES : IDNO;
    }
    if (run.kind == ModalKind::FileOpen || run.kind == ModalKind::FileSave ||
        run.kind == ModalKind::Folder) {
      ++m_tally.choosers;
      if (Uniform(0, 1) == 0) return IDCANCEL;
      const fs::path dir = fs::current_path() / "Default";
      run.path = run.kind == ModalKind::Folder      ? dir.string()
                 : run.kind == ModalKind::FileOpen ? (dir / "3.lvl").string()
                                                   : (dir / "new.lvl").string();
      return IDOK;
    }
    return Answer(run);
  }

  QPoint RandomPoint() {
    if (Uniform(0, 9) < 7) {  // mostly the board
      return QPoint(Uniform(geo::kBoardX, geo::kBoardX + geo::kCols * geo::kCellW - 1),
                    Uniform(geo::kBoardY, geo::kBoardY + geo::kRows * geo::kCellH - 1));
    }
    if (Uniform(0, 3) == 0) return QPoint(Uniform(0, 24), Uniform(0, 10));  // the hot corner
    return QPoint(Uniform(0, geo::kWindowW - 1), Uniform(0, geo::kWindowH - 1));
  }

  void RandomKey(QWidget* w) {
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
    };
    static const Key keys[] = {
        {Qt::Key_Shift, Qt::NoModifier},  {Qt::Key_S, Qt::NoModifier},
        {Qt::Key_Plus, Qt::KeypadModifier}, {Qt::Key_Minus, Qt::KeypadModifier},
        {Qt::Key_A, Qt::NoModifier},      {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_F1, Qt::NoModifier},     {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_Tab, Qt::NoModifier},    {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Escape, Qt::NoModifier},
    };
    const int n = int(std::size(keys));
    // Enter and Escape end the window; rarely.
    const Key& k = keys[std::size_t(Uniform(0, 400) == 0 ? Uniform(n - 2, n - 1) : Uniform(0, n - 3))];
    // Sent as the window system would, so that no key needs a text of its own.
    auto send = [&](QEvent::Type type) {
      QKeyEvent e(type, k.key, k.mods);
      QApplication::sendEvent(w, &e);
    };
    send(QEvent::KeyPress);
    // Mostly released at once; sometimes held over the next events, like Shift
    // while painting.
    if (Uniform(0, 2) != 0) send(QEvent::KeyRelease);
  }

  std::mt19937 m_rng{20261218};
  Tally m_tally;
};

TEST_F(SoakGui, TwentyThousandRandomEventsOnTheMainWindow) {
  SetModalHook([this](CModalRun& run) { return AnswerOther(run); });
  Start();
  for (int i = 0; i < kEvents; ++i) {
    if (!m_dlg->GetSafeWidget() || !m_dlg->IsWindowVisible()) {  // Exit, Enter or Escape
      ++m_tally.restarts;
      Start();
    }
    QWidget* w = m_dlg->GetSafeWidget();
    const int r = Uniform(0, 99);
    if (r < 40) {
      ++m_tally.presses;
      const Qt::KeyboardModifiers mods = Uniform(0, 9) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
      QTest::mouseClick(w, Qt::LeftButton, mods, RandomPoint());
    } else if (r < 46) {
      ++m_tally.rightClicks;
      // The right press itself, then the menu request the window system makes of it.
      const QPoint p = RandomPoint();
      QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, p);
      QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
      QApplication::sendEvent(w, &e);
    } else if (r < 58) {
      ++m_tally.keys;
      RandomKey(w);
    } else if (r < 93) {
      ++m_tally.ticks;
      Tick();
    } else {
      m_dlg->OnTimer(kPathTimer);
    }
    if (i % 16 == 0) Pump();
    ASSERT_EQ(invariants::BrokenBoard(m_dlg->m_board), nullptr) << "after event " << i;
    ASSERT_EQ(invariants::BrokenTable(*m_dlg->m_pHighScoreDlg), nullptr) << "after event " << i;
  }
  Pump();
  const Tally& t = m_tally;
  std::printf("gui soak: %d presses, %d right clicks, %d keys, %d ticks; %d menus, %d commands, "
              "%d dialogs (%d game over), %d messages, %d choosers, %d restarts\n",
              t.presses, t.rightClicks, t.keys, t.ticks, t.menus, t.commands, t.dialogs,
              t.gameOvers, t.messages, t.choosers, t.restarts);
  // The run reached the game's corners: menus and their commands, finished games.
  EXPECT_GT(t.menus, 200);
  EXPECT_GT(t.commands, 100);
  EXPECT_GT(t.gameOvers, 5);
  EXPECT_GT(m_dlg->m_board.m_nPairs + t.gameOvers, 0);
}

}  // namespace
}  // namespace gui
