// Dialogs and menus drawn off screen ahead of their first show, and the work
// queued for the idle time after the first paint.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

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
