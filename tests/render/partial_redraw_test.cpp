// Redrawing only what changed gives the very pixels of a full rebuild, on random
// boards and random play; and the rectangles it names cover every changed pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/render/sheet_fixture.h"

using namespace rendertest;

namespace {

// The board as the window would draw it after a change: the back buffer with
// the path marks.
void Draw(CBoard& b, bool partial) {
  if (partial)
    b.UpdateBackBuffer(CDC::GetScreenDC());
  else
    b.RebuildBackBuffer(CDC::GetScreenDC());
  b.DrawPathMarks(CDC::GetScreenDC());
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
  std::mt19937 rng{7};

  void SetUp() override {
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
  void ExpectSame(int step) {
    CopyState(*live, *ref);
    Draw(*ref, false);
    const auto& a = live->m_pBackBuffer->m_pBitmap->Pixels();
    const auto& b = ref->m_pBackBuffer->m_pBitmap->Pixels();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(a[i], b[i]) << "step " << step << " at " << i % 640 << "," << i / 640;
  }
};

}  // namespace

TEST_F(PartialRedraw, RandomChangesGiveTheFullRebuildsPixels) {
  for (int i = 0; i < 150; ++i) RandomCell(*live);
  Draw(*live, false);
  for (int step = 0; step < 400; ++step) {
    switch (Pick(0, 5)) {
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
      default:
        break;  // nothing changed: nothing to draw
    }
    Draw(*live, true);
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
  Draw(*live, false);
  for (int step = 0; step < 300; ++step) {
    live->ClickCell(CellX(Pick(0, 15)) + 16, CellY(Pick(0, 5)) + 20);
    Draw(*live, true);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(step));
    if (Pick(0, 1)) {
      live->ClearPath();  // the path tick
      Draw(*live, true);
      ASSERT_NO_FATAL_FAILURE(ExpectSame(step));
    }
  }
}

TEST_F(PartialRedraw, ChangedRectanglesCoverEveryChangedPixel) {
  for (int i = 0; i < 120; ++i) RandomCell(*live);
  Draw(*live, false);
  for (int step = 0; step < 100; ++step) {
    const PixelVector before = live->m_pBackBuffer->m_pBitmap->Pixels();
    RandomCell(*live);
    if (Pick(0, 2) == 0) live->m_ptMark = CPoint{Pick(0, 15), Pick(0, 5)};
    if (Pick(0, 2) == 0) live->PushPath(Pick(-1, 16), Pick(-1, 6));
    CRect rects[400];
    const int n = live->ChangedRects(rects, 400);
    ASSERT_GE(n, 0);
    // What a full rebuild draws now, against what was there.
    CopyState(*live, *ref);
    Draw(*ref, false);
    Draw(*live, true);
    const auto& after = ref->m_pBackBuffer->m_pBitmap->Pixels();
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] == before[i]) continue;
      const int x = int(i % 640), y = int(i / 640);
      bool covered = false;
      for (int r = 0; r < n && !covered; ++r)
        covered = x >= rects[r].left && x < rects[r].right && y >= rects[r].top && y < rects[r].bottom;
      ASSERT_TRUE(covered) << "step " << step << ": " << x << "," << y << " changed outside";
    }
  }
  // New pictures leave nothing to compare with: the whole picture is drawn.
  live->LoadBitmaps();
  EXPECT_EQ(live->ChangedRects(nullptr, 0), -1);
}
