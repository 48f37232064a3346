#include "rules/solver.h"

#include <cstring>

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

}  // namespace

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
    long minStates;
  } cases[] = {
      // Each kind is under the other: a free pair to take, then nothing.
      {"crossed stacks", {{0, 0, 0, 2}, {0, 0, 1, 1}, {4, 3, 0, 1}, {4, 3, 1, 2}, {9, 5, 0, 3}, {10, 5, 0, 3}}, 0},
      // Taking the corner's top pair uncovers a stone that Mid walls shut in.
      {"walled pocket",
       {{0, 0, 0, 2}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 255}, {2, 0, 1, 255}, {1, 1, 1, 255}, {4, 3, 0, 1},
        {4, 3, 1, 2}, {12, 5, 0, 1}},
       2},
      {"a stone under a wall", {{3, 3, 0, 5}, {3, 3, 1, 255}, {6, 3, 0, 5}}, 0},
      {"an odd kind", {{3, 3, 0, 5}, {6, 3, 0, 5}, {8, 3, 0, 5}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(board.m_pLayer, 0, sizeof board.m_pLayer);
    for (auto [x, y, layer, code] : c.stones) board.SetCell(x, y, layer, code);
    const SolveResult r = solver.Solve(board);
    EXPECT_EQ(r.outcome, SolveOutcome::kStuck);
    EXPECT_GE(r.states, c.minStates);
    EXPECT_TRUE(r.moves.empty());
  }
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
