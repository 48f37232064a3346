// A window's surface in memory the X server shares: what a drawing into it
// waits for after a put, and what it no longer needs to wait for.
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <thread>

#include <QImage>

#include "gui_fixture.h"
#include "platform/ui/ui_internal.h"

namespace gui {
namespace {

class SurfaceReadsTest : public GuiTest {
 protected:
  // The started window, where its surface goes to the server from shared memory.
  CProbeMainDlg* StartShared() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    CProbeMainDlg& dlg = Start();
    if (PresentWayOf(dlg.GetSafeWidget(), dlg.GetSurface()) != PresentWay::SharedPut) return nullptr;
    return &dlg;
  }

  // Sleeps, handling no event and sending no request, until no drawing would
  // wait for the server; false when that takes 5 s.
  static bool SettlesUnasked() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (SurfaceReadsPending()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(SurfaceReadsTest, AfterAWholePutTheServersAnswerComesInUnasked) {
  CProbeMainDlg* dlg = StartShared();
  if (!dlg) GTEST_SKIP() << "no shared memory with an X server";
  QWidget* w = dlg->GetSafeWidget();
  CBitmap* s = dlg->GetSurface();
  ASSERT_NE(s, nullptr);
  const CRect all{0, 0, s->Width(), s->Height()};
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(PresentDirect(w, *s, &all, 1));
    // A tick a second later draws without a round trip.
    EXPECT_TRUE(SettlesUnasked()) << "round " << round;
  }
  // One drawing right after the put waits; the next finds nothing to wait for.
  ASSERT_TRUE(PresentDirect(w, *s, &all, 1));
  WaitForSurfaceReads();
  EXPECT_FALSE(SurfaceReadsPending());
}

TEST_F(SurfaceReadsTest, TheClocksDigitsGoInTheirRequestAndShow) {
  CProbeMainDlg* dlg = StartShared();
  if (!dlg) GTEST_SKIP() << "no shared memory with an X server";
  Press(CPoint{5, 4});  // start a game
  ASSERT_EQ(dlg->m_bPlaying, 1);
  dlg->m_board.m_nTime = 500;
  Pump();
  for (int tick = 0; tick < 3; ++tick) {
    WaitForSurfaceReads();
    const int before = dlg->m_board.m_nTime;
    Tick();
    ASSERT_EQ(dlg->m_board.m_nTime, before - 1);
    // Nothing of the tick is left for the server to read from the surface.
    EXPECT_FALSE(SurfaceReadsPending()) << "tick " << tick;
    QWidget* w = dlg->GetSafeWidget();
    const QImage screen = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    CBitmap* s = dlg->GetSurface();
    ASSERT_EQ(screen.width(), s->Width());
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x)
        ASSERT_EQ(screen.pixel(x, y) & 0xFFFFFFu, s->RawPixel(x, y)) << "tick " << tick << " at " << x << "," << y;
  }
}

// Presents of a few rectangles go from a staging ring while the server is held
// and reads nothing: each shows what was presented, though the surface is
// drawn over at once and the ring comes round to a part not yet read.
TEST_F(SurfaceReadsTest, AStagedPresentShowsWhatWasPresentedWhateverComesAfter) {
  CProbeMainDlg* dlg = StartShared();
  if (!dlg) GTEST_SKIP() << "no shared memory with an X server";
  QWidget* w = dlg->GetSafeWidget();
  WaitForSurfaceReads();
  // Places of 64 x 80 pixels, more than go in a request, fewer than half the
  // ring; six of them go round it twice.
  constexpr int kW = 64, kH = 80, kPlaces = 6;
  auto place = [](int i) { return CRect{16 + i * 96, 40, 16 + i * 96 + kW, 40 + kH}; };
  auto colour = [](int i) { return COLORREF(RGB(40 * i + 20, 255 - 30 * i, 90)); };
  std::thread held = HoldXServerFor(300);
  ASSERT_TRUE(held.joinable());
  for (int i = 0; i < kPlaces; ++i) {
    {
      CClientDC dc(dlg);
      const CRect r = place(i);
      dc.FillSolidRect(r.left, r.top, r.Width(), r.Height(), colour(i));
    }
    // The next drawing, not shown: nothing of it may reach the screen.
    CBitmap* s = dlg->GetSurface();
    for (int y = place(i).top; y < place(i).bottom; ++y)
      for (int x = place(i).left; x < place(i).right; ++x) s->SetRawPixel(x, y, 0x0000FF);
  }
  held.join();
  WaitForSurfaceReads();
  const QImage screen = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < kPlaces; ++i) {
    const CRect r = place(i);
    const QRgb want = qRgb(GetRValue(colour(i)), GetGValue(colour(i)), GetBValue(colour(i)));
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        ASSERT_EQ(screen.pixel(x, y) & 0xFFFFFFu, want & 0xFFFFFFu) << "place " << i << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace gui
