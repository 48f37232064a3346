// How much of a connection search is the blocking map, on a crowded board.
#include <benchmark/benchmark.h>

#include <cstring>

#include <cstdlib>
#include <vector>

#include "rules/board.h"
#include "rules/moves.h"
#include "rules/seams.h"
#include "rules/solver.h"

namespace {

// Lo full of stones, a checkerboard of Mid, Hi stones in the corners; the two
// kind-1 stones on Lo have nothing free around them, so every scan runs out.
void Crowd(CBoard& board) {
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) {
      board.SetCell(x, y, 0, 2 + (x + y) % 20);
      if ((x + y) % 2) board.SetCell(x, y, 1, 30);
    }
  board.SetCell(0, 0, 2, 40);
  board.SetCell(15, 5, 2, 40);
  board.SetCell(3, 1, 0, 1);
  board.SetCell(11, 4, 0, 1);
  board.SetCell(11, 4, 1, 0);
}

// A board where the kind-1 stones join only once the upward pass has failed.
void Corridor(CBoard& board) {
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) board.SetCell(x, y, 0, 9);
  for (int x = 2; x < 14; ++x) board.SetCell(x, 2, 0, 0);
  for (int y = 2; y < 6; ++y) board.SetCell(13, y, 0, 0);
  board.SetCell(2, 1, 0, 1);
  board.SetCell(13, 5, 0, 1);
}

void BM_CanConnectNoLine(benchmark::State& state) {
  g_pDebugDlg = nullptr;
  CBoard board;
  Crowd(board);
  if (board.CanConnect(3, 1, 11, 4)) state.SkipWithError("the crowded board has a line");
  for (auto _ : state) benchmark::DoNotOptimize(board.CanConnect(3, 1, 11, 4));
}
BENCHMARK(BM_CanConnectNoLine);

void BM_CanConnectLateLine(benchmark::State& state) {
  g_pDebugDlg = nullptr;
  CBoard board;
  Corridor(board);
  unsigned char lo[96];
  std::memcpy(lo, board.m_pLayer[0], 96);
  for (auto _ : state) {
    std::memcpy(board.m_pLayer[0], lo, 96);  // the match took the two stones
    benchmark::DoNotOptimize(board.CanConnect(13, 5, 2, 1));
  }
}
BENCHMARK(BM_CanConnectLateLine);

// The check after every match on its worst board: every cell full on Lo and no
// two stones of a kind side by side, so all 528 pairs are searched and none joins.
void BM_DeadBoardCheckFullBoard(benchmark::State& state) {
  g_pDebugDlg = nullptr;
  CBoard board;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) board.SetCell(x, y, 0, 1 + (x + 2 * y) % 8);
  if (FindJoinablePair(board)) state.SkipWithError("the full board has a move");
  for (auto _ : state) benchmark::DoNotOptimize(FindJoinablePair(board));
}
BENCHMARK(BM_DeadBoardCheckFullBoard);

void BM_BuildBlockMap(benchmark::State& state) {
  CBoard board;
  Crowd(board);
  for (auto _ : state) {
    board.BuildBlockMap(3, 1, 11, 4);
    benchmark::DoNotOptimize(board.m_pBlock[0]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildBlockMap);

// Solving random deals of a crowded three-layer level (64 Hard stones under 32
// and 8 Tough ones): what the level checker does 200 times a level.
void BM_SolveDeal(benchmark::State& state) {
  g_pDebugDlg = nullptr;
  CBoard board;
  CSolver solver;
  std::vector<std::vector<unsigned char>> deals;
  std::srand(1);
  for (int d = 0; d < 50; ++d) {
    for (int i = 0; i < 96; ++i) {
      const int x = i % 16, y = i / 16;
      board.m_level.m_cells[0][i] = x >= 2 && x < 14 && (y < 2 || y > 3 || x < 6 || x > 9) ? 1 : 0;
      board.m_level.m_cells[1][i] = x >= 4 && x < 12 && y >= 1 && y < 5 ? 1 : 0;
      board.m_level.m_cells[2][i] = x >= 6 && x < 10 && y >= 2 && y < 4 ? 1 : 0;
    }
    board.m_nDifficulty[0] = 2;
    board.m_nDifficulty[1] = board.m_nDifficulty[2] = 3;
    board.Deal();
    deals.emplace_back(&board.m_pLayer[0][0], &board.m_pLayer[0][0] + sizeof board.m_pLayer);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    std::memcpy(board.m_pLayer, deals[next++ % deals.size()].data(), sizeof board.m_pLayer);
    benchmark::DoNotOptimize(solver.Solve(board).states);
  }
}
BENCHMARK(BM_SolveDeal);

}  // namespace
