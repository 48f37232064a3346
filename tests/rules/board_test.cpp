/*
 * Exercises CBoard's own operations without any mouse press: the four 16 by 6 cell maps, the
 * search for a cell's top layer, the clear that starts editing, and the path buffer with its mark.
 * Cells are written through SetCell and read back both through GetCell and from the raw arrays,
 * which pins the storage order as well as the values. Each test builds a fresh board, so no test
 * relies on cells another one left.
 */
#include <cstring>

#include "fakes.h"

TEST(Board, StartsEmptyWithNoSelectionAndSeedsTheGeneratorFromTheClock) {
  Seams seams;
  Seams::now = 4242;
  CBoard board;
  // The clock is set before the board exists because the constructor does the seeding. The first
  // number drawn must equal the first one after srand(4242), so the constructor may not draw
  // numbers after seeding either.
  const int first = std::rand();
  std::srand(4242);
  EXPECT_EQ(first, std::rand());

  EXPECT_EQ(board.m_nCells, 96);
  for (int map = 0; map < 4; ++map)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_EQ(board.GetCell(x, y, map), 0u);
  EXPECT_EQ(board.m_nLevel, 0);
  EXPECT_EQ(board.m_nPathLen, 0);
  EXPECT_EQ(board.m_nPathMark, -1);
  EXPECT_EQ(board.m_bEditMode, 0);
  EXPECT_EQ(board.m_nSelKind, -1);
  EXPECT_EQ(board.m_ptSel.x, -1);
  EXPECT_EQ(board.m_ptMark.y, -1);
  EXPECT_EQ(board.m_tLastMatch, 0);
  EXPECT_EQ(board.m_nToGo + board.m_nTime + board.m_nScore + board.m_nBest, 0);
  EXPECT_EQ(board.m_pBackBuffer, nullptr);
  EXPECT_STREQ(board.m_szLevelDir, "");
  EXPECT_STREQ(board.m_level.m_szDir, "./default/");
}

TEST(Board, CellsAreAddressedInRowsAndOffBoardReadsAsAllBitsSet) {
  CBoard board;
  board.SetCell(15, 5, 0, 7);
  board.SetCell(3, 1, 3, 1);
  EXPECT_EQ(board.m_pLayer[0][95], 7);
  EXPECT_EQ(board.m_pBlock[3 + 16], 1);
  EXPECT_EQ(board.GetCell(15, 5, 0), 7u);

  // Each coordinate needs its own range check. By index alone, (16, 0) would be 0 * 16 + 16 = 16,
  // which is the valid cell (0, 1).
  const int off[][2] = {{16, 0}, {16, 3}, {0, 6}, {-1, 0}, {0, -1}};
  for (auto& p : off)
    for (int map = 0; map < 4; ++map)
      EXPECT_EQ(board.GetCell(p[0], p[1], map), 0xFFFFFFFFu) << p[0] << "," << p[1];
}

TEST(Board, WritesOutsideTheMapsOrTheBoardChangeNothing) {
  CBoard board;
  board.SetCell(2, 2, 1, 9);
  // A map number past 3 reads as 0 on a valid cell, unlike a cell off the board.
  EXPECT_EQ(board.GetCell(2, 2, 4), 0u);
  board.SetCell(2, 2, 4, 5);
  board.SetCell(2, 2, -1, 5);
  board.SetCell(16, 0, 0, 5);
  // Unchecked, this would hit index 5 * 16 - 1 = 79, the cell (15, 4), so the count below would
  // find it.
  board.SetCell(-1, 5, 2, 5);
  board.SetCell(0, 6, 3, 5);
  int set = 0;
  for (int map = 0; map < 4; ++map)
    for (int i = 0; i < 96; ++i) set += (map < 3 ? board.m_pLayer[map][i] : board.m_pBlock[i]) != 0;
  EXPECT_EQ(set, 1);
  EXPECT_EQ(board.GetCell(2, 2, 1), 9u);
}

TEST(Board, SetCellKeepsTheLowEightBits) {
  CBoard board;
  board.SetCell(0, 0, 0, 256);
  EXPECT_EQ(board.GetCell(0, 0, 0), 0u);
  board.SetCell(0, 0, 0, -1);
  EXPECT_EQ(board.GetCell(0, 0, 0), 255u);
  board.SetCell(0, 0, 0, 0x1FE);
  EXPECT_EQ(board.GetCell(0, 0, 0), 254u);
}

TEST(Board, TopLayerAndRemoveTopReadTheHighestNonEmptyLayer) {
  CBoard board;
  board.SetCell(1, 1, 0, 255);  // a wall alone on Lo
  EXPECT_EQ(board.TopLayer(1, 1), 0);
  board.RemoveTop(1, 1);
  EXPECT_EQ(board.GetCell(1, 1, 0), 0u);
  EXPECT_EQ(board.TopLayer(1, 1), -1);
  board.RemoveTop(1, 1);  // empty: nothing to take
  EXPECT_EQ(board.TopLayer(1, 1), -1);

  board.SetCell(2, 2, 2, 4);  // Hi over empty Mid and Lo
  EXPECT_EQ(board.TopLayer(2, 2), 2);

  board.SetCell(3, 3, 0, 1);
  board.SetCell(3, 3, 1, 2);
  board.SetCell(3, 3, 2, 3);
  board.RemoveTop(3, 3);
  EXPECT_EQ(board.GetCell(3, 3, 2), 0u);
  EXPECT_EQ(board.GetCell(3, 3, 1), 2u);
  board.RemoveTop(3, 3);
  EXPECT_EQ(board.GetCell(3, 3, 1), 0u);
  EXPECT_EQ(board.GetCell(3, 3, 0), 1u);
}

TEST(Board, ClearLayersEntersEditModeAndKeepsTheRest) {
  CBoard board;
  // Each layer gets every third cell, so a clear that skipped a layer would leave 32 fives behind.
  for (int i = 0; i < 96; ++i) board.m_pLayer[i % 3][i] = 5;
  board.m_pBlock[10] = 1;
  board.m_ptSel = board.m_ptMark = {4, 2};
  board.m_nSelKind = 5;
  board.PushPath(1, 1);
  board.ClearLayers();
  for (int map = 0; map < 3; ++map)
    for (int i = 0; i < 96; ++i) EXPECT_EQ(board.m_pLayer[map][i], 0);
  EXPECT_EQ(board.m_bEditMode, 1);
  EXPECT_EQ(board.m_pBlock[10], 1);
  EXPECT_EQ(board.m_nSelKind, 5);
  EXPECT_EQ(board.m_ptSel.x, 4);
  EXPECT_EQ(board.m_nPathLen, 1);
}

TEST(Board, PathRewindsToItsMarkOrToEmpty) {
  CBoard board;
  for (int i = 0; i < 3; ++i) board.PushPath(i, 0);
  board.MarkPath();
  board.PushPath(7, 1);
  board.PushPath(8, 2);
  EXPECT_EQ(board.m_nPathLen, 5);
  EXPECT_EQ(board.m_path[4].x, 8);
  EXPECT_EQ(board.m_path[4].y, 2);
  board.RewindPath();
  // Rewinding drops the two steps pushed after the mark but keeps the mark, so the same start can
  // be tried again.
  EXPECT_EQ(board.m_nPathLen, 3);
  EXPECT_EQ(board.m_nPathMark, 3);
  board.ForgetMark();
  board.RewindPath();
  EXPECT_EQ(board.m_nPathLen, 0);

  for (int i = 0; i < 2; ++i) board.PushPath(i, 1);
  board.MarkPath();
  for (int i = 0; i < 3; ++i) board.PushPath(i, 2);
  board.ClearPath();
  EXPECT_EQ(board.m_nPathLen, 0);
  EXPECT_EQ(board.m_nPathMark, -1);
}

TEST(Board, PathNeverWritesPastItsCapacity) {
  CBoard board;
  // Pushes beyond the capacity are dropped. They neither wrap round nor overwrite: entry 99 still
  // holds its own push.
  for (int i = 0; i < 150; ++i) board.PushPath(i, i);
  EXPECT_EQ(board.m_nPathLen, CBoard::kPathCap);
  EXPECT_EQ(board.m_path[99].x, 99);
}
