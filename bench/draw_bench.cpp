// Drawing the board into the back buffer, against one plain copy of a picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/bench_util.h"
#include "rules/level.h"

bool DealShippedLevel(CBoard& board, int number, unsigned seed) {
  const std::string path = "./Default/" + std::to_string(number) + ".lvl";
  if (!std::filesystem::exists(path)) return false;
  board.SetLevelDir("./Default/");
  board.LoadLevelFile(path.c_str());
  std::srand(seed);
  board.DealCurrentLevel();
  return true;
}

int CrowdedLevel() {
  static const int level = [] {
    int best = 0, bestCells = -1, bestStones = -1;
    for (int n = 1; n <= 99; ++n) {
      CLevel lv;
      lv.SetDir("./Default/");
      if (lv.LoadNumber(n) != 0) continue;
      int stones = 0, walls = 0;
      for (const auto& layer : lv.m_cells)
        for (unsigned char c : layer) {
          stones += c == 1;
          walls += c == 2;
        }
      if (stones + walls > bestCells || (stones + walls == bestCells && stones > bestStones)) {
        best = n;
        bestCells = stones + walls;
        bestStones = stones;
      }
    }
    return best;
  }();
  return level;
}

namespace {

void BM_Memcpy640x480(benchmark::State& state) {
  std::vector<std::uint32_t> a(kCopyW * kCopyH, 0x123456), b(kCopyW * kCopyH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof a[0]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy640x480);

// Reading the two pictures and making the mask: start-up work before the first
// paint. Each round maps its pictures' pages afresh, as the start does.
void BM_LoadBitmaps(benchmark::State& state) {
  for (auto _ : state) {
    CBoard board;
    board.LoadBitmaps();
    if (board.m_bmBack.IsEmpty() || board.m_bmStones.IsEmpty()) return state.SkipWithError("run in the game directory");
    benchmark::DoNotOptimize(board.m_bmMask.IsEmpty());
  }
}
BENCHMARK(BM_LoadBitmaps);

void BM_RebuildCrowdedLevel(benchmark::State& state) {
  CBoard board;
  board.LoadBitmaps();
  if (board.m_bmBack.IsEmpty() || board.m_bmStones.IsEmpty() || !DealShippedLevel(board, CrowdedLevel())) {
    state.SkipWithError("run in the game directory");
    return;
  }
  int stones = 0, walls = 0;
  for (int l = 0; l < 3; ++l)
    for (int y = 0; y < CBoard::kRows; ++y)
      for (int x = 0; x < CBoard::kCols; ++x) {
        const unsigned c = board.GetCell(x, y, l);
        if (c == 255) ++walls;
        else if (c) ++stones;
      }
  state.counters["stones"] = stones;
  state.counters["walls"] = walls;
  state.counters["level"] = CrowdedLevel();
  CDC* screen = CDC::GetScreenDC();
  for (auto _ : state) {
    board.RebuildBackBuffer(screen);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RebuildCrowdedLevel);

void BM_RebuildAllCellsAndPath(benchmark::State& state) {
  CBoard board;
  board.LoadBitmaps();
  if (board.m_bmBack.IsEmpty() || board.m_bmStones.IsEmpty()) {
    state.SkipWithError("run in the game directory");
    return;
  }
  for (int l = 0; l < 3; ++l)
    for (int y = 0; y < CBoard::kRows; ++y)
      for (int x = 0; x < CBoard::kCols; ++x) board.SetCell(x, y, l, 1 + (x + 3 * y + l) % 27);
  board.m_ptMark = board.m_ptSel = CPoint{5, 2};
  // A three-segment line of 36 cells on the ring around the board: along the
  // top, down the right side, back along the bottom.
  board.ClearPath();
  for (int x = -1; x <= 16; ++x) board.PushPath(x, -1);
  for (int y = 0; y <= 6; ++y) board.PushPath(16, y);
  for (int x = 15; x >= 5; --x) board.PushPath(x, 6);
  state.counters["path"] = board.m_nPathLen;
  CDC* screen = CDC::GetScreenDC();
  for (auto _ : state) {
    board.RebuildBackBuffer(screen);
    // The marks go over the window's copy, drawn here into the back buffer itself.
    board.DrawPathMarks(board.m_pBackBuffer.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RebuildAllCellsAndPath);

}  // namespace
