#include <gtest/gtest.h>

#include "tests/render/sheet_fixture.h"

using namespace rendertest;

namespace {

class BoardDraw : public ::testing::Test {
 protected:
  std::unique_ptr<CBoard> board = MakeBoard();
  CDC* window = CDC::GetScreenDC();

  COLORREF At(int x, int y) const { return board->m_pBackBuffer->GetPixel(x, y); }
  PixelVector Snapshot() const { return board->m_pBackBuffer->m_pBitmap->Pixels(); }
  void Rebuild() {
    board->RebuildBackBuffer(window);
    ASSERT_NE(board->m_pBackBuffer, nullptr);
  }
};

}  // namespace

TEST_F(BoardDraw, EmptyBoardShowsTheBackgroundAndTheMarker) {
  board->m_bmBack.CreateColor(20, 10);
  Fill(board->m_bmBack, 0, 0, 20, 10, RGB(1, 2, 3));
  Rebuild();
  EXPECT_EQ(board->m_pBackBuffer->m_pBitmap->Width(), 640);
  EXPECT_EQ(board->m_pBackBuffer->m_pBitmap->Height(), 480);
  EXPECT_EQ(At(19, 9), RGB(1, 2, 3));
  EXPECT_EQ(At(20, 9), kWhite);  // outside the small background: white from creation
  EXPECT_EQ(At(639, 479), kWhite);

  board->m_ptMark = board->m_ptSel = CPoint{2, 1};
  Rebuild();
  const int mx = CellX(2) + 4, my = CellY(1) + 8;
  EXPECT_EQ(At(mx, my), kBlack);            // a black sheet pixel draws black
  EXPECT_EQ(At(mx + 5, my + 5), kMarker);
  EXPECT_EQ(At(mx + 1, my), kWhite);        // key pixels keep what was there
  EXPECT_EQ(At(mx + 23, my + 22), kWhite);
}

TEST_F(BoardDraw, StonesAndWallsComeFromTheirLayersPictures) {
  board->SetCell(0, 0, 0, 1);
  board->SetCell(1, 0, 1, 17);
  board->SetCell(2, 0, 2, 31);
  board->SetCell(3, 0, 0, 255);
  board->SetCell(4, 0, 1, 255);
  board->SetCell(5, 0, 2, 255);
  board->SetCell(8, 0, 0, 5);
  Rebuild();
  EXPECT_EQ(At(CellX(0), CellY(0)), StoneColor(1, 0));
  EXPECT_EQ(At(CellX(1) + 31, CellY(0) + 39), StoneColor(17, 1));
  EXPECT_EQ(At(CellX(2), CellY(0)), StoneColor(31, 2));
  EXPECT_EQ(At(CellX(3) + 10, CellY(0) + 10), WallColor(0));
  EXPECT_EQ(At(CellX(4) + 10, CellY(0) + 10), WallColor(1));
  EXPECT_EQ(At(CellX(5) + 10, CellY(0) + 10), WallColor(2));
  // The key pixel inside a stone picture was turned black and is copied as such.
  EXPECT_EQ(At(CellX(8), CellY(0)), kBlack);
  EXPECT_EQ(At(CellX(8) + 1, CellY(0)), StoneColor(5, 0));
}

TEST_F(BoardDraw, HiStoneHidesLowerOnesAndShadowsFallOutsideTheCell) {
  for (int layer = 0; layer < 3; ++layer) board->SetCell(3, 2, layer, layer + 1);
  Rebuild();
  const int ox = CellX(3), oy = CellY(2);
  for (int y = oy; y < oy + 40; y += 13)
    for (int x = ox; x < ox + 32; x += 7) ASSERT_EQ(At(x, y), StoneColor(3, 2)) << x << "," << y;
  EXPECT_EQ(At(ox, oy + 40), kBottomShadow);
  EXPECT_EQ(At(ox + 31, oy + 42), kBottomShadow);
  EXPECT_EQ(At(ox + 32, oy), kRightShadow);
  EXPECT_EQ(At(ox + 34, oy + 39), kRightShadow);
  // Where both shadows meet, the right one is drawn last.
  EXPECT_EQ(At(ox + 34, oy + 40), kRightShadow);
  EXPECT_EQ(At(ox + 33, oy + 42), kBottomShadow);
  EXPECT_EQ(At(ox + 35, oy), kWhite);
  EXPECT_EQ(At(ox, oy + 43), kWhite);
  EXPECT_EQ(At(ox - 1, oy + 40), kWhite);
}

TEST_F(BoardDraw, ShadowsShowOnlyWhereNoLaterStoneCoversThem) {
  struct Case {
    const char* name;
    int leftLayer, rightLayer;  // stones at (3, 2) and (4, 2)
    COLORREF seen;              // at the right shadow of (3, 2)
  };
  const Case cases[] = {
      {"same layer: the right neighbour covers it", 0, 0, StoneColor(2, 0)},
      {"higher left stone shades the lower neighbour", 1, 0, kRightShadow},
      {"higher right stone covers the shadow", 0, 1, StoneColor(2, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board = MakeBoard();
    board->SetCell(3, 2, c.leftLayer, 1);
    board->SetCell(4, 2, c.rightLayer, 2);
    Rebuild();
    EXPECT_EQ(At(CellX(4) + 1, CellY(2) + 20), c.seen);
  }
  // Below: a stone in the next row covers a same-layer shadow, a Hi stone shades it.
  board = MakeBoard();
  board->SetCell(3, 2, 0, 1);
  board->SetCell(3, 3, 0, 2);
  board->SetCell(7, 2, 2, 1);
  board->SetCell(7, 3, 0, 2);
  Rebuild();
  EXPECT_EQ(At(CellX(3) + 5, CellY(3) + 1), StoneColor(2, 0));
  EXPECT_EQ(At(CellX(7) + 5, CellY(3) + 1), kBottomShadow);
}

TEST_F(BoardDraw, LastColumnAndRowCastShadowsOutsideTheStoneArea) {
  board->SetCell(15, 5, 0, 1);
  Rebuild();
  EXPECT_EQ(At(575, 309), StoneColor(1, 0));
  for (int x = 576; x <= 578; ++x) EXPECT_EQ(At(x, 280), kRightShadow) << x;
  for (int y = 310; y <= 312; ++y) EXPECT_EQ(At(550, y), kBottomShadow) << y;
  EXPECT_EQ(At(578, 312), kBottomShadow);
  EXPECT_EQ(At(579, 280), kWhite);
  EXPECT_EQ(At(550, 313), kWhite);
}

TEST_F(BoardDraw, MarkerNeedsBothCoordinates) {
  board->SetCell(2, 1, 0, 1);
  Rebuild();
  const auto without = Snapshot();
  for (CPoint p : {CPoint{-1, 1}, CPoint{2, -1}, CPoint{-1, -1}}) {
    board->m_ptMark = p;
    Rebuild();
    EXPECT_EQ(Snapshot(), without) << p.x << "," << p.y;
  }
  board->m_ptMark = CPoint{2, 1};
  Rebuild();
  EXPECT_EQ(At(CellX(2) + 4 + 5, CellY(1) + 8 + 5), kMarker);
  // The marker sits on top of the stone; its key pixels show the stone.
  EXPECT_EQ(At(CellX(2) + 5, CellY(1) + 8), StoneColor(1, 0));
}

TEST_F(BoardDraw, PathMarksFollowThePathOverTheWindowsCopyOnly) {
  board->m_bmBack.CreateColor(640, 480);
  board->SetCell(1, 1, 0, 4);
  Rebuild();
  const auto clean = Snapshot();
  // The window: the back buffer's copy, the marks over it.
  CBitmap shown;
  shown.CreateColor(640, 400);
  CDC dc;
  dc.AttachBitmap(&shown);
  dc.BitBlt(0, 0, 640, 400, board->m_pBackBuffer.get(), 0, 0, SRCCOPY);
  const PixelVector copy = shown.Pixels();
  board->DrawPathMarksOver(&dc);
  EXPECT_EQ(shown.Pixels(), copy);  // empty path

  board->PushPath(1, 1);
  board->PushPath(5, 3);
  board->PushPath(1, 1);
  // Colours a drawing left in the window's context change nothing.
  dc.SetBkColor(RGB(1, 2, 3));
  dc.SetTextColor(RGB(4, 5, 6));
  board->DrawPathMarksOver(&dc);
  EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3));
  const int x1 = CellX(1) + 4, y1 = CellY(1) + 8;
  EXPECT_EQ(dc.GetPixel(x1, y1), StoneColor(4, 0));  // the key corner leaves the stone
  EXPECT_EQ(dc.GetPixel(x1 + 1, y1), kPathMark);
  EXPECT_EQ(dc.GetPixel(x1 + 16, y1 + 16), kPathMark);
  EXPECT_EQ(dc.GetPixel(x1 + 17, y1 + 16), StoneColor(4, 0));
  EXPECT_EQ(dc.GetPixel(CellX(5) + 4 + 8, CellY(3) + 8 + 8), kPathMark);
  const PixelVector marked = shown.Pixels();
  board->DrawPathMarksOver(&dc);
  EXPECT_EQ(shown.Pixels(), marked);
  // The back buffer never holds them: a copy of it is the board without the line.
  EXPECT_EQ(Snapshot(), clean);
}

// Into the back buffer: one mark per path entry, in path order, over what the
// rebuild drew; drawing them again changes nothing, and they stay until the
// back buffer is drawn whole again, also by a redraw of what changed.
TEST_F(BoardDraw, PathMarksGoIntoTheBackBufferUntilTheNextRebuild) {
  board->m_bmBack.CreateColor(640, 480);
  board->SetCell(1, 1, 0, 4);
  Rebuild();
  const auto clean = Snapshot();
  board->DrawPathMarks(window);
  EXPECT_EQ(Snapshot(), clean);  // empty path

  const int path[][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 1}, {15, 5}};
  for (auto& p : path) board->PushPath(p[0], p[1]);
  board->DrawPathMarks(window);
  for (auto& p : path) {
    const int x = CellX(p[0]) + 4, y = CellY(p[1]) + 8;
    EXPECT_EQ(At(x + 1, y), kPathMark) << p[0] << "," << p[1];
    EXPECT_EQ(At(x + 16, y + 16), kPathMark) << p[0] << "," << p[1];
  }
  EXPECT_EQ(At(CellX(1) + 4, CellY(1) + 8), StoneColor(4, 0));  // the key corner leaves the stone
  EXPECT_EQ(At(CellX(2) + 4, CellY(2) + 8), kBlack);            // ... or the background
  const auto marked = Snapshot();
  EXPECT_NE(marked, clean);
  board->DrawPathMarks(window);
  EXPECT_EQ(Snapshot(), marked);

  // The path timer's end: the redraw of what changed takes them away too.
  board->ClearPath();
  board->UpdateBackBuffer(window);
  EXPECT_EQ(Snapshot(), clean);
}

TEST_F(BoardDraw, RebuildKeepsOldPixelsWhereTheBackgroundDoesNotReach) {
  board->SetCell(0, 0, 0, 1);
  Rebuild();
  board->SetCell(0, 0, 0, 0);
  Rebuild();
  EXPECT_EQ(At(CellX(0), CellY(0)), StoneColor(1, 0));
  board->m_bmBack.CreateColor(640, 480);
  Rebuild();
  EXPECT_EQ(At(CellX(0), CellY(0)), kBlack);
}

TEST_F(BoardDraw, SpriteOriginFollowsTheSheetLayout) {
  struct Case {
    int code, layer, x, y;
  };
  const Case cases[] = {
      {1, 0, 4 + 38, 183},       {15, 1, 4 + 38 * 15, 93}, {16, 2, 4, 3 + 45},
      {33, 2, 4 + 38, 3 + 90},   {255, 0, 459, 227},       {255, 1, 459, 137},
      {255, 2, 459, 47},
  };
  constexpr int kLayerY[3] = {183, 93, 3};  // where each layer's block of stones starts
  for (const auto& c : cases) {
    int sx = -1, sy = -1;
    board->SpriteOrigin(c.code, 4, kLayerY[c.layer], c.layer, sx, sy);
    EXPECT_EQ(sx, c.x) << c.code << " on " << c.layer;
    EXPECT_EQ(sy, c.y) << c.code << " on " << c.layer;
  }
}

TEST(BoardDrawNoArt, MissingPicturesDrawNothingAndCrashNothing) {
  CBoard board;  // no sheet, no mask, no background
  for (int i = 0; i < 16; ++i) board.SetCell(i, i % 6, i % 3, i == 7 ? 255 : 200 + i);
  board.m_ptMark = CPoint{3, 3};
  board.PushPath(0, 0);
  board.RebuildBackBuffer(CDC::GetScreenDC());
  board.DrawPathMarks(CDC::GetScreenDC());
  ASSERT_NE(board.m_pBackBuffer, nullptr);
  for (std::uint32_t px : board.m_pBackBuffer->m_pBitmap->Pixels()) ASSERT_EQ(px & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BoardDrawNoArt, DrawsWithoutABackBufferAreDropped) {
  auto board = MakeBoard();
  board->PushPath(0, 0);
  board->DrawPathMarks(CDC::GetScreenDC());
  board->DrawTransparent(CDC::GetScreenDC(), 0, 0, 10, 10, 0, 0);
  board->DrawSprite(CDC::GetScreenDC(), &board->m_bmStones, nullptr, 0, 0, 10, 10, 0, 0);
  EXPECT_EQ(board->m_pBackBuffer, nullptr);
}

// The game's background stays packed through every rebuild, and the back
// buffer comes out as it does from the same background widened.
TEST_F(BoardDraw, PackedBackgroundRebuildsTheSamePixelsAndStaysPacked) {
  CBitmap wide;
  ASSERT_TRUE(wide.CreateScreen(640, 480));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) wide.SetRawPixel(x, y, std::uint32_t(x * 40503u + y * 9973u) & 0xFFFFFF);
  CBitmap packed;
  ASSERT_TRUE(packed.CreatePackedForOverwrite(640, 480));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t v = wide.RawPixel(x, y);
      std::uint8_t* q = packed.PackedRow(y) + 3 * x;
      q[0] = std::uint8_t(v), q[1] = std::uint8_t(v >> 8), q[2] = std::uint8_t(v >> 16);
    }
  board->SetCell(3, 2, 0, 1);
  board->SetCell(4, 2, 1, 2);
  board->m_ptMark = CPoint{4, 2};

  board->m_bmBack = wide;
  Rebuild();
  const PixelVector want = Snapshot();
  board->m_bmBack = packed;
  for (int round = 0; round < 2; ++round) {
    Rebuild();
    EXPECT_TRUE(Snapshot() == want) << round;
    EXPECT_EQ(board->m_bmBack.Format(), PixelFormat::Packed) << round;
  }
}
