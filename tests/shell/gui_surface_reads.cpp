// A window's surface in memory the X server shares: what a drawing into it
// waits for after a put, and what it no longer needs to wait for.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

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
  // ring; ten of them go round it twice.
  constexpr int kW = 64, kH = 80, kPlaces = 10;
  auto place = [](int i) {
    const int x = 16 + i % 6 * 96, y = 40 + i / 6 * 100;
    return CRect{x, y, x + kW, y + kH};
  };
  auto colour = [](int i) { return COLORREF(RGB(25 * i + 20, 255 - 20 * i, 90)); };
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

// A matched pair stages two presents back to back, the line and then the
// cells with the line's place, while the server is still busy with the first:
// wherever earlier presents left the ring, the second never waits for it.
TEST_F(SurfaceReadsTest, AMatchedPairsTwoPresentsNeverWaitWhereverTheRingStands) {
  CProbeMainDlg* dlg = StartShared();
  if (!dlg) GTEST_SKIP() << "no shared memory with an X server";
  QWidget* w = dlg->GetSafeWidget();
  CBitmap* s = dlg->GetSurface();
  ASSERT_NE(s, nullptr);
  const CRect all{0, 0, s->Width(), s->Height()};
  // A line across most of a row, and the mark over the second stone.
  const CRect line[] = {{164, 158, 405, 175}, {388, 198, 405, 215}};
  // The two stones' cells, the line's place, a digit of the score and of the pairs.
  const CRect cells[] = {{160, 190, 195, 233}, {384, 190, 419, 233}, {164, 158, 405, 175},
                         {144, 385, 160, 399}, {618, 385, 634, 399}};
  // Presents of a few whole rows (each staged) move the ring on by different steps.
  std::vector<std::vector<int>> fillers{{}};
  for (int first : {0, 7, 9})
    for (int rows = 7; rows <= 12; ++rows) fillers.push_back(first ? std::vector<int>{first, rows} : std::vector<int>{rows});
  for (const std::vector<int>& filler : fillers) {
    for (int rows : filler) {
      const CRect part{0, 0, 640, rows};
      ASSERT_TRUE(PresentDirect(w, *s, &part, 1));
    }
    // All of it read before the pair.
    ASSERT_TRUE(PresentDirect(w, *s, &all, 1));
    WaitForSurfaceReads();
    const unsigned before = StagingRingWaits();
    std::thread held = HoldXServerFor(100);
    ASSERT_TRUE(held.joinable());
    ASSERT_TRUE(PresentDirect(w, *s, line, 2));
    ASSERT_TRUE(PresentDirect(w, *s, cells, 5));
    EXPECT_EQ(StagingRingWaits(), before) << "after " << filler.size() << " presents of rows, the last "
                                        << (filler.empty() ? 0 : filler.back());
    held.join();
  }
}

}  // namespace
}  // namespace gui
