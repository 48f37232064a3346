// What the player sees of saves: a score that cannot be saved is told once
// and kept, and the Game Over dialog's name field holds what the table keeps.
#include <QKeyEvent>
#include <QPointer>

#include <cerrno>
#include <cstring>

#include "gui_fixture.h"
#include "platform/base/safe_file.h"
#include "tests/common/file_faults.h"

namespace gui {
namespace {

class SavesTest : public TwoStonesTest {
 protected:
  void PlayGame(CMainDlg& dlg, int score) {
    dlg.OnStartNewGame();
    dlg.m_board.m_nScore = score;
    while (dlg.m_bPlaying) Tick();
  }
  testcommon::RealCallsAfter m_restore;
};

TEST_F(SavesTest, AScoreThatCannotBeSavedIsToldOnceAndKeptForTheNextSave) {
  m_typedName = "Ada";
  CProbeMainDlg& dlg = Start();
  CHighScoreDlg& hs = *dlg.m_pHighScoreDlg;
  SafeFileSystemCalls() = testcommon::WithFsync(testcommon::FailingFsync);
  PlayGame(dlg, 30);
  PlayGame(dlg, 31);
  ASSERT_EQ(m_gameOvers.size(), 2u);
  ASSERT_EQ(m_messages.size(), 1u) << "told once";
  const std::string file = (fs::canonical("Default") / "score.dat").string();
  EXPECT_NE(m_messages[0].find("\"" + file + "\""), std::string::npos) << "names the file: " << m_messages[0];
  EXPECT_NE(m_messages[0].find(std::strerror(EIO)), std::string::npos) << "and why: " << m_messages[0];
  EXPECT_FALSE(fs::exists("Default/score.dat"));
  ASSERT_EQ(hs.m_list.GetItemCount(), 2) << "both rows stay in the window";
  EXPECT_EQ(hs.m_list.GetItemText(0, 1), "31");
  EXPECT_EQ(hs.m_list.GetItemText(1, 1), "30");

  // Once the file can be written, the next game's save takes the kept rows too.
  SafeFileSystemCalls() = RealSafeFileCalls();
  PlayGame(dlg, 5);
  EXPECT_EQ(ReadFile("Default/score.dat"), "Ada\n31\nAda\n30\nAda\n5\n");
  EXPECT_EQ(m_messages.size(), 1u);
}

// A row kept after a failed save is written at exit when the file can take it
// by then; a game still running at exit writes nothing.
TEST_F(SavesTest, ExitSavesAKeptRowButNoRunningGame) {
  m_typedName = "Ada";
  CProbeMainDlg& dlg = Start();
  SafeFileSystemCalls() = testcommon::WithFsync(testcommon::FailingFsync);
  PlayGame(dlg, 30);
  ASSERT_EQ(m_messages.size(), 1u);
  SafeFileSystemCalls() = RealSafeFileCalls();
  dlg.OnStartNewGame();
  dlg.m_board.m_nScore = 80;
  Tick();
  ASSERT_EQ(dlg.m_pHighScoreDlg->m_bCurrentListed, 1);
  dlg.OnCommand(ID_EXIT);
  m_dlg.reset();
  EXPECT_EQ(ReadFile("Default/score.dat"), "Ada\n30\n");
}

TEST_F(SavesTest, TheNameFieldStopsAtWhatTheTableKeeps) {
  struct Case {
    std::string typed, kept;
  };
  const std::string e = "\xC3\xA9";  // é: two bytes
  std::string nineE;
  for (int i = 0; i < 9; ++i) nineE += e;
  const Case cases[] = {
      {std::string(30, 'x'), std::string(19, 'x')},
      {nineE + e + e, nineE},  // a tenth é would need bytes 19 and 20
      {"Kim", "Kim"},
  };
  CProbeMainDlg& dlg = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string shown;
    m_onDialog = [&](CModalRun& run) {
      if (auto* over = dynamic_cast<CGameOverDlg*>(run.pWnd)) {
        CWnd* name = over->GetDlgItem(IDC_PLAYERNAME);
        // Key by key, as typed; the test's own key clicks know no letters beyond ASCII.
        for (const QChar ch : QString::fromUtf8(c.typed.c_str())) {
          QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
          QApplication::sendEvent(name->GetSafeWidget(), &press);
        }
        shown = name->GetWindowText();
      }
      return IDOK;
    };
    PlayGame(dlg, 40);
    EXPECT_EQ(shown, c.kept) << "the field";
    ASSERT_NE(dlg.m_pHighScoreDlg->m_pEntry[1], nullptr);
    EXPECT_EQ(std::string(dlg.m_pHighScoreDlg->m_pEntry[1]->szName), c.kept) << "the table";
    fs::remove("Default/score.dat");
    dlg.m_pHighScoreDlg->SwitchScoreDirectory("./Default/", "./Other/");  // an empty table again
    dlg.m_pHighScoreDlg->SwitchScoreDirectory("./Other/", "./Default/");
  }
}

// The ended "Game Over" window is out of sight at once, the score saved before
// anything else; the window and its memory go in the idle time that follows.
TEST_F(SavesTest, TheEndedGameOverWindowIsHiddenAtOnceAndGoneInTheIdleTime) {
  CProbeMainDlg& dlg = Start();
  QPointer<QWidget> window;
  m_onDialog = [&](CModalRun& run) {
    if (auto* over = dynamic_cast<CGameOverDlg*>(run.pWnd)) {
      window = over->GetSafeWidget();
      over->GetDlgItem(IDC_PLAYERNAME)->SetWindowText("Ada");
    }
    return IDOK;
  };
  PlayGame(dlg, 30);
  EXPECT_EQ(ReadFile("Default/score.dat"), "Ada\n30\n");
  ASSERT_FALSE(window.isNull()) << "shown by the game over";
  EXPECT_FALSE(window->isVisible());
  // The first pass runs the repaints and what waits behind them queues the
  // destruction; the second runs it.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window.isNull()) << "left behind after the idle time";
}

// Only OK takes the typed name; the score of a closed or cancelled dialog is
// still entered and saved, under no name. The focus starts on OK, so Enter
// at once confirms an empty name.
TEST_F(SavesTest, OnlyOkTakesTheTypedNameAndEveryWayOutKeepsTheScore) {
  enum class Way { OkButton, EscapeKey, CloseBox, EnterAtOnce };
  struct Case {
    const char* what;
    Way way;
    const char* saved;
  };
  const Case cases[] = {
      {"OK", Way::OkButton, "Ada\n30\n"},
      {"Escape", Way::EscapeKey, "\n30\n"},
      {"close box", Way::CloseBox, "\n30\n"},
      {"Enter at once", Way::EnterAtOnce, "\n30\n"},
  };
  CProbeMainDlg& dlg = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool focusOnOk = false;
    m_onDialog = [&](CModalRun& run) {
      auto* over = dynamic_cast<CGameOverDlg*>(run.pWnd);
      if (!over) return IDOK;
      QWidget* w = over->GetSafeWidget();
      focusOnOk = w->focusWidget() == over->GetDlgItem(IDOK)->GetSafeWidget();
      if (c.way != Way::EnterAtOnce) QTest::keyClicks(over->GetDlgItem(IDC_PLAYERNAME)->GetSafeWidget(), "Ada");
      switch (c.way) {
        case Way::OkButton:
          QTest::mouseClick(over->GetDlgItem(IDOK)->GetSafeWidget(), Qt::LeftButton);
          break;
        case Way::EscapeKey:
          QTest::keyClick(w, Qt::Key_Escape);
          break;
        case Way::CloseBox:
          w->close();
          break;
        case Way::EnterAtOnce:
          QTest::keyClick(w->focusWidget(), Qt::Key_Return);
          break;
      }
      return kModalRunReal;  // the dialog has ended by itself
    };
    PlayGame(dlg, 30);
    EXPECT_TRUE(focusOnOk);
    EXPECT_EQ(ReadFile("Default/score.dat"), c.saved);
    fs::remove("Default/score.dat");
    dlg.m_pHighScoreDlg->SwitchScoreDirectory("./Default/", "./Other/");  // an empty table again
    dlg.m_pHighScoreDlg->SwitchScoreDirectory("./Other/", "./Default/");
  }
}

}  // namespace
}  // namespace gui
