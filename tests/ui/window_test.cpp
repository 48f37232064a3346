// Windows: painting surface, timers, keys, mouse, closing.
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"
#include "res/resource.h"

namespace {

// A frameless window that paints itself, like the main window.
class CProbeWnd : public CDialog {
 public:
  CProbeWnd() : CDialog(IDD_TESSIK_DIALOG) {}
  int paints = 0;
  COLORREF fill = RGB(255, 0, 0);
  std::vector<UINT> downs, ups;
  std::vector<CPoint> clicks, menus;
  std::map<UINT, int> ticks;
  std::function<void(UINT)> onTick;

  void OnPaint() override {
    CPaintDC dc(this);
    ++paints;
    // Kept so that a test can compare the area the paint was limited to with the invalid area it
    // saw before.
    dc.GetClipBox(&clip);
    // Covers only the top left 20 x 20. Tests probe (5, 5) for this fill and (31, 31) for what
    // OnPaint leaves alone.
    dc.FillSolidRect(0, 0, 20, 20, fill);
  }
  CRect clip;
  // Overridden to erase nothing, so a paint goes over the old picture.
  BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
  void OnKeyDown(UINT vk, UINT, UINT) override { downs.push_back(vk); }
  void OnKeyUp(UINT vk, UINT, UINT) override { ups.push_back(vk); }
  std::vector<CWnd*> focusLost;
  void OnKillFocus(CWnd* next) override { focusLost.push_back(next); }
  void OnLButtonDown(UINT, CPoint p) override {
    clicks.push_back(p);
    // Each left press asks for a window move, so every click in these tests also counts as a move
    // request.
    StartWindowMove();
  }
  void OnContextMenu(CWnd*, CPoint p) override { menus.push_back(p); }
  std::vector<BOOL> activations;
  void OnActivateApp(BOOL active) override { activations.push_back(active); }
  void OnTimer(UINT id) override {
    // Counted before the callback, which can therefore tell the first tick by a count of 1.
    ++ticks[id];
    if (onTick) onTick(id);
  }
};

// Reads what the widget renders, whereas RawPixel reads the surface behind it; tests compare both
// to see that a drawing got through.
QColor ShownPixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on a window that does not exist.
    ASSERT_TRUE(wnd.Create(IDD_TESSIK_DIALOG));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.GetSafeWidget()));
    // Lets the first paint finish, so that each test starts with one paint counted and nothing
    // invalid.
    QTest::qWait(20);
  }
  CProbeWnd wnd;
};

TEST_F(WindowTest, OnPaintRunsOnlyWhileInvalid) {
  QWidget* w = wnd.GetSafeWidget();
  EXPECT_EQ(wnd.paints, 1);  // the first showing paints
  w->repaint();
  QApplication::processEvents();
  EXPECT_EQ(wnd.paints, 1) << "a repaint of a valid window only shows the surface";
  EXPECT_EQ(ShownPixel(w, 5, 5), QColor(255, 0, 0));

  wnd.fill = RGB(0, 0, 255);
  wnd.InvalidateRect(nullptr, TRUE);
  // Invalidating only marks the area; OnPaint comes from the event loop, which runs during this
  // wait.
  QTest::qWait(30);
  EXPECT_EQ(wnd.paints, 2);
  // The surface holds red in the high byte, so blue reads 0x0000FF, while a COLORREF has red in
  // the low byte.
  EXPECT_EQ(wnd.GetSurface()->RawPixel(5, 5), 0x0000FFu);
  EXPECT_EQ(ShownPixel(w, 5, 5), QColor(0, 0, 255));
}

// MoveWindow with a repaint repaints a window that moves; one put where it
// already stands is left valid.
TEST_F(WindowTest, MoveWindowRepaintsOnlyAWindowThatMoves) {
  CRect r;
  wnd.GetWindowRect(&r);
  wnd.MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
  // Asked before the event loop runs again, as a paint would clear the invalid area and hide a
  // wrong repaint.
  EXPECT_FALSE(wnd.GetUpdateRect(nullptr)) << "where it stands";
  wnd.MoveWindow(r.left + 4, r.top, r.Width(), r.Height(), TRUE);
  EXPECT_TRUE(wnd.GetUpdateRect(nullptr)) << "moved";
  // Lets the pending paint clear the area, so that the last check starts from a valid window.
  QTest::qWait(30);
  wnd.MoveWindow(r.left + 4, r.top, r.Width(), r.Height(), FALSE);
  EXPECT_FALSE(wnd.GetUpdateRect(nullptr));
}

// Invalid rectangles add up; the paint draws within their bounding box only.
TEST_F(WindowTest, InvalidRectanglesAddUpAndClipThePaint) {
  ASSERT_FALSE(wnd.GetUpdateRect(nullptr));
  const CRect a{2, 3, 8, 9}, b{10, 1, 14, 5};
  wnd.InvalidateRect(&a, FALSE);
  wnd.InvalidateRect(&b, FALSE);
  CRect u;
  ASSERT_TRUE(wnd.GetUpdateRect(&u));
  // The smallest left and top with the largest right and bottom: 2 of 2 and 10, 1 of 3 and 1, 14
  // of 8 and 14, 9 of 9 and 5.
  EXPECT_EQ(u, (CRect{2, 1, 14, 9}));
  wnd.fill = RGB(0, 0, 255);
  QTest::qWait(30);
  // Both rectangles are served by one paint, the second after the one at first showing.
  EXPECT_EQ(wnd.paints, 2);
  EXPECT_EQ(wnd.clip, u);
  EXPECT_EQ(wnd.GetSurface()->RawPixel(5, 5), 0x0000FFu);
  EXPECT_EQ(wnd.GetSurface()->RawPixel(1, 1), 0xFF0000u) << "outside the box: the old picture";
  EXPECT_FALSE(wnd.GetUpdateRect(nullptr));

  wnd.InvalidateRect(nullptr, FALSE);
  wnd.InvalidateRect(&a, FALSE);  // within an all-invalid window changes nothing
  ASSERT_TRUE(wnd.GetUpdateRect(&u));
  CRect client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(u, client);
}

TEST_F(WindowTest, ClientContextShowsWithoutOnPaint) {
  {
    CClientDC dc(&wnd);
    // Outside the 20 x 20 square of OnPaint, so green here can only come from this context.
    dc.FillSolidRect(30, 30, 4, 4, RGB(0, 255, 0));
  }
  QTest::qWait(30);
  EXPECT_EQ(wnd.paints, 1);
  EXPECT_EQ(ShownPixel(wnd.GetSafeWidget(), 31, 31), QColor(0, 255, 0));
  EXPECT_EQ(ShownPixel(wnd.GetSafeWidget(), 5, 5), QColor(255, 0, 0)) << "the rest stays";
}

// A window off the screen shows nothing drawn into it, as its next paint draws it.
TEST_F(WindowTest, ClientContextOfAHiddenWindowDrawsNothing) {
  wnd.ShowWindow(SW_HIDE);
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(30, 30, 4, 4, RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(31, 31), CLR_INVALID) << "no picture to draw into";
  }
  wnd.ShowWindow(SW_SHOW);
  QTest::qWait(30);
  // OnPaint does not cover this point, so green drawn while hidden would still be seen if it had
  // reached the surface.
  EXPECT_NE(wnd.GetSurface()->RawPixel(31, 31), 0x00FF00u);
  EXPECT_NE(ShownPixel(wnd.GetSafeWidget(), 31, 31), QColor(0, 255, 0));
}

TEST_F(WindowTest, FramelessPlacementAndSurfaceSize) {
  wnd.SetWindowPos(nullptr, 100, 100, 640, 400, 0);
  CRect r;
  wnd.GetWindowRect(&r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.Width(), 640);
  EXPECT_EQ(r.Height(), 400);
  ASSERT_NE(wnd.GetSurface(), nullptr);
  // Without a frame the surface is as large as the whole window, and client points are offset only
  // by its position: 100 + 21 and 100 + 8 below.
  EXPECT_EQ(wnd.GetSurface()->Width(), 640);
  EXPECT_EQ(wnd.GetSurface()->Height(), 400);
  CPoint p{21, 8};
  wnd.ClientToScreen(&p);
  EXPECT_EQ(p.x, 121);
  EXPECT_EQ(p.y, 108);
}

TEST_F(WindowTest, KeysMapToVirtualKeyCodes) {
  struct Case {
    Qt::Key key;
    // The keypad modifier alone tells the two plus keys apart, VK_ADD from VK_OEM_PLUS, and
    // likewise the two minus keys.
    Qt::KeyboardModifiers mods;
    UINT vk;
  } cases[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
      {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
      {Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},    // never the pad's code
      {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
      {Qt::Key_S, Qt::NoModifier, 83},
      {Qt::Key_Shift, Qt::NoModifier, VK_SHIFT},
  };
  for (const Case& c : cases) {
    wnd.downs.clear();
    wnd.ups.clear();
    // Sends a press and a release, hence exactly one code in each list.
    QTest::keyClick(wnd.GetSafeWidget(), c.key, c.mods);
    ASSERT_EQ(wnd.downs.size(), 1u);
    EXPECT_EQ(wnd.downs[0], c.vk) << "key " << c.key;
    ASSERT_EQ(wnd.ups.size(), 1u);
    EXPECT_EQ(wnd.ups[0], c.vk);
  }
}

TEST_F(WindowTest, AnotherActiveWindowTakesTheKeyboard) {
  QWidget* w = wnd.GetSafeWidget();
  w->activateWindow();
  // The window must really have the keyboard first, or there would be no loss to record.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // Forgets losses from the set-up, so that the one counted below belongs to the other window.
  wnd.focusLost.clear();
  CProbeWnd other;
  ASSERT_TRUE(other.Create(IDD_TESSIK_DIALOG));
  other.GetSafeWidget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(other.GetSafeWidget()));
  ASSERT_EQ(wnd.focusLost.size(), 1u);
  EXPECT_EQ(wnd.focusLost[0], &other);
}

// A tap (press and release at once) must not leave the window on the pointer.
TEST_F(WindowTest, AMoveBeginsOnlyWhileTheButtonIsHeld) {
  wnd.SetWindowPos(nullptr, 50, 60, 640, 400, 0);
  wnd.ShowWindow(SW_SHOW);
  QWidget* w = wnd.GetSafeWidget();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(21, 8));
  QTest::mouseMove(w, QPoint(40, 30));
  // The press made the request through OnLButtonDown, but the release came before any motion, so
  // the request lapsed.
  EXPECT_EQ(wnd.GetWindowMoveRequests(), 1);
  EXPECT_EQ(wnd.GetWindowMovesStarted(), 0) << "a tap, then a motion without the button";

  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(21, 8));
  EXPECT_EQ(wnd.GetWindowMovesStarted(), 0) << "not before the pointer moves";
  QTest::mouseMove(w, QPoint(30, 12));
  QTest::mouseMove(w, QPoint(35, 14));
  // Only the first motion with the button down begins the move; the second must not begin another.
  EXPECT_EQ(wnd.GetWindowMovesStarted(), 1) << "a drag, begun once";
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(35, 14));
  // Requests add up over the test: one from the tap and one from the drag.
  EXPECT_EQ(wnd.GetWindowMoveRequests(), 2);
}

// The window manager holds the keyboard while it moves the window: the program
// seems to lose it, yet the player has not gone to another program.
TEST_F(WindowTest, AMoveOfOurOwnIsNoSwitchToAnotherProgram) {
  wnd.ShowWindow(SW_SHOW);
  QWidget* w = wnd.GetSafeWidget();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  // Emits the application's state signals by hand, so the test does not depend on a window manager
  // taking the focus.
  auto leaveAndComeBack = [] {
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
  };
  wnd.activations.clear();
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(21, 8));
  QTest::mouseMove(w, QPoint(30, 12));
  ASSERT_EQ(wnd.GetWindowMovesStarted(), 1);
  leaveAndComeBack();
  // The loss of focus during the move is swallowed and only the return is passed on.
  EXPECT_EQ(wnd.activations, std::vector<BOOL>{TRUE}) << "the move's grab told as leaving";

  // Once the move is over, leaving is leaving again: after the focus came back,
  // and after a move that never took the focus, at the pointer's next motion.
  wnd.activations.clear();
  leaveAndComeBack();
  EXPECT_EQ(wnd.activations, (std::vector<BOOL>{FALSE, TRUE}));
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 12));
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(21, 8));
  QTest::mouseMove(w, QPoint(30, 12));
  // The count runs on from the first drag, so the second makes it two.
  ASSERT_EQ(wnd.GetWindowMovesStarted(), 2);
  QTest::mouseMove(w, QPoint(31, 12));
  // Drops whatever was recorded so far; only the next leave and return are to be compared.
  wnd.activations.clear();
  leaveAndComeBack();
  EXPECT_EQ(wnd.activations, (std::vector<BOOL>{FALSE, TRUE}));
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(31, 12));
}

TEST_F(WindowTest, MouseGivesClientAndScreenPoints) {
  wnd.SetWindowPos(nullptr, 50, 60, 640, 400, 0);
  QWidget* w = wnd.GetSafeWidget();
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(21, 8));
  ASSERT_EQ(wnd.clicks.size(), 1u);
  EXPECT_EQ(wnd.clicks[0].x, 21);
  EXPECT_EQ(wnd.clicks[0].y, 8);
  EXPECT_EQ(wnd.GetWindowMoveRequests(), 1);

  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 6), w->mapToGlobal(QPoint(5, 6)));
  QApplication::sendEvent(w, &ev);
  ASSERT_EQ(wnd.menus.size(), 1u);
  // The menu handler gets screen points, 50 + 5 and 60 + 6, while the click above came in client
  // points.
  EXPECT_EQ(wnd.menus[0].x, 55);
  EXPECT_EQ(wnd.menus[0].y, 66);
}

TEST_F(WindowTest, TimersByIdRestartAndStop) {
  wnd.SetTimer(7, 500);
  QTest::qWait(300);
  // Now due at 800 ms after the start instead of 500. The check at about 600 finds no tick, and
  // the one at about 1000 finds it.
  wnd.SetTimer(7, 500);  // starts over: no tick at the first timer's 500 ms
  QTest::qWait(300);
  EXPECT_EQ(wnd.ticks[7], 0);
  QTest::qWait(400);
  EXPECT_GE(wnd.ticks[7], 1);

  wnd.SetTimer(8, 20);
  QTest::qWait(150);
  // About seven ticks fit into 150 ms; asking for two leaves room for a slow machine.
  EXPECT_GE(wnd.ticks[8], 2);
  EXPECT_TRUE(wnd.KillTimer(8));
  const int seen = wnd.ticks[8];
  QTest::qWait(100);
  EXPECT_EQ(wnd.ticks[8], seen);
  // The id no longer has a timer, so a second kill reports failure.
  EXPECT_FALSE(wnd.KillTimer(8));
}

// A tick already queued when its timer is restarted or killed belongs to the
// old run and is dropped; the new run still ticks on its own time.
TEST_F(WindowTest, TickQueuedBeforeARestartIsDropped) {
  struct Case {
    const char* what;
    // Runs between the queueing of the tick and its delivery, the moment this test is about.
    std::function<void()> after;
    bool ticksLater;
  } cases[] = {
      {"restarted", [&] { wnd.SetTimer(7, 200); }, true},
      {"killed and started again", [&] { wnd.KillTimer(7); wnd.SetTimer(7, 200); }, true},
      {"killed", [&] { wnd.KillTimer(7); }, false},
  };
  for (const Case& c : cases) {
    wnd.ticks.clear();
    // Too long to run out during the test, so that the only tick of this run is the one fired by
    // hand.
    wnd.SetTimer(7, 10000);
    wnd.GetImpl()->FireTimer(7);  // the timer went off; its tick waits in the queue
    c.after();
    QApplication::processEvents();
    // A second pass gives events posted during the first their turn too.
    QApplication::processEvents();
    EXPECT_EQ(wnd.ticks[7], 0) << c.what;
    if (c.ticksLater) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.ticks[7] >= 1; }, 5000)) << c.what;
    } else {
      // Longer than the 200 ms of the restarted timers, so a killed timer that still ran would
      // show itself.
      QTest::qWait(300);
      EXPECT_EQ(wnd.ticks[7], 0) << c.what;
    }
    wnd.KillTimer(7);
  }
  // Without a restart the queued tick arrives.
  wnd.ticks.clear();
  wnd.SetTimer(7, 10000);
  wnd.GetImpl()->FireTimer(7);
  QApplication::processEvents();
  EXPECT_EQ(wnd.ticks[7], 1);
  wnd.KillTimer(7);
}

TEST_F(WindowTest, TimerKeepsTickingInModalOpenedFromItsOwnTick) {
  CDialog about(IDD_ABOUTBOX, &wnd);
  int ticksDuringModal = -1;
  // Called as the dialog is about to run: it arranges for the end after 300 ms and lets the real
  // modal loop go ahead.
  ModalHook before = SetModalHook([&](CModalRun&) {
    QTimer::singleShot(300, [&] { about.EndDialog(IDOK); });
    return kModalRunReal;
  });
  wnd.onTick = [&](UINT id) {
    // Later ticks arrive while DoModal is still on the stack; without this check each would open
    // the dialog again.
    if (id != 1 || wnd.ticks[1] != 1) return;
    EXPECT_EQ(about.DoModal(), IDOK);
    // Leaves out the tick that opened the dialog. The value also ends the wait below, which looks
    // for it to rise from -1.
    ticksDuringModal = wnd.ticks[1] - 1;
  };
  wnd.SetTimer(1, 30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticksDuringModal >= 0; }, 3000));
  // The hook refers to locals of this test, so it must be gone before they are.
  SetModalHook(before);
  wnd.KillTimer(1);
  // At 30 ms about ten ticks fit into the 300 ms of the dialog; a timer blocked by its own handler
  // would give 0.
  EXPECT_GE(ticksDuringModal, 3);
}

class CClosingDlg : public CDialog {
 public:
  CClosingDlg() : CDialog(IDD_HIGHSCORE) {}
  int closes = 0;
  void OnClose() override {
    ++closes;
    // The base class does the hiding; the count only shows that the close box came through here.
    CDialog::OnClose();
  }
};

TEST(ModelessWindow, HiddenAtStartOwnedByMainWindowAndCloseBoxHides) {
  CProbeWnd mainWnd;
  ASSERT_TRUE(mainWnd.Create(IDD_TESSIK_DIALOG));
  // Set while the dialog is created, as that is when it takes the main window for its owner.
  AfxGetApp()->m_pMainWnd = &mainWnd;
  CClosingDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_HIGHSCORE));
  // mainWnd is a local, so the application must not keep its address after the test.
  AfxGetApp()->m_pMainWnd = nullptr;
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetSafeWidget()->parentWidget(), mainWnd.GetSafeWidget());
  EXPECT_TRUE(dlg.GetSafeWidget()->windowFlags().testFlag(Qt::Tool));

  dlg.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dlg.IsWindowVisible());
  // Goes through Qt as the close box does, so it tests the way from the widget to OnClose.
  dlg.GetSafeWidget()->close();
  EXPECT_EQ(dlg.closes, 1);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_TRUE(dlg.HasWindow()) << "closing hides, the window lives on";

  // The owner takes its windows with it; the object stays usable.
  mainWnd.DestroyWindow();
  EXPECT_FALSE(dlg.HasWindow());
  EXPECT_FALSE(dlg.IsWindowVisible());
}

}  // namespace
