/*
 * Drives CBoard::ClickCell with pixel positions and checks what a press does in play and in edit
 * mode. In play a first press selects a stone, and a second on the same kind tries to join the
 * two; a match removes them, lowers m_nToGo by two and scores by the seconds since the previous
 * match. In edit mode a press paints or erases instead. The clock, the sounds and the trace are
 * fakes with static state in Seams, so a test sets the time before it presses and reads the sounds
 * and trace lines afterwards.
 */
#include <climits>

#include "fakes.h"

using ::testing::ElementsAre;

namespace {

// The press point at the middle of cell (x, y).
int Px(int x) { return geo::CellX(x) + geo::kCellW / 2; }
int Py(int y) { return geo::CellY(y) + geo::kCellH / 2; }

// The fixture's member order matters: seams is built before board, whose constructor already reads
// the clock, and is destroyed after it.
struct Click : ::testing::Test {
  Seams seams;
  CBoard board;
  int Press(int x, int y) { return board.ClickCell(Px(x), Py(y)); }
  std::vector<std::string> Sounds() const {
    std::vector<std::string> s;
    for (auto& c : Seams::sounds) s.push_back(c.file);
    return s;
  }
  // m_ptSel and m_ptMark must both name the cell, since a finished press leaves them equal.
  bool Selected(int x, int y, int kind) const {
    return board.m_ptSel.x == x && board.m_ptSel.y == y && board.m_ptMark.x == x &&
           board.m_ptMark.y == y && board.m_nSelKind == kind;
  }
  bool NoSelection() const {
    return board.m_ptSel.x == -1 && board.m_ptSel.y == -1 && board.m_ptMark.x == -1 &&
           board.m_ptMark.y == -1 && board.m_nSelKind == -1;
  }
  // Two kind-k stones side by side at (x, y), (x+1, y), matched at time t.
  void MatchAt(std::time_t t, int x = 0, int y = 0, int k = 5) {
    // The stones go on Lo, so the cells must have nothing above them. No selection of kind k may
    // be held either, or the first press would already try a match. A failed ASSERT leaves only
    // this helper, not the test that called it.
    board.SetCell(x, y, 0, k);
    board.SetCell(x + 1, y, 0, k);
    Seams::now = t;
    ASSERT_EQ(Press(x, y), 1);
    ASSERT_EQ(Press(x + 1, y), 1);
  }
};

// Either file counts as the pick sound, so no test depends on which one the board chose.
bool IsPick(const std::string& f) { return f == "./Sounds/blub1.wav" || f == "./Sounds/blub2.wav"; }
bool IsClear(const std::string& f) {
  return f == "./Sounds/woohh.wav" || f == "./Sounds/bayernpunk.wav";
}

}  // namespace

TEST_F(Click, PressesOutsideTheBoardAreRefusedAndTheEdgesMapToCells) {
  board.SetCell(0, 0, 0, 3);
  board.SetCell(15, 5, 0, 4);
  board.SetCell(0, 2, 0, 3);
  board.SetCell(15, 0, 0, 3);
  board.SetCell(1, 5, 0, 3);
  // The board covers x 64 to 575 and y 70 to 309, so these presses miss it by one pixel or by far.
  // The stones along the edges expose bad rounding: (63, 100) is -1 from the left edge, which
  // integer division would turn into column 0, where a stone lies.
  for (auto [px, py] : {std::pair{63, 100}, {576, 100}, {100, 69}, {100, 310}, {-5000, -5000}})
    EXPECT_EQ(board.ClickCell(px, py), 0) << px << "," << py;
  EXPECT_TRUE(NoSelection());
  EXPECT_TRUE(Seams::sounds.empty());

  EXPECT_EQ(board.ClickCell(64, 70), 1);
  EXPECT_TRUE(Selected(0, 0, 3));
  EXPECT_EQ(board.ClickCell(575, 309), 1);
  EXPECT_TRUE(Selected(15, 5, 4));
}

TEST_F(Click, EmptyCellsAndWallsOnTopAreRefused) {
  board.SetCell(1, 1, 0, 2);
  board.SetCell(1, 1, 1, 2);
  board.SetCell(1, 1, 2, 255);  // Hi wall over stones
  board.SetCell(2, 1, 1, 255);  // Mid wall, Hi empty
  board.SetCell(3, 1, 0, 255);  // Lo wall
  // Column 4 is the empty cell. In column 1 the wall on Hi hides the stones under it, as only the
  // top layer counts.
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(Press(x, 1), 0) << x;
  EXPECT_TRUE(NoSelection());
  EXPECT_TRUE(Seams::sounds.empty());
}

TEST_F(Click, SelectingReselectingAndAFailedMatch) {
  board.SetCell(0, 0, 0, 4);
  board.SetCell(5, 0, 1, 9);
  board.SetCell(10, 3, 2, 4);
  for (int y = 0; y < 6; ++y) board.SetCell(7, y, 2, 255);  // nothing gets past column 7

  EXPECT_EQ(Press(0, 0), 1);
  EXPECT_TRUE(Selected(0, 0, 4));
  EXPECT_EQ(Press(0, 0), 0);  // the selected stone itself
  EXPECT_EQ(Press(5, 0), 1);  // another kind
  EXPECT_TRUE(Selected(5, 0, 9));
  EXPECT_EQ(Press(0, 0), 1);
  EXPECT_EQ(Press(10, 3), 1);  // same kind, no line
  // A failed match is still an accepted press: it returns 1, and the selection moves to the stone
  // just pressed.
  EXPECT_TRUE(Selected(10, 3, 4));
  // Five presses gave four sounds, because the refused one on the selected stone is silent.
  ASSERT_EQ(Seams::sounds.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsPick(Seams::sounds[i].file)) << Seams::sounds[i].file;
  EXPECT_EQ(Seams::sounds[3].file, "./Sounds/harhar.wav");
  for (auto& s : Seams::sounds) EXPECT_EQ(s.flags, 0x20013u);
  EXPECT_EQ(board.GetCell(0, 0, 0), 4u);
  EXPECT_EQ(board.m_nPairs, 0);
}

TEST_F(Click, AMatchClearsTheSelectionCountsThePairAndTracesIt) {
  board.SetCell(3, 2, 0, 3);  // Lo and Hi stones of one kind match
  board.SetCell(4, 2, 2, 3);
  board.SetCell(8, 4, 0, 6);
  board.SetCell(12, 4, 0, 6);
  board.m_nToGo = 6;
  board.m_nIdle = 9;
  Seams::now = 5000;
  EXPECT_EQ(Press(3, 2), 1);
  EXPECT_EQ(Press(4, 2), 1);
  EXPECT_TRUE(NoSelection());
  EXPECT_EQ(board.m_nToGo, 4);
  EXPECT_EQ(board.m_nPairs, 1);
  EXPECT_EQ(board.m_nIdle, 0);
  EXPECT_EQ(board.m_tLastMatch, 5000);
  EXPECT_EQ(board.TopLayer(3, 2), -1);
  EXPECT_EQ(board.TopLayer(4, 2), -1);
  // Neighbours match without a path search, so the trace has just the two cells and the new count.
  EXPECT_THAT(Seams::trace.lines, ElementsAre("(3/2) ", "(4/2) ", "ToGo: 4 "));

  Seams::now = 5001;
  EXPECT_EQ(Press(8, 4), 1);
  EXPECT_EQ(Press(12, 4), 1);
  // The search logs each cell it enters, then the whole path is listed from the first stone to the
  // second. The three lines of the earlier match are gone by now.
  EXPECT_THAT(Seams::trace.lines,
              ElementsAre("PathOne", "Step1", "x:9 / y:4", "x:10 / y:4", "x:11 / y:4",
                          "x:12 / y:4", "(8/4) ", "(9/4) ", "(10/4) ", "(11/4) ", "(12/4) ",
                          "ToGo: 2 "));
  // The first match scored nothing; this one came 5001 - 5000 = 1 second later and earns two
  // points.
  EXPECT_EQ(board.m_nScore, 2);
  EXPECT_EQ(Sounds().back(), "./Sounds/cork1.wav");
}

TEST_F(Click, PointsFollowTheSecondsSinceThePreviousMatch) {
  struct Case {
    std::time_t last, now;
    int points;
    const char* sound;  // null: silent
  } cases[] = {
      {0, 1000, 0, nullptr},  // the first match ever
      {1000, 1002, 2, "./Sounds/cork1.wav"},
      {1000, 1003, 1, "./Sounds/cork.wav"},
      {1000, 1004, 1, "./Sounds/cork.wav"},
      {1000, 1005, 0, nullptr},
      {1000, 990, 2, "./Sounds/cork1.wav"},  // the clock went back
  };
  for (const auto& c : cases) {
    board.m_tLastMatch = c.last;
    board.m_nScore = 0;
    // Ten stones to go keep the match from being the last pair, whose clear cue would replace the
    // sound under test.
    board.m_nToGo = 10;
    Seams::sounds.clear();
    MatchAt(c.now);
    EXPECT_EQ(board.m_nScore, c.points) << c.now - c.last;
    EXPECT_EQ(board.m_tLastMatch, c.now);
    ASSERT_EQ(Seams::sounds.size(), c.sound ? 2u : 1u) << c.now - c.last;  // pick, then match
    if (c.sound) {
      EXPECT_EQ(Seams::sounds[1].file, c.sound);
    }
  }
}

TEST_F(Click, BestTrailsTheScoreByOneMatch) {
  board.m_nScore = 10;
  board.m_nBest = 10;
  board.m_nToGo = 10;
  board.m_tLastMatch = 999;
  MatchAt(1000);
  EXPECT_EQ(board.m_nScore, 12);
  // The best is brought up to the score before the new points are added: 10 against 10 changes
  // nothing, then the score becomes 12. The next match comes ten seconds later and earns no
  // points, yet it lifts the best to 12.
  EXPECT_EQ(board.m_nBest, 10);
  MatchAt(1010);
  EXPECT_EQ(board.m_nBest, 12);
  EXPECT_EQ(board.m_nScore, 12);
}

TEST_F(Click, AMatchHoldsTheScoreAtTheIntRange) {
  board.m_nScore = INT_MAX - 1;
  board.m_nToGo = 10;
  board.m_tLastMatch = 999;
  MatchAt(1000);
  // Two points on INT_MAX - 1 would overflow, so the sum stops at INT_MAX.
  EXPECT_EQ(board.m_nScore, INT_MAX);
  MatchAt(1001);
  EXPECT_EQ(board.m_nScore, INT_MAX);
  EXPECT_EQ(board.m_nBest, INT_MAX);
}

TEST_F(Click, TheLastPairPlaysTheClearCueAndStillScores) {
  board.m_nToGo = 2;
  board.m_tLastMatch = 999;
  MatchAt(1000);
  EXPECT_EQ(board.m_nToGo, 0);
  EXPECT_EQ(board.m_nScore, 2);
  ASSERT_EQ(Seams::sounds.size(), 2u);
  // The clear cue takes the place of the points sound, though one second since the last match
  // still earns two points.
  EXPECT_TRUE(IsClear(Seams::sounds[1].file)) << Seams::sounds[1].file;

  // An odd level's last pair leaves a stone to go that is not there: only the
  // clock ends it, so the pair is an ordinary match.
  Seams::sounds.clear();
  board.m_nToGo = 3;
  MatchAt(1001);
  EXPECT_EQ(board.m_nToGo, 1);
  ASSERT_EQ(Seams::sounds.size(), 2u);
  EXPECT_FALSE(IsClear(Seams::sounds[1].file)) << Seams::sounds[1].file;
  EXPECT_FALSE(IsPick(Seams::sounds[1].file)) << Seams::sounds[1].file;
}

TEST_F(Click, ASelectionKeptOverANewDealIsTriedFromItsCell) {
  board.m_nSelKind = 7;
  board.m_ptSel = board.m_ptMark = {2, 2};  // the cell is empty now
  board.SetCell(3, 2, 0, 7);
  board.m_nToGo = 8;
  EXPECT_EQ(Press(3, 2), 1);
  // The count drops by two although only one stone was there to remove, because the kind comes
  // from m_nSelKind and not from the remembered cell.
  EXPECT_EQ(board.m_nToGo, 6);
  EXPECT_EQ(board.TopLayer(3, 2), -1);
  EXPECT_TRUE(NoSelection());

  // A remembered cell that holds another stone loses it.
  board.m_nSelKind = 7;
  board.m_ptSel = board.m_ptMark = {5, 5};
  board.SetCell(5, 5, 1, 2);
  board.SetCell(5, 4, 0, 7);
  EXPECT_EQ(Press(5, 4), 1);
  EXPECT_EQ(board.TopLayer(5, 5), -1);
  EXPECT_EQ(board.m_nToGo, 4);
}

TEST_F(Click, EditPaintingStacksAndErases) {
  board.m_bEditMode = 1;
  board.m_nSelKind = 3;
  board.m_ptSel = board.m_ptMark = {9, 9};
  board.m_nToGo = 5;
  board.PushPath(1, 1);
  // The steps build on each other: every row presses the same cell once more and gives its layers
  // afterwards. Shift erases the top and wins over the wall key, as in the sixth step. A press
  // that finds the cell full or empty changes nothing but still returns 1. The stones painted are
  // 1 while m_nSelKind is 3, so painting does not take its kind from the selection.
  struct Step {
    int shift, wallKey;
    int lo, mid, hi;  // cell (4, 1) after the press
  } steps[] = {
      {0, 0, 1, 0, 0},     {0, 0, 1, 1, 0},   {0, 0, 1, 1, 1},   {0, 0, 1, 1, 1},  // full
      {1, 0, 1, 1, 0},     {1, 1, 1, 0, 0},   {0, 1, 1, 255, 0}, {0, 1, 1, 255, 255},
      {1, 0, 1, 255, 0},   {1, 0, 1, 0, 0},   {1, 0, 0, 0, 0},   {1, 0, 0, 0, 0},  // empty
      {0, 1, 255, 0, 0},
  };
  for (const auto& s : steps) {
    board.m_bShiftDown = s.shift;
    board.m_bWallKey = s.wallKey;
    EXPECT_EQ(Press(4, 1), 1);
    EXPECT_EQ(board.GetCell(4, 1, 0), unsigned(s.lo));
    EXPECT_EQ(board.GetCell(4, 1, 1), unsigned(s.mid));
    EXPECT_EQ(board.GetCell(4, 1, 2), unsigned(s.hi));
  }
  // Edit mode also refuses a press off the board. The selection, count and path set up before the
  // loop must have come through all the painting untouched.
  EXPECT_EQ(board.ClickCell(10, 10), 0);
  EXPECT_EQ(board.m_nSelKind, 3);
  EXPECT_EQ(board.m_ptSel.x, 9);
  EXPECT_EQ(board.m_nToGo, 5);
  EXPECT_EQ(board.m_nPathLen, 1);
  EXPECT_TRUE(Seams::sounds.empty());
  EXPECT_TRUE(Seams::trace.lines.empty());
}

TEST_F(Click, ErasingTakesTheTopEvenOverAGap) {
  board.m_bEditMode = 1;
  board.m_bShiftDown = 1;
  board.SetCell(6, 0, 0, 1);
  board.SetCell(6, 0, 2, 255);
  EXPECT_EQ(Press(6, 0), 1);
  // Going by the number of filled layers, two, would point at the empty Mid and miss the wall on
  // Hi.
  EXPECT_EQ(board.TopLayer(6, 0), 0);
  board.m_bShiftDown = 0;
  EXPECT_EQ(Press(6, 0), 1);  // adds on Mid, above the top
  EXPECT_EQ(board.GetCell(6, 0, 1), 1u);
}
