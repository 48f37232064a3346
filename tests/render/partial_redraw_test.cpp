// Redrawing only what changed gives the very pixels of a full rebuild, on random
// boards and random play; and the rectangles it names cover every changed pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "render/compose.h"
#include "tests/render/sheet_fixture.h"

using namespace rendertest;

namespace {

constexpr StatusBand kCounters{false, 0};

// The window as the game draws it after a change: the cells that changed
// drawn again in the back buffer, and the rectangles named copied to the
// window with the path marks over them; the whole of it when that is not known.
void Draw(CBoard& b, CBitmap& window) {
  CDC dc;
  dc.AttachBitmap(&window);
  CRect rects[400];
  const int n = b.ChangedRects(rects, 400, &window);
  if (n < 0) {
    ComposeWindow(b, &dc, true, kCounters);
    return;
  }
  PrepareBackBuffer(b, &dc, true);
  if (n == 0) return;
  dc.SetClipRects(rects, n);
  ShowBackBuffer(b, &dc, kCounters);
}

// Copies what the drawing depends on from one board to another.
void CopyState(const CBoard& from, CBoard& to) {
  for (int l = 0; l < 3; ++l) std::memcpy(to.m_pLayer[l], from.m_pLayer[l], 96);
  to.m_ptMark = from.m_ptMark;
  to.m_nPathLen = from.m_nPathLen;
  std::memcpy(to.m_path, from.m_path, sizeof from.m_path);
}

class PartialRedraw : public ::testing::Test {
 protected:
  std::unique_ptr<CBoard> live = MakeBoard(), ref = MakeBoard();
  CBitmap window;  // what the live board's window shows
  std::mt19937 rng{7};

  void SetUp() override {
    window.CreateColor(geo::kWindowW, geo::kWindowH);
    for (CBoard* b : {live.get(), ref.get()}) {
      b->m_bmBack.CreateColor(640, 480);
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) b->m_bmBack.SetRawPixel(x, y, std::uint32_t(x * 7 + y * 13) & 0xFFFFFF);
    }
  }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  void RandomCell(CBoard& b) {
    const int code = Pick(0, 4) == 0 ? 0 : Pick(0, 9) == 0 ? 255 : Pick(1, 31);
    b.SetCell(Pick(0, 15), Pick(0, 5), Pick(0, 2), code);
  }
  // The window and the back buffer hold what composing them afresh draws.
  void ExpectSame(int step) {
    CopyState(*live, *ref);
    CBitmap want;
    ASSERT_TRUE(ComposeWindowBitmap(*ref, kCounters, want));
    for (int y = 0; y < geo::kWindowH; ++y)
      for (int x = 0; x < geo::kWindowW; ++x)
        ASSERT_EQ(window.RawPixel(x, y), want.RawPixel(x, y)) << "window, step " << step << " at " << x << "," << y;
    const auto& a = live->m_pBackBuffer->m_pBitmap->Pixels();
    const auto& b = ref->m_pBackBuffer->m_pBitmap->Pixels();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(a[i], b[i]) << "back buffer, step " << step << " at " << i % 640 << "," << i / 640;
  }
};

}  // namespace

TEST_F(PartialRedraw, RandomChangesGiveTheFullRebuildsPixels) {
  for (int i = 0; i < 150; ++i) RandomCell(*live);
  Draw(*live, window);
  for (int step = 0; step < 400; ++step) {
    switch (Pick(0, 6)) {
      case 0:
      case 1:
        for (int n = Pick(1, 4); n > 0; --n) RandomCell(*live);
        break;
      case 2:
        live->m_ptMark = Pick(0, 3) == 0 ? CPoint{-1, -1} : CPoint{Pick(0, 15), Pick(0, 5)};
        break;
      case 3:  // a line, the ring around the board included
        live->ClearPath();
        for (int n = Pick(2, 36); n > 0; --n) live->PushPath(Pick(-1, 16), Pick(-1, 6));
        break;
      case 4:
        live->ClearPath();
        break;
      case 5: {  // a new line, and the window painted in part before it is drawn
        live->ClearPath();
        for (int n = Pick(2, 36); n > 0; --n) live->PushPath(Pick(-1, 16), Pick(-1, 6));
        CDC dc;
        dc.AttachBitmap(&window);
        const CRect part{Pick(0, 600), Pick(0, 380), Pick(0, 640), Pick(0, 400)};
        dc.SetClipRects(&part, 1);
        ComposeWindow(*live, &dc, false, kCounters);
        break;
      }
      default:
        break;  // nothing changed: nothing to draw
    }
    Draw(*live, window);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(step));
  }
}

TEST_F(PartialRedraw, RandomPlayByClicksGivesTheFullRebuildsPixels) {
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) {
      live->SetCell(x, y, 0, 1 + (x * 5 + y * 3) % 6);
      if ((x + y) % 3 == 0) live->SetCell(x, y, 1, 1 + (x + y) % 6);
    }
  live->SetCell(7, 2, 0, 255);
  live->m_nToGo = 200;
  Draw(*live, window);
  for (int step = 0; step < 300; ++step) {
    live->ClickCell(CellX(Pick(0, 15)) + 16, CellY(Pick(0, 5)) + 20);
    Draw(*live, window);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(step));
    if (Pick(0, 1)) {
      live->ClearPath();  // the path tick
      Draw(*live, window);
      ASSERT_NO_FATAL_FAILURE(ExpectSame(step));
    }
  }
}

// A pair whose line runs along a row between stones: the marker of the first
// stone is drawn alone, the line shows over the window's copy, and it goes
// again without a cell of the back buffer drawn; the window then shows the
// board without it.
TEST_F(PartialRedraw, ALineComesAndGoesWithoutDrawingTheCellsUnderIt) {
  for (int x = 0; x < 16; ++x) live->SetCell(x, 0, 0, 1 + x % 5);
  live->SetCell(0, 0, 0, 9);
  live->SetCell(15, 0, 0, 9);
  for (int x = 0; x < 16; ++x) live->SetCell(x, 2, 1, 1 + x % 5);  // stones below the line, on Mid
  live->m_nToGo = 100;
  Draw(*live, window);
  ASSERT_EQ(live->ClickCell(CellX(0) + 16, CellY(0) + 20), 1);
  CRect rects[400];
  // The first stone: its marker's place alone.
  ASSERT_EQ(live->ChangedRects(rects, 400, &window), 1);
  EXPECT_EQ(rects[0], (CRect{CellX(0) + geo::kMarkDX, CellY(0) + geo::kMarkDY, CellX(0) + geo::kMarkDX + geo::kMarker.w,
                             CellY(0) + geo::kMarkDY + geo::kMarker.h}));
  Draw(*live, window);
  ASSERT_NO_FATAL_FAILURE(ExpectSame(0));
  ASSERT_EQ(live->ClickCell(CellX(15) + 16, CellY(0) + 20), 1);
  ASSERT_EQ(live->GetCell(0, 0, 0), 0u) << "the pair matched";
  ASSERT_GT(live->m_nPathLen, 3);
  Draw(*live, window);
  ASSERT_NO_FATAL_FAILURE(ExpectSame(1));
  const CPoint mid = live->m_path[live->m_nPathLen / 2];
  EXPECT_EQ(mid.y, 1);
  EXPECT_EQ(window.RawPixel(CellX(mid.x) + geo::kMarkDX + 8, CellY(mid.y) + geo::kMarkDY + 8), Raw(kPathMark))
      << "the line shows";
  // The path tick: the marks' places alone, each from the back buffer as it is.
  live->ClearPath();
  const int n = live->ChangedRects(rects, 400, &window);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(rects[i].Height(), geo::kPathMark.h) << i;
  live->m_pBackBuffer->ResetBounds();
  Draw(*live, window);
  EXPECT_TRUE(live->m_pBackBuffer->GetBounds().IsRectEmpty()) << "no cell drawn again";
  ASSERT_NO_FATAL_FAILURE(ExpectSame(2));
  // Nothing is left to show.
  EXPECT_EQ(live->ChangedRects(rects, 400, &window), 0);
}

TEST_F(PartialRedraw, ChangedRectanglesCoverEveryChangedPixel) {
  for (int i = 0; i < 120; ++i) RandomCell(*live);
  Draw(*live, window);
  for (int step = 0; step < 100; ++step) {
    const PixelVector before = window.Pixels();
    RandomCell(*live);
    if (Pick(0, 2) == 0) live->m_ptMark = CPoint{Pick(0, 15), Pick(0, 5)};
    if (Pick(0, 2) == 0) live->PushPath(Pick(-1, 16), Pick(-1, 6));
    if (Pick(0, 3) == 0) live->ClearPath();
    CRect rects[400];
    const int n = live->ChangedRects(rects, 400, &window);
    ASSERT_GE(n, 0);
    // What a full compose shows now, against what was there.
    CopyState(*live, *ref);
    CBitmap after;
    ASSERT_TRUE(ComposeWindowBitmap(*ref, kCounters, after));
    Draw(*live, window);
    for (int y = 0; y < geo::kWindowH; ++y)
      for (int x = 0; x < geo::kWindowW; ++x) {
        if (after.RawPixel(x, y) == before[std::size_t(y) * geo::kWindowW + std::size_t(x)]) continue;
        bool covered = false;
        for (int r = 0; r < n && !covered; ++r)
          covered = x >= rects[r].left && x < rects[r].right && y >= rects[r].top && y < rects[r].bottom;
        ASSERT_TRUE(covered) << "step " << step << ": " << x << "," << y << " changed outside";
      }
  }
  // New pictures leave nothing to compare with: the whole picture is drawn.
  live->LoadBitmaps();
  EXPECT_EQ(live->ChangedRects(nullptr, 0, &window), -1);
  // Nor does another picture than the one the marks were drawn into.
  Draw(*live, window);
  CBitmap other;
  other.CreateColor(geo::kWindowW, geo::kWindowH);
  EXPECT_EQ(live->ChangedRects(nullptr, 0, &other), -1);
  EXPECT_EQ(live->ChangedRects(nullptr, 0, nullptr), -1);
}
