#include "rules/solver.h"

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "fakes.h"

namespace {

int Px(int x) { return geo::CellX(x) + geo::kCellW / 2; }
int Py(int y) { return geo::CellY(y) + geo::kCellH / 2; }

int Stones(const CBoard& b) {
  int n = 0;
  for (const auto& layer : b.m_pLayer)
    for (unsigned char c : layer) n += c != 0 && c != 255;
  return n;
}

// Three layers, pairs only on the upper two, so kinds meet across layers and
// partners must be chosen.
const std::string kPyramid = LevelText(
    200, 2, 3, 3,
    {"..oooooooooooo..", "..oooooooooooo..", "..oooo#oo#oooo..", "..oooo#oo#oooo..", "..oooooooooooo..",
     "..oooooooooooo.."},
    {"................", "...oooooooooo...", "...oooooooooo...", "...oooooooooo...", "...oooooooooo...",
     "................"},
    {"................", "................", ".....oooooo.....", ".....oooooo.....", "................",
     "................"});

struct Solving : ::testing::Test {
  Seams seams;
  ScratchDir dir{"solver"};
  CBoard board;  // dealt, then handed to the solver
  CBoard play;   // the same deal, played by clicks
  CSolver solver;

  void Deal(const std::string& text, unsigned seed) {
    dir.Write("1.lvl", text);
    ASSERT_EQ(board.m_level.Load(dir.File("1.lvl").c_str()), 0);
    board.CopyLevelProps();
    std::srand(seed);
    board.m_nToGo = board.Deal();
    std::memcpy(play.m_pLayer, board.m_pLayer, sizeof play.m_pLayer);
    play.m_nToGo = board.m_nToGo;
  }

  int PairAndCompare(std::vector<std::pair<int, int>> slots, std::mt19937& rng, int kinds, std::size_t most);

  // Plays the moves as a player would, press by press.
  void Replay(const std::vector<SolverMove>& moves) {
    for (const SolverMove& m : moves) {
      const int pairs = play.m_nPairs;
      ASSERT_EQ(play.ClickCell(Px(m.x1), Py(m.y1)), 1);
      ASSERT_EQ(play.ClickCell(Px(m.x2), Py(m.y2)), 1);
      ASSERT_EQ(play.m_nPairs, pairs + 1) << "no match at " << m.x1 << "," << m.y1 << " - " << m.x2 << ","
                                          << m.y2;
    }
  }
};

// Tries every pair the game would join, in every order, remembering only the
// positions that failed: slow, but with nothing clever to get wrong.
bool ClearsByBruteForce(CBoard& b, std::set<std::vector<unsigned char>>& failed) {
  if (Stones(b) == 0) return true;
  const std::vector<unsigned char> key(&b.m_pLayer[0][0], &b.m_pLayer[0][0] + sizeof b.m_pLayer);
  if (failed.count(key)) return false;
  for (int i = 0; i < 96; ++i)
    for (int j = i + 1; j < 96; ++j) {
      const int xi = i % 16, yi = i / 16, xj = j % 16, yj = j / 16;
      const int li = b.TopLayer(xi, yi), lj = b.TopLayer(xj, yj);
      if (li < 0 || lj < 0) continue;
      const unsigned ki = b.GetCell(xi, yi, li), kj = b.GetCell(xj, yj, lj);
      if (ki != kj || ki == 255) continue;
      if (!b.CanConnect(xi, yi, xj, yj)) continue;
      const bool cleared = ClearsByBruteForce(b, failed);
      b.SetCell(xi, yi, li, int(ki));
      b.SetCell(xj, yj, lj, int(kj));
      if (cleared) return true;
    }
  failed.insert(key);
  return false;
}

}  // namespace

// Pairs the slots, in random order, into stones of kinds 1 to `kinds`, at
// most `most` of them, and asks the solver and the brute force: 1 cleared,
// 0 stuck, -1 when they disagree.
int Solving::PairAndCompare(std::vector<std::pair<int, int>> slots, std::mt19937& rng, int kinds, std::size_t most) {
  std::shuffle(slots.begin(), slots.end(), rng);
  if (slots.size() % 2) slots.pop_back();
  if (slots.size() > most) slots.resize(most);
  for (std::size_t i = 0; i < slots.size(); i += 2) {
    const int kind = 1 + int(rng() % unsigned(kinds));
    for (std::size_t s = i; s < i + 2; ++s) board.SetCell(slots[s].first % 16, slots[s].first / 16, slots[s].second, kind);
  }
  std::memcpy(play.m_pLayer, board.m_pLayer, sizeof play.m_pLayer);
  std::set<std::vector<unsigned char>> failed;
  const bool clears = ClearsByBruteForce(play, failed);
  const SolveResult r = solver.Solve(board, 1000000);
  if (r.outcome == SolveOutcome::kUndecided || (r.outcome == SolveOutcome::kCleared) != clears) return -1;
  return clears ? 1 : 0;
}

TEST_F(Solving, AgreesWithBruteForceOnSmallBoards) {
  // Small crowded corners of the board: stacks with gaps, walls, few kinds.
  std::mt19937 rng(12);
  int counts[3] = {};
  for (int round = 0; round < 400; ++round) {
    std::memset(board.m_pLayer, 0, sizeof board.m_pLayer);
    std::vector<std::pair<int, int>> slots;  // cell, layer
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        for (int layer = 0; layer < 3; ++layer) {
          const int r = int(rng() % 10);
          if (r < 1)
            board.SetCell(x, y, layer, 255);
          else if (r < 4 - layer)
            slots.push_back({x + 16 * y, layer});
        }
    const int clears = PairAndCompare(slots, rng, 3, 16);
    ASSERT_GE(clears, 0) << "round " << round;
    ++counts[clears];
    ++counts[2];
  }
  // Both answers came up often enough to mean something.
  EXPECT_GE(counts[0], 40);
  EXPECT_GE(counts[1], 40);
}

TEST_F(Solving, KnotsProvedDeadAreDeadByBruteForce) {
  // A walled-in corner stacked up to three high, its kinds in pairs: stones block
  // each other's lines and bury each other's partners, the knots the solver
  // proves dead without searching them through.
  std::mt19937 rng(5);
  int counts[2] = {};
  for (int round = 0; round < 200; ++round) {
    std::memset(board.m_pLayer, 0, sizeof board.m_pLayer);
    for (int layer = 0; layer < 3; ++layer) {
      for (int y = 0; y <= 3; ++y) board.SetCell(6, y, layer, 255);
      for (int x = 0; x < 6; ++x) board.SetCell(x, 3, layer, 255);
    }
    std::vector<std::pair<int, int>> slots;  // cell, layer
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) {
        if (rng() % 8 == 0) {
          board.SetCell(x, y, 0, 255);
          continue;
        }
        slots.push_back({x + 16 * y, 0});
        if (x < 1 || x > 4 || rng() % 4 == 0) continue;
        slots.push_back({x + 16 * y, 1});
        if (y == 1 && x > 1 && x < 4 && rng() % 3 != 0) slots.push_back({x + 16 * y, 2});
      }
    const int clears = PairAndCompare(slots, rng, 8, 22);
    ASSERT_GE(clears, 0) << "round " << round;
    ++counts[clears];
  }
  // Both answers came up often enough to mean something.
  EXPECT_GE(counts[0], 20);
  EXPECT_GE(counts[1], 80);
}

TEST_F(Solving, ClearedDealsReplayThroughClicksToAnEmptyBoard) {
  int searched = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Deal(kPyramid, seed);
    unsigned char before[3][96];
    std::memcpy(before, board.m_pLayer, sizeof before);
    const SolveResult r = solver.Solve(board);
    EXPECT_EQ(std::memcmp(before, board.m_pLayer, sizeof before), 0) << "the solver changed the board";
    if (r.outcome != SolveOutcome::kCleared) continue;
    ++searched;
    EXPECT_EQ(int(r.moves.size()) * 2, Stones(board));
    Replay(r.moves);
    EXPECT_EQ(Stones(play), 0);
    EXPECT_EQ(play.m_nToGo, 0);
  }
  EXPECT_GE(searched, 9);
}

TEST_F(Solving, StuckBoardsAreSearchedToTheEnd) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, int, int>> stones;  // x, y, layer, code
    long maxStates;  // a knot is proved dead before any position is searched
  } cases[] = {
      // Each kind is under the other: a free pair to take, then nothing.
      {"crossed stacks", {{0, 0, 0, 2}, {0, 0, 1, 1}, {4, 3, 0, 1}, {4, 3, 1, 2}, {9, 5, 0, 3}, {10, 5, 0, 3}}, 0},
      // Taking the corner's top pair uncovers a stone that Mid walls shut in.
      {"walled pocket",
       {{0, 0, 0, 2}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 255}, {2, 0, 1, 255}, {1, 1, 1, 255}, {4, 3, 0, 1},
        {4, 3, 1, 2}, {12, 5, 0, 1}},
       0},
      {"a stone under a wall", {{3, 3, 0, 5}, {3, 3, 1, 255}, {6, 3, 0, 5}}, 0},
      {"an odd kind", {{3, 3, 0, 5}, {6, 3, 0, 5}, {8, 3, 0, 5}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(board.m_pLayer, 0, sizeof board.m_pLayer);
    for (auto [x, y, layer, code] : c.stones) board.SetCell(x, y, layer, code);
    const SolveResult r = solver.Solve(board);
    EXPECT_EQ(r.outcome, SolveOutcome::kStuck);
    EXPECT_LE(r.states, c.maxStates);
    EXPECT_TRUE(r.moves.empty());
  }
}

TEST_F(Solving, ADealWithManyWrongFirstPairsClearsAtOnce) {
  // A deal of one crowded layer with pairs and quads. Most first choices of
  // partner for a quad lead into knots; a search that cannot see a knot
  // tries every partner inside each before it backs out (some 400 positions
  // here), while this one leaves them as soon as they are made.
  const char* const rows[] = {
      "11 13 15 12 12 11 10 14 14  3  8  9  5 11", "15  9  # 13  4  #  .  .  # 15  1  # 10 13",
      "14 13  # 10  9  #  .  .  #  2  7  #  5 12", "12  4  6  7  2  8  6 15 11  1 14  3 10  9"};
  std::memset(board.m_pLayer, 0, sizeof board.m_pLayer);
  for (int y = 0; y < 4; ++y) {
    std::istringstream cells(rows[y]);
    std::string cell;
    for (int x = 0; cells >> cell; ++x)
      if (cell != ".") board.SetCell(x + 1, y + 1, 0, cell == "#" ? 255 : std::stoi(cell));
  }
  std::memcpy(play.m_pLayer, board.m_pLayer, sizeof play.m_pLayer);
  const SolveResult r = solver.Solve(board);
  ASSERT_EQ(r.outcome, SolveOutcome::kCleared);
  EXPECT_LE(r.states, 40);
  Replay(r.moves);
  EXPECT_EQ(Stones(play), 0);
}

TEST_F(Solving, ABoundTooSmallLeavesTheDealUndecided) {
  // A deal that needs a real search: its cleared run tells how many positions.
  for (unsigned seed = 1; seed < 200; ++seed) {
    Deal(kPyramid, seed);
    const SolveResult full = solver.Solve(board);
    if (full.outcome != SolveOutcome::kCleared || full.states < 3) continue;
    const SolveResult cut = solver.Solve(board, full.states - 1);
    EXPECT_EQ(cut.outcome, SolveOutcome::kUndecided);
    EXPECT_TRUE(cut.moves.empty());
    EXPECT_EQ(solver.Solve(board, full.states).outcome, SolveOutcome::kCleared);
    return;
  }
  FAIL() << "no deal needed a search";
}

TEST_F(Solving, AnEmptyBoardIsCleared) {
  board.SetCell(2, 2, 1, 255);
  const SolveResult r = solver.Solve(board);
  EXPECT_EQ(r.outcome, SolveOutcome::kCleared);
  EXPECT_TRUE(r.moves.empty());
}
