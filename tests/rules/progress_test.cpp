/*
 * These tests step a CBoard through small level files in a scratch folder and check what each step
 * changes: level number, stones, clock, time totals and selection. A typical test starts a game,
 * plants known counter values with Preset, takes one step, then checks that the counters survived
 * and, after a deal, that the selection is gone. Two time totals run through them: m_nTimeGiven is
 * the current level's allowance, and m_nTimeUsed collects the allowances of the levels left behind
 * by going forward.
 */
#include <climits>

#include "fakes.h"
#include "rules/geometry.h"

using ::testing::ElementsAre;

namespace {

struct Progress : ::testing::Test {
  Seams seams;
  ScratchDir dir;
  CBoard board;
  // Nothing is loaded here, so a test begins at level 0 with no stones until it takes a step. The
  // three levels differ in both time and slot count, so either value tells which one is on the
  // board.
  void SetUp() override {
    board.SetLevelDir(dir.Dir().c_str());
    dir.Write("1.lvl", SlotsLevel(120, 40));
    dir.Write("2.lvl", SlotsLevel(90, 12));
    dir.Write("3.lvl", SlotsLevel(60, 8));
  }
  // Counts occupied cells on all three layers, as a check on m_nToGo that does not rely on it. A
  // wall (255) would count too, so this equals the stones to go only on levels without walls.
  int Stones() const {
    int n = 0;
    for (int m = 0; m < 3; ++m)
      for (int i = 0; i < 96; ++i) n += board.m_pLayer[m][i] != 0;
    return n;
  }
  // Counters a level change must leave alone.
  void Preset() {
    // The counters all differ, so a value copied into the wrong one shows up.
    board.m_nScore = 77;
    board.m_nBest = 88;
    board.m_nLevelCount = 3;
    board.m_nPairs = 11;
    board.m_tLastMatch = 555;
    board.m_nSelKind = 6;
    board.m_ptSel = board.m_ptMark = {2, 3};
    // ExpectPresetKept wants a path length of 1, so the path must be empty when Preset runs.
    board.PushPath(4, 4);
  }
  void ExpectPresetKept() {
    EXPECT_EQ(board.m_nScore, 77);
    EXPECT_EQ(board.m_nBest, 88);
    EXPECT_EQ(board.m_nLevelCount, 3);
    EXPECT_EQ(board.m_nPairs, 11);
    EXPECT_EQ(board.m_tLastMatch, 555);
    EXPECT_EQ(board.m_nPathLen, 1);
  }
  // A new deal never keeps a selection: it would name an unrelated stone.
  void ExpectNoSelection() {
    EXPECT_EQ(board.m_nSelKind, -1);
    EXPECT_EQ(board.m_ptSel.x, -1);
    EXPECT_EQ(board.m_ptSel.y, -1);
    EXPECT_EQ(board.m_ptMark.x, -1);
    EXPECT_EQ(board.m_ptMark.y, -1);
  }
};

}  // namespace

TEST_F(Progress, NewGameStartsLevelOneWithItsFullTime) {
  Preset();
  board.m_nTimeUsed = 400;
  board.m_nIdle = 12;
  // Starting from level 2 shows that NewGame goes back to the first file instead of stepping on to
  // 3.
  board.m_nLevel = 2;
  board.NewGame();
  EXPECT_EQ(board.m_nLevel, 1);
  EXPECT_EQ(board.m_nToGo, 40);
  EXPECT_EQ(Stones(), 40);
  EXPECT_EQ(board.m_nTime, 120);
  EXPECT_EQ(board.m_nTimeGiven, 120);
  EXPECT_EQ(board.m_nTimeUsed, 0);
  EXPECT_EQ(board.m_nIdle, 0);
  ExpectPresetKept();
  ExpectNoSelection();
  EXPECT_TRUE(Seams::messages.empty());
}

TEST_F(Progress, NextLevelAddsTheGivenTimeToTheUsedTime) {
  board.NewGame();
  Preset();
  board.m_nTime = 30;
  board.m_nIdle = 4;
  EXPECT_EQ(board.NextLevel(), 0);
  EXPECT_EQ(board.m_nLevel, 2);
  EXPECT_EQ(board.m_nToGo, 12);
  // The whole allowance of level 1 is added, not the 90 seconds played: 120 although 30 were left
  // on the clock.
  EXPECT_EQ(board.m_nTimeUsed, 120);
  EXPECT_EQ(board.m_nTimeGiven, 90);
  EXPECT_EQ(board.m_nTime, 90);
  EXPECT_EQ(board.m_nIdle, 0);
  ExpectPresetKept();
  ExpectNoSelection();
}

TEST_F(Progress, NextLevelAtTheLastLevelOnlyShowsTheMessage) {
  board.NewGame();
  board.NextLevel();
  board.NextLevel();
  ASSERT_EQ(board.m_nLevel, 3);
  Preset();
  board.m_nTime = 17;
  board.m_nIdle = 5;
  unsigned char before[96];
  std::copy(board.m_pLayer[0], board.m_pLayer[0] + 96, before);
  // The result is 0 here as well as after a real step, so only the message and the unchanged level
  // tell the two apart.
  EXPECT_EQ(board.NextLevel(), 0);
  EXPECT_THAT(Seams::messages, ElementsAre("There Is No Next Level."));
  EXPECT_EQ(board.m_nLevel, 3);
  EXPECT_TRUE(std::equal(before, before + 96, board.m_pLayer[0]));
  EXPECT_EQ(board.m_nToGo, 8);
  EXPECT_EQ(board.m_nTime, 17);
  // 120 + 90 from the two levels left behind; the 60 of level 3 is not added, since no step was
  // made.
  EXPECT_EQ(board.m_nTimeUsed, 210);
  EXPECT_EQ(board.m_nTimeGiven, 60);
  EXPECT_EQ(board.m_nIdle, 5);
  EXPECT_EQ(board.m_nLevelTime, 60);
  ExpectPresetKept();
  EXPECT_EQ(board.m_nSelKind, 6) << "no deal, so the selection stays";
  EXPECT_EQ(board.m_ptSel.y, 3);
}

TEST_F(Progress, PrevLevelGivesTheTimeButKeepsTheAllowance) {
  board.NewGame();
  board.NextLevel();
  board.NextLevel();
  board.m_nIdle = 7;
  board.m_nTime = 20;
  Preset();
  EXPECT_EQ(board.PrevLevel(), 0);
  ExpectNoSelection();
  EXPECT_EQ(board.m_nLevel, 2);
  EXPECT_EQ(board.m_nToGo, 12);
  EXPECT_EQ(board.m_nTime, 90);
  // Going back sets only the clock, to level 2's 90. The allowance stays at level 3's 60, and the
  // idle count is kept, where NextLevel would zero it.
  EXPECT_EQ(board.m_nTimeGiven, 60);
  EXPECT_EQ(board.m_nTimeUsed, 210);
  EXPECT_EQ(board.m_nIdle, 7);
  EXPECT_TRUE(Seams::messages.empty());

  board.PrevLevel();
  EXPECT_EQ(board.m_nLevel, 1);
  board.m_nTime = 3;
  EXPECT_EQ(board.PrevLevel(), 0);  // there is no 0.lvl
  EXPECT_THAT(Seams::messages, ElementsAre("There Is No Previous Level."));
  EXPECT_EQ(board.m_nLevel, 1);
  EXPECT_EQ(board.m_nTime, 3);
}

TEST_F(Progress, DealCurrentLevelDealsWhatWasLoaded) {
  dir.Write("20.lvl", SlotsLevel(45, 6));
  board.m_nTime = 9;
  board.LoadLevelFile(dir.File("20.lvl").c_str());
  Preset();
  board.DealCurrentLevel();
  ExpectNoSelection();
  EXPECT_EQ(board.m_nLevel, 20);
  EXPECT_EQ(board.m_nToGo, 6);
  EXPECT_EQ(Stones(), 6);
  // Dealing leaves the clock alone: it still shows 9, not the 45 that the loaded file gives.
  EXPECT_EQ(board.m_nTime, 9);
}

TEST_F(Progress, AMissingFirstLevelAtStartUpLeavesTheBoardEmpty) {
  std::filesystem::remove(dir.path / "1.lvl");
  board.NextLevel();
  EXPECT_THAT(Seams::messages, ElementsAre("There Is No Next Level."));
  EXPECT_EQ(board.m_nLevel, 0);
  EXPECT_EQ(Stones(), 0);
  EXPECT_EQ(board.m_nToGo, 0);

  g_pfnMessageBox = nullptr;  // no message box installed: nothing shown
  board.PrevLevel();
  EXPECT_EQ(Seams::messages.size(), 1u);
}

TEST_F(Progress, AMissingFirstLevelAtNewGameDealsTheUsedRecordSilently) {
  board.NewGame();
  board.NextLevel();  // level 2, 12 slots, all dealt
  std::filesystem::remove(dir.path / "1.lvl");
  board.NewGame();
  EXPECT_TRUE(Seams::messages.empty());
  // The number falls back to 0 because 1.lvl is missing. The record still holds level 2, whose 12
  // slots were used up by the earlier deal, so no stones come out, yet its 90 seconds are still
  // handed over.
  EXPECT_EQ(board.m_nLevel, 0);
  EXPECT_EQ(board.m_nToGo, 0);
  EXPECT_EQ(Stones(), 0);
  EXPECT_EQ(board.m_nTime, 90);
  EXPECT_EQ(board.m_nTimeGiven, 90);
}

TEST_F(Progress, CompletingALevelAddsTheSecondsLeftAndGoesOn) {
  board.NewGame();
  board.m_nScore = 7;
  board.m_nTime = 30;
  board.m_nLevelCount = 0;
  board.CompleteLevel();
  EXPECT_EQ(board.m_nScore, 37);
  EXPECT_EQ(board.m_nLevelCount, 1);
  EXPECT_EQ(board.m_nLevel, 2);
  EXPECT_EQ(board.m_nTime, 90);
  // CompleteLevel adds the 30 seconds left to the score before stepping on, as the step resets the
  // clock to 90. Match time then covers level 1's allowance plus level 2's.
  EXPECT_EQ(board.MatchTime(), 120 + 90);
}

TEST_F(Progress, TheClockCountsDownToZeroThenReportsTheEnd) {
  board.m_nTime = 2;
  board.m_nIdle = 0;
  EXPECT_EQ(board.TickClock(), 1);
  EXPECT_EQ(board.TickClock(), 1);
  EXPECT_EQ(board.m_nTime, 0);
  EXPECT_EQ(board.m_nIdle, 2);
  // The tick that reaches zero still returns 1; the end is reported by the tick after it, which
  // changes neither the clock nor the idle count.
  EXPECT_EQ(board.TickClock(), 0);
  EXPECT_EQ(board.m_nTime, 0);
  EXPECT_EQ(board.m_nIdle, 2);
  // A negative clock counts as run out; counting down from INT_MIN would overflow.
  board.m_nTime = INT_MIN;  // a level time the file may give
  EXPECT_EQ(board.TickClock(), 0);
  EXPECT_EQ(board.m_nTime, INT_MIN);
}

// Level times at the ends of the int range, cleared twice: the level bonus, the
// matches after it and the game's match time all stay at the range's end.
TEST_F(Progress, LevelTimesAtTheIntLimitsHoldScoreAndMatchTimeInRange) {
  for (const int time : {INT_MAX, INT_MIN}) {
    SCOPED_TRACE(time);
    // Three files are needed so that the second completion still finds a next level and adds its
    // time.
    for (const char* name : {"1.lvl", "2.lvl", "3.lvl"}) dir.Write(name, SlotsLevel(time, 2));
    board.NewGame();
    board.m_nScore = 0;
    board.m_tLastMatch = Seams::now;  // every match scores 2
    // The pair sits in cells (0, 0) and (1, 0).
    auto match = [&] {
      // A failed ASSERT in a lambda leaves only the lambda, so the loop checks m_nToGo again after
      // the match.
      ASSERT_EQ(board.ClickCell(geo::CellX(0) + 1, geo::CellY(0) + 1), 1);
      ASSERT_EQ(board.ClickCell(geo::CellX(1) + 1, geo::CellY(0) + 1), 1);
    };
    for (int level = 1; level <= 2; ++level) {
      ASSERT_EQ(board.m_nToGo, 2);
      match();
      ASSERT_EQ(board.m_nToGo, 0);
      board.CompleteLevel();
    }
    // With INT_MIN the score goes 0, 2, INT_MIN + 2, INT_MIN + 4, and the second bonus is then
    // held at INT_MIN. With INT_MAX the first bonus already reaches the limit.
    EXPECT_EQ(board.m_nScore, time);
    EXPECT_EQ(board.m_nTimeUsed, time);
    EXPECT_EQ(board.MatchTime(), time);
    // Matches on level 3 keep the score at the end of the range it reached.
    match();
    // At the top the 2 points are held back, while at the bottom there is room for them.
    EXPECT_EQ(board.m_nScore, time == INT_MAX ? INT_MAX : INT_MIN + 2);
  }
}
