#include "fakes.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

struct Search : ::testing::Test {
  Seams seams;
  CBoard board;
  void Stone(int x, int y, int layer = 0, int kind = 1) { board.SetCell(x, y, layer, kind); }
  std::vector<std::pair<int, int>> Path() const {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < board.m_nPathLen; ++i) p.emplace_back(board.m_path[i].x, board.m_path[i].y);
    return p;
  }
  const std::vector<std::string>& Trace() const { return Seams::trace.lines; }
};

using P = std::pair<int, int>;

}  // namespace

TEST_F(Search, NeighboursConnectOnAnyLayersWithoutATrace) {
  Stone(3, 2, 0, 5);
  Stone(4, 2, 2, 5);
  Stone(4, 2, 0, 8);
  Seams::trace.lines = {"old"};
  EXPECT_EQ(board.CanConnect(3, 2, 4, 2), 1);
  EXPECT_EQ(Seams::trace.resets, 1);
  EXPECT_TRUE(Trace().empty());
  EXPECT_THAT(Path(), ElementsAre(P{3, 2}, P{4, 2}));
  EXPECT_EQ(board.TopLayer(3, 2), -1);
  EXPECT_EQ(board.TopLayer(4, 2), 0);  // only the top stone goes
  EXPECT_EQ(board.GetCell(4, 2, 0), 8u);
}

TEST_F(Search, DiagonalNeighboursJoinThroughTheFreeCorner) {
  Stone(2, 2);
  Stone(3, 3);
  Stone(2, 3, 0, 9);  // the other corner is taken
  EXPECT_EQ(board.CanConnect(2, 2, 3, 3), 1);
  EXPECT_THAT(Path(), ElementsAre(P{2, 2}, P{3, 2}, P{3, 3}));
  EXPECT_EQ(board.TopLayer(2, 2), -1);
  EXPECT_EQ(board.TopLayer(3, 3), -1);
}

TEST_F(Search, AFreeRowIsAStraightLine) {
  Stone(2, 3);
  Stone(6, 3);
  board.PushPath(9, 9);  // a line left over from the search before
  board.MarkPath();
  EXPECT_EQ(board.CanConnect(2, 3, 6, 3), 1);
  EXPECT_THAT(Path(), ElementsAre(P{2, 3}, P{3, 3}, P{4, 3}, P{5, 3}, P{6, 3}));
  EXPECT_THAT(Trace(), ElementsAre("PathOne", "Step1", "x:3 / y:3", "x:4 / y:3", "x:5 / y:3",
                                   "x:6 / y:3"));
}

TEST_F(Search, AFailedAttemptIsCutBackToTheLeg) {
  Stone(1, 2);
  Stone(4, 1);
  Stone(2, 2, 0, 7);
  EXPECT_EQ(board.CanConnect(1, 2, 4, 1), 1);
  EXPECT_THAT(Trace(), ElementsAre("PathOne", "Step1", "x:2 / y:2", "Fail", "Step1", "x:2 / y:1",
                                   "x:3 / y:1", "x:4 / y:1"));
  EXPECT_THAT(Path(), ElementsAre(P{1, 1}, P{1, 1}, P{2, 1}, P{3, 1}, P{4, 1}));
}

TEST_F(Search, TopRowStonesJoinWithAUBelowNeverAbove) {
  Stone(2, 0);
  Stone(5, 0);
  Stone(3, 0, 0, 7);
  EXPECT_EQ(board.CanConnect(2, 0, 5, 0), 1);
  EXPECT_THAT(Trace(), ElementsAre("PathOne", "Step1", "x:3 / y:0", "Fail",  // up: row -1 is off
                                   "Step1", "x:3 / y:0", "Fail",             // down starts again
                                   "Step1", "x:3 / y:1", "x:4 / y:1", "x:5 / y:1", "Step2",
                                   "x:5 / y:0"));
  EXPECT_THAT(Path(), ElementsAre(P{2, 1}, P{2, 1}, P{3, 1}, P{4, 1}, P{5, 1}, P{5, 0}));
}

TEST_F(Search, OneColumnIsAStraightLineFromTheFirstCell) {
  Stone(3, 4);
  Stone(3, 1);
  EXPECT_EQ(board.CanConnect(3, 4, 3, 1), 1);
  EXPECT_THAT(Path(), ElementsAre(P{3, 4}, P{3, 3}, P{3, 2}, P{3, 1}));
  EXPECT_EQ(board.m_ptA.x, 3);
  EXPECT_EQ(board.m_ptA.y, 4);
}

TEST_F(Search, TheSecondScanLeavesAlongTheRow) {
  // Only a line that leaves (1,1) to the right and goes down column 4 works.
  for (int x = 0; x < 16; ++x) Stone(x, 0, 0, 9);
  for (int y = 2; y < 6; ++y) Stone(0, y, 0, 9);
  Stone(1, 1);
  Stone(2, 4);
  for (int x = 1; x < 16; ++x)
    if (x != 4) Stone(x, 2, 0, 9);
  Stone(1, 3, 0, 9);
  Stone(1, 5, 0, 9);
  Stone(0, 1, 0, 9);
  EXPECT_EQ(board.CanConnect(2, 4, 1, 1), 1);
  EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "PathTwo"), 1);
  EXPECT_EQ(board.m_ptA.x, 1);  // the upper cell
  EXPECT_EQ(board.m_ptA.y, 1);
  EXPECT_EQ(Path().back(), (P{2, 4}));
  EXPECT_THAT(Path(), ::testing::Contains(P{4, 2}));
}

TEST_F(Search, NoLineGoesAroundTheOutsideAndAFailureChangesNothing) {
  Stone(0, 1);
  Stone(0, 4);
  Stone(0, 2, 0, 7);
  for (int y = 0; y < 6; ++y) Stone(1, y, 0, 7);
  unsigned char before[3][96];
  for (int m = 0; m < 3; ++m) std::copy(board.m_pLayer[m], board.m_pLayer[m] + 96, before[m]);
  EXPECT_EQ(board.CanConnect(0, 1, 0, 4), 0);
  EXPECT_EQ(board.m_nPathLen, 0);
  EXPECT_EQ(board.m_nPathMark, -1);
  for (int m = 0; m < 3; ++m) EXPECT_THAT(before[m], ElementsAreArray(board.m_pLayer[m], 96));
  ASSERT_FALSE(Trace().empty());
  EXPECT_TRUE(Trace().back() == "Fail" || Trace().back() == "Exit");
  EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "PathTwo"), 1);
}

TEST_F(Search, HiStonesPassOverLowerLayers) {
  Stone(2, 3, 2, 4);
  Stone(7, 3, 2, 4);
  for (int x = 3; x < 7; ++x) Stone(x, 3, x % 2, 9);
  for (int x = 0; x < 16; ++x) {
    Stone(x, 2, 2, 9);
    Stone(x, 4, 2, 9);
  }
  EXPECT_EQ(board.CanConnect(2, 3, 7, 3), 1);
  EXPECT_EQ(board.m_nPathLen, 6);
  EXPECT_EQ(board.GetCell(3, 3, 1), 9u);  // the stones under the line stay
  EXPECT_EQ(board.GetCell(4, 3, 0), 9u);
}

TEST_F(Search, TheBlockingMapIsTheHigherEndpointsLayer) {
  // One marker per layer: Lo at 10, Mid at 11, Hi at 12 (row 5).
  Stone(10, 5, 0, 9);
  Stone(11, 5, 1, 9);
  Stone(12, 5, 2, 255);
  struct Case {
    int t1, t2;
    int blocked;  // which marker blocks
  } cases[] = {{0, 0, 10}, {0, 1, 11}, {1, 1, 11}, {1, 0, 11}, {2, 0, 12}, {0, 2, 12}, {2, 2, 12}};
  for (const auto& c : cases) {
    board.SetCell(0, 0, 0, 1);
    board.SetCell(0, 0, c.t1, 1);
    board.SetCell(5, 0, c.t2, 1);
    board.BuildBlockMap(0, 0, 5, 0);
    for (int x = 10; x <= 12; ++x)
      EXPECT_EQ(board.GetCell(x, 5, 3), x == c.blocked ? 1u : 0u) << c.t1 << c.t2 << " x=" << x;
    EXPECT_EQ(board.GetCell(0, 0, 3), 0u);  // endpoints are always free
    EXPECT_EQ(board.GetCell(5, 0, 3), 0u);
    for (int m = 0; m < 3; ++m) {
      board.SetCell(0, 0, m, 0);
      board.SetCell(5, 0, m, 0);
    }
  }
}

TEST_F(Search, RunsWithoutATraceList) {
  g_pDebugDlg = nullptr;
  Stone(1, 2);
  Stone(4, 1);
  Stone(2, 2, 0, 7);
  EXPECT_EQ(board.CanConnect(1, 2, 4, 1), 1);
  EXPECT_EQ(board.m_nPathLen, 5);
}

TEST_F(Search, APairBehindTwoWallsJoinsOverTheRowAbove) {
  Stone(8, 2, 1);
  Stone(11, 2, 1);
  Stone(9, 2, 1, 255);
  Stone(10, 2, 1, 255);
  ASSERT_EQ(board.CanConnect(8, 2, 11, 2), 1);
  const auto path = Path();
  ASSERT_FALSE(path.empty());
  for (auto [x, y] : path) {
    const bool onSegments = (y == 1 && x >= 8 && x <= 11) || ((x == 8 || x == 11) && (y == 1 || y == 2));
    EXPECT_TRUE(onSegments) << x << "/" << y;
  }
  const auto on = [&](P p) { return std::find(path.begin(), path.end(), p) != path.end(); };
  EXPECT_TRUE(on({8, 1}) && on({11, 1})) << "both corners of the line";
}

// One attempt on its own, toward m_ptB over a blocking map set by hand: the
// cells it enters are traced, a blocked one cuts the path back to the mark.
TEST_F(Search, AttemptsTraceTheirCellsAndCutBackToTheMark) {
  struct Case {
    const char* name;
    bool rowFirst;
    P a, b, start;
    std::vector<P> blocked;
    int result;
    std::vector<std::string> trace;
    std::vector<P> path;  // after the leg cell (9, 9) that the mark keeps
  } cases[] = {
      {"row, then down", true, {2, 1}, {6, 3}, {2, 1}, {}, 1,
       {"Step1", "x:3 / y:1", "x:4 / y:1", "x:5 / y:1", "x:6 / y:1", "Step2", "x:6 / y:2", "x:6 / y:3"},
       {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 2}, {6, 3}}},
      {"row, then up", true, {2, 4}, {4, 2}, {2, 5}, {}, 1,
       {"Step1", "x:3 / y:5", "x:4 / y:5", "Step2", "x:4 / y:4", "x:4 / y:3", "x:4 / y:2"},
       {{2, 5}, {3, 5}, {4, 5}, {4, 4}, {4, 3}, {4, 2}}},
      {"row blocked", true, {2, 1}, {6, 3}, {2, 1}, {{4, 1}}, 0,
       {"Step1", "x:3 / y:1", "x:4 / y:1", "Fail"}, {}},
      {"column blocked", true, {2, 1}, {6, 3}, {2, 1}, {{6, 3 - 1}}, 0,
       {"Step1", "x:3 / y:1", "x:4 / y:1", "x:5 / y:1", "x:6 / y:1", "Step2", "x:6 / y:2", "Exit"}, {}},
      {"from B's own column", true, {2, 0}, {2, 3}, {2, 0}, {}, 1,
       {"Step1", "Step2", "x:2 / y:1", "x:2 / y:2", "x:2 / y:3"}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {"column, then right", false, {1, 1}, {4, 4}, {1, 1}, {}, 1,
       {"Step1", "x:1 / y:2", "x:1 / y:3", "x:1 / y:4", "Step2", "x:2 / y:4", "x:3 / y:4", "x:4 / y:4"},
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
      {"column, then left", false, {5, 0}, {2, 2}, {5, 0}, {}, 1,
       {"Step1", "x:5 / y:1", "x:5 / y:2", "Step2", "x:4 / y:2", "x:3 / y:2", "x:2 / y:2"},
       {{5, 0}, {5, 1}, {5, 2}, {4, 2}, {3, 2}, {2, 2}}},
      {"column blocked", false, {1, 1}, {4, 4}, {1, 1}, {{1, 3}}, 0,
       {"Step1", "x:1 / y:2", "x:1 / y:3", "Fail"}, {}},
      {"row blocked after the turn", false, {1, 1}, {4, 4}, {1, 1}, {{3, 4}}, 0,
       {"Step1", "x:1 / y:2", "x:1 / y:3", "x:1 / y:4", "Step2", "x:2 / y:4", "x:3 / y:4", "Exit"}, {}},
      {"at B itself", false, {0, 0}, {7, 5}, {7, 5}, {}, 1, {"Step1"}, {{7, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBoard b;
    b.SetCell(c.a.first, c.a.second, 0, 3);
    b.SetCell(c.b.first, c.b.second, 1, 3);
    for (auto [x, y] : c.blocked) b.SetCell(x, y, 3, 1);
    b.m_ptA = {c.a.first, c.a.second};
    b.m_ptB = {c.b.first, c.b.second};
    b.PushPath(9, 9);
    b.MarkPath();
    Seams::trace.lines.clear();
    const int r = c.rowFirst ? b.TryRowThenColumn(c.start.first, c.start.second)
                             : b.TryColumnThenRow(c.start.first, c.start.second);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(Trace(), c.trace);
    std::vector<P> path;
    for (int i = 1; i < b.m_nPathLen; ++i) path.emplace_back(b.m_path[i].x, b.m_path[i].y);
    EXPECT_EQ(b.m_path[0].x, 9);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(b.m_nPathMark, 1);
    // Success takes both endpoints' top stones; a failure leaves them.
    EXPECT_EQ(b.TopLayer(c.a.first, c.a.second), c.result ? -1 : 0);
    EXPECT_EQ(b.TopLayer(c.b.first, c.b.second), c.result ? -1 : 1);
  }
}

// The second scan: its leftward pass comes first, and on a tie in the row the
// first cell is A, as the trace of its first attempt shows.
TEST_F(Search, TheSecondScanGoesLeftFirstFromTheUpperOrFirstCell) {
  Stone(5, 1);
  Stone(8, 3);
  for (P p : {P{5, 0}, P{5, 2}, P{8, 2}}) Stone(p.first, p.second, 0, 9);
  ASSERT_EQ(board.CanConnect(8, 3, 5, 1), 1);
  const std::vector<std::string> once = {"Step1", "x:6 / y:1", "x:7 / y:1", "x:8 / y:1", "Step2", "x:8 / y:2", "Exit"};
  std::vector<std::string> want = {"PathOne"};
  for (int pass = 0; pass < 2; ++pass) want.insert(want.end(), once.begin(), once.end());
  for (const char* line : {"PathTwo", "Step1", "x:5 / y:2", "Fail", "Step1", "x:4 / y:2", "x:4 / y:3", "Step2",
                           "x:5 / y:3", "x:6 / y:3", "x:7 / y:3", "x:8 / y:3"})
    want.push_back(line);
  EXPECT_EQ(Trace(), want);
  // Right of A, down column 6, joins them too; the left one is drawn.
  EXPECT_THAT(Path(), ElementsAre(P{4, 1}, P{4, 1}, P{4, 2}, P{4, 3}, P{5, 3}, P{6, 3}, P{7, 3}, P{8, 3}));
  EXPECT_EQ(board.m_ptA.x, 5);
  EXPECT_EQ(board.m_ptA.y, 1);

  // One row, the second cell left of the first: A is the first one.
  for (int x = 0; x < 16; ++x) {
    Stone(x, 0, 0, 9);
    Stone(x, 2, 0, 9);
    if (x != 3 && x != 9) Stone(x, 1, 0, 9);
  }
  Stone(3, 1, 0, 6);
  Stone(9, 1, 0, 6);
  EXPECT_EQ(board.CanConnect(9, 1, 3, 1), 0);
  const auto two = std::find(Trace().begin(), Trace().end(), "PathTwo");
  ASSERT_GE(std::distance(two, Trace().end()), 5);
  EXPECT_EQ(std::vector<std::string>(two, two + 5),
            (std::vector<std::string>{"PathTwo", "Step1", "Step2", "x:8 / y:1", "Exit"}));
  EXPECT_EQ(board.m_ptA.x, 9);
  EXPECT_EQ(board.m_ptB.x, 3);
}

// A pass that walked a leg ends with an empty record and no mark, so the
// next pass, and a search that fails, keep none of its cells.
TEST_F(Search, APassEndsWithoutItsLeg) {
  // Up from (2, 3) the leg reaches the top row with every attempt blocked
  // at column 3; the downward pass then joins them under the wall.
  Stone(2, 3);
  Stone(6, 3);
  Stone(4, 3, 0, 7);
  for (int y = 0; y < 3; ++y) Stone(3, y, 0, 7);
  EXPECT_EQ(board.CanConnect(2, 3, 6, 3), 1);
  EXPECT_THAT(Path(), ElementsAre(P{2, 4}, P{2, 4}, P{3, 4}, P{4, 4}, P{5, 4}, P{6, 4}, P{6, 3}));

  // Row 2 walled across: nothing joins row 1 to row 4, and the last pass
  // walks row 1 to the right edge before it gives up.
  std::fill(board.m_pLayer[0], board.m_pLayer[0] + 96, 0);
  for (int x = 0; x < 16; ++x) Stone(x, 2, 0, 7);
  Stone(5, 1);
  Stone(5, 4);
  EXPECT_EQ(board.CanConnect(5, 1, 5, 4), 0);
  EXPECT_EQ(board.m_nPathLen, 0);
  EXPECT_EQ(board.m_nPathMark, -1);
  EXPECT_EQ(Trace().back(), "Fail");
}
