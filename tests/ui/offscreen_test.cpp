// Dialogs and menus drawn off screen ahead of their first show, and the work
// queued for the idle time after the first paint.
#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/ui/ui.h"
#include "res/resource.h"

namespace {

// Every window the application shows while it lives.
class CShowRecorder : public QObject {
 public:
  CShowRecorder() { qApp->installEventFilter(this); }
  ~CShowRecorder() override { qApp->removeEventFilter(this); }
  std::vector<QWidget*> shown;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::Show && w && w->isWindow()) shown.push_back(w);
    return false;
  }
};

class CInitCountingDlg : public CDialog {
 public:
  CInitCountingDlg() : CDialog(IDD_GAMEOVER) {}
  int inits = 0;
  QWidget* built = nullptr;
  BOOL OnInitDialog() override {
    ++inits;
    built = GetSafeWidget();
    return CDialog::OnInitDialog();
  }
};

int MenusAround() {
  int menus = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) menus += qobject_cast<QMenu*>(w) != nullptr;
  return menus;
}

TEST(OffScreen, DialogIsBuiltDrawnAndGoneWithoutShowingAndRunsAsBeforeAfterwards) {
  CShowRecorder shows;
  CInitCountingDlg dlg;
  dlg.DrawOffScreen();
  EXPECT_EQ(dlg.inits, 1) << "built as a run builds it, texts and all";
  ASSERT_NE(dlg.built, nullptr);
  EXPECT_TRUE(shows.shown.empty()) << "never on the screen";
  EXPECT_FALSE(dlg.HasWindow()) << "destroyed after";

  // The real run afterwards is the same as without it: built anew, shown, answered.
  int seen = 0;
  ModalHook before = SetModalHook([&](CModalRun& run) {
    if (run.kind == ModalKind::Dialog && run.pWnd == &dlg && dlg.IsWindowVisible()) ++seen;
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  SetModalHook(before);
  EXPECT_EQ(dlg.inits, 2);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(shows.shown.size(), 1u);
}

// A dialog built ahead is hidden, initialised by nobody yet; its run takes
// that window, initialises and shows it as always, and destroys it: the next
// run builds its own.
TEST(OffScreen, ADialogBuiltAheadIsTheWindowItsNextRunShows) {
  CShowRecorder shows;
  CInitCountingDlg dlg;
  dlg.BuildAhead();
  QWidget* ahead = dlg.GetSafeWidget();
  ASSERT_NE(ahead, nullptr);
  EXPECT_TRUE(ahead->testAttribute(Qt::WA_WState_Created)) << "its native window made";
  EXPECT_EQ(dlg.inits, 0);
  EXPECT_TRUE(shows.shown.empty());
  std::vector<QString> focused;  // the control given the focus, by id
  ModalHook before = SetModalHook([&](CModalRun& run) {
    QWidget* f = dlg.GetSafeWidget() ? dlg.GetSafeWidget()->focusWidget() : nullptr;
    if (run.kind == ModalKind::Dialog && run.pWnd == &dlg) focused.push_back(f ? f->objectName() : QString());
    return IDCANCEL;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.built, ahead) << "the window built ahead";
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(shows.shown, std::vector<QWidget*>{ahead});
  EXPECT_FALSE(dlg.HasWindow());
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  SetModalHook(before);
  EXPECT_EQ(dlg.inits, 2) << "built anew";
  ASSERT_EQ(focused.size(), 2u);
  EXPECT_FALSE(focused[0].isEmpty());
  EXPECT_EQ(focused[0], focused[1]) << "the same field has the focus";
}

TEST(OffScreen, MenuIsDrawnWithoutPoppingUpAndLeavesNoMenuBehind) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  CShowRecorder shows;
  const int menusBefore = MenusAround();
  popup->DrawOffScreen(nullptr);
  EXPECT_TRUE(shows.shown.empty());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(MenusAround(), menusBefore);
}

class COwnerDlg : public CDialog {
 public:
  COwnerDlg() : CDialog(IDD_GAMEOVER) {}
  std::vector<UINT> commands;
  void OnCommand(UINT id) override { commands.push_back(id); }
};

// What the real popup showed, each item's text with whether it was enabled
// and checked; then the item of that text picked as a player picks it, or
// Escape when there is none.
struct CShownMenu {
  QMenu* menu = nullptr;
  std::map<QString, std::pair<bool, bool>> items;
};

CShownMenu ShowAndPick(CMenu& popup, CWnd& owner, const std::string& pick) {
  CShownMenu seen;
  QTimer::singleShot(0, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    seen.menu = m;
    QAction* chosen = nullptr;
    for (QAction* a : m->actions()) {
      seen.items[a->text()] = {a->isEnabled(), a->isChecked()};
      if (!pick.empty() && a->text() == QString::fromStdString(pick)) chosen = a;
    }
    if (chosen) m->setActiveAction(chosen);
    QKeyEvent key(QEvent::KeyPress, chosen ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(m, &key);
  });
  popup.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 20, &owner);
  return seen;
}

QList<QMenu*> MenusOver(CWnd& owner) {
  return owner.GetSafeWidget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
}

TEST(OffScreen, MenuReadiedOverItsWindowIsTheOneShownWithEachShowsStates) {
  COwnerDlg owner;
  ASSERT_TRUE(owner.Create(IDD_GAMEOVER));
  CShowRecorder shows;
  {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
    menu.GetSubMenu(0)->DrawOffScreen(&owner);
  }
  EXPECT_TRUE(shows.shown.empty());
  const QList<QMenu*> readied = MenusOver(owner);
  ASSERT_EQ(readied.size(), 1) << "kept, hidden, for the first show";
  EXPECT_FALSE(readied[0]->isVisible());

  // Each show loads the menu anew and sets its states, as the main window does.
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  const QString pause = QString::fromStdString(popup->GetMenuString(ID_PAUSE, MF_BYCOMMAND));
  const QString hint = QString::fromStdString(popup->GetMenuString(ID_HINT, MF_BYCOMMAND));
  const std::string start = popup->GetMenuString(ID_START_NEW_GAME, MF_BYCOMMAND);
  popup->CheckMenuItem(ID_PAUSE, MF_BYCOMMAND | MF_CHECKED);
  popup->EnableMenuItem(ID_HINT, MF_BYCOMMAND | MF_GRAYED);
  CShownMenu first = ShowAndPick(*popup, owner, start);
  EXPECT_EQ(first.menu, readied[0]);
  EXPECT_EQ(first.items[pause], std::make_pair(true, true));
  EXPECT_EQ(first.items[hint], std::make_pair(false, false));
  EXPECT_EQ(owner.commands, std::vector<UINT>{ID_START_NEW_GAME});

  // The next show takes the same menu with its own states, none left over.
  CMenu again;
  ASSERT_TRUE(again.LoadMenu(IDR_MENU));
  CShownMenu second = ShowAndPick(*again.GetSubMenu(0), owner, "");
  EXPECT_EQ(second.menu, readied[0]);
  EXPECT_EQ(second.items[pause], std::make_pair(true, false));
  EXPECT_EQ(second.items[hint], std::make_pair(true, false));
  const QList<QAction*> actions = second.menu->actions();
  for (QAction* a : actions) {
    if (a->text() == pause) {
      EXPECT_FALSE(a->isCheckable()) << "an unchecked item has no check box room";
    }
  }
  EXPECT_EQ(owner.commands.size(), 1u) << "Escape picks nothing";

  // A menu of other items over the same window is built for itself, in the kept one's place.
  CMenu other;
  other.AppendMenu(MF_STRING, ID_START_NEW_GAME, "&New");
  CShownMenu third = ShowAndPick(other, owner, "&New");
  ASSERT_NE(third.menu, nullptr);
  EXPECT_EQ(third.items.size(), 1u);
  EXPECT_EQ(MenusOver(owner).size(), 1) << "one menu kept per window";
  EXPECT_EQ(owner.commands.size(), 2u);
}

// The kept popup shows from the picture drawn off screen, painting only the
// items whose state changed since; what it shows is what a popup built for
// the show paints, highlighted item and all.
TEST(OffScreen, AMenuShownFromItsPictureShowsWhatAMenuPaints) {
  COwnerDlg owner, other;
  ASSERT_TRUE(owner.Create(IDD_GAMEOVER));
  ASSERT_TRUE(other.Create(IDD_GAMEOVER));
  {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
    menu.GetSubMenu(0)->DrawOffScreen(&owner);
  }
  // The screen's pictures of the popup as it opens, and with an item highlighted.
  auto shown = [](CMenu& popup, CWnd& over) {
    std::vector<QImage> seen;
    QTimer::singleShot(0, [&] {
      auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!m || !QTest::qWaitForWindowExposed(m)) return;
      auto grab = [&] {
        QApplication::processEvents();
        seen.push_back(m->screen()->grabWindow(m->winId()).toImage());
      };
      grab();
      for (QAction* a : m->actions())
        if (a->isEnabled() && !a->isSeparator() && !a->menu()) {
          m->setActiveAction(a);
          break;
        }
      grab();
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(m, &key);
    });
    popup.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 20, &over);
    return seen;
  };
  auto withStates = [](CMenu& menu) {
    EXPECT_TRUE(menu.LoadMenu(IDR_MENU));
    CMenu* popup = menu.GetSubMenu(0);
    popup->CheckMenuItem(ID_PAUSE, MF_BYCOMMAND | MF_CHECKED);
    popup->EnableMenuItem(ID_HINT, MF_BYCOMMAND | MF_GRAYED);
    return popup;
  };
  CMenu first, second;
  const std::vector<QImage> kept = shown(*withStates(first), owner);
  // Over another window the popup is built anew, with no picture: it paints whole.
  const std::vector<QImage> built = shown(*withStates(second), other);
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_EQ(built.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(kept[i].isNull());
    EXPECT_TRUE(kept[i] == built[i]) << (i ? "highlighted" : "as it opens");
  }
  EXPECT_FALSE(kept[0] == kept[1]) << "the highlight shows";
}

TEST(OffScreen, WorkAfterTheFirstPaintRunsInIdleTimeEachPieceOnce) {
  int runs = 0;
  AfterFirstPaint([&] { ++runs; });
  AfterFirstPaint([&] { runs += 10; });
  EXPECT_EQ(runs, 0) << "not on the call";
  {
    // A first paint, if none has been yet.
    CInitCountingDlg shown;
    ASSERT_TRUE(shown.Create(IDD_GAMEOVER));
    shown.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.GetSafeWidget()));
    shown.GetSafeWidget()->repaint();
  }
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 11);
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 11);
}

}  // namespace
