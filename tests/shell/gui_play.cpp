// A game played by clicks, checked where it crosses layers: presses to the
// pixels of the board and the counters, the cues through the sound seam, the
// clock, the "Game Over" dialog, the high-score window and the score file. The
// rules' own cases (points, selection, lines, level counters) are in tests/rules/.
#include <algorithm>
#include <climits>

#include "gui_fixture.h"
#include "platform/ui/ui_internal.h"

namespace gui {
namespace {

// Level 1: on each layer the stones come as pairs. Lo: a pair side by side;
// Mid: a pair behind two walls, joined over the row above; Hi: two pairs of
// random kinds in a square, any two of which can be joined.
const Grid kLo1 = {"................", "................", "...oo..........."};
const Grid kMid1 = {"................", "................", "........o##o...."};
const Grid kHi1 = {".............oo.", "................", "................", "................",
                   ".............oo."};
// Level 2: four stones, each walled in, so that no two can ever be joined.
const Grid kPockets = {".#...#...#...#..", "#o#.#o#.#o#.#o#.", ".#...#...#...#.."};

class PlayTest : public GuiTest {};

TEST_F(PlayTest, WholeGameByClicks) {
  WriteFile("Default/1.lvl", LevelText(30, kLo1, kMid1, kHi1));
  WriteFile("Default/2.lvl", LevelText(40, kPockets));
  WriteBackground("Back1.bmp");
  m_typedName = "Ada";
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  CHighScoreDlg& hs = *dlg.m_pHighScoreDlg;

  Press(CPoint{20, 8});  // the top-left hot spot
  ASSERT_EQ(dlg.m_bPlaying, 1);
  EXPECT_EQ(dlg.m_bAttract, 0);
  Pump();
  EXPECT_EQ(ShownNumber(geo::kTimeCounter), 30) << "the counters replace the strip";
  EXPECT_EQ(ShownNumber(geo::kScoreCounter), 0);
  EXPECT_EQ(ShownNumber(geo::kLevelCounter), 0);

  const std::vector<CPoint> hi1 = CellsOfKind(2, 1), hi2 = CellsOfKind(2, 2);
  ASSERT_EQ(hi1.size(), 2u);
  ASSERT_EQ(hi2.size(), 2u);

  // Each match: the two stones, the clock at the second press, the points and the cue.
  struct Match {
    CPoint first, second;
    std::time_t now;
    int points;
    std::vector<std::string> cues;  // the second press's
  } matches[] = {
      {{3, 2}, {4, 2}, 1000, 0, {}},  // the first match of the run counts from 0
      {hi1[0], hi1[1], 1002, 2, {"./Sounds/cork1.wav"}},
      {hi2[0], hi2[1], 1006, 1, {"./Sounds/cork.wav"}},
  };
  int score = 0;
  for (const Match& m : matches) {
    EXPECT_EQ(ShownStone(m.first), kSheetGrey);
    EXPECT_EQ(ShownStone(m.second), kSheetGrey);
    g_now = m.now;
    g_sounds.clear();
    PressCell(m.first.x, m.first.y);
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_TRUE(g_sounds[0].file == "./Sounds/blub1.wav" || g_sounds[0].file == "./Sounds/blub2.wav");
    g_sounds.clear();
    PressCell(m.second.x, m.second.y);
    EXPECT_EQ(SoundFiles(), m.cues) << m.now;
    score += m.points;
    EXPECT_EQ(b.m_nScore, score) << m.now;
    Pump();
    EXPECT_EQ(ShownNumber(geo::kScoreCounter), score) << m.now;
    EXPECT_EQ(ShownStone(m.first), kNoStone) << "the matched stones leave the picture";
    EXPECT_EQ(ShownStone(m.second), kNoStone);
  }

  // Three ticks of play: the clock counts, the running score enters the table
  // and the high-score window comes up beside the main window.
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(b.m_nTime, 27);
  EXPECT_EQ(ShownNumber(geo::kTimeCounter), 27);
  EXPECT_EQ(ShownNumber(geo::kScoreCounter), 3);
  EXPECT_TRUE(hs.IsWindowVisible());
  EXPECT_EQ(hs.m_bShown, 1);
  ASSERT_EQ(hs.m_list.GetItemCount(), 1);
  EXPECT_EQ(hs.m_list.GetItemText(0, 1), "3");
  EXPECT_EQ(hs.m_list.GetItemText(0, 2), "Current Game");
  EXPECT_EQ(hs.m_list.GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);

  // The last pair of the level, behind the walls, over the row above.
  g_now = 1011;
  PressCell(8, 2);
  g_sounds.clear();
  PressCell(11, 2);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_TRUE(g_sounds[0].file == "./Sounds/woohh.wav" || g_sounds[0].file == "./Sounds/bayernpunk.wav")
      << g_sounds[0];
  ASSERT_GT(b.m_nPathLen, 0) << "the line stays up until the path timer";
  EXPECT_TRUE(dlg.KillTimer(kPathTimer)) << "the path timer runs after the press";
  dlg.OnTimer(kPathTimer);
  EXPECT_EQ(b.m_nPathLen, 0) << "the path timer takes the line off";

  // Level cleared: the seconds left go to the score, level 2 comes with its own time.
  EXPECT_EQ(b.m_nScore, 3 + 27);
  EXPECT_EQ(b.m_nLevelCount, 1);
  EXPECT_EQ(b.m_nLevel, 2);
  Pump();
  EXPECT_EQ(ShownNumber(geo::kScoreCounter), 30) << "the score shown includes the bonus";
  EXPECT_EQ(ShownNumber(geo::kTimeCounter), 40);
  EXPECT_EQ(ShownNumber(geo::kLevelCounter), 1);

  // A stone of another kind moves the selection; a walled-in partner jeers,
  // and both stay in the picture.
  const std::vector<CPoint> k1 = CellsOfKind(0, 1), k2 = CellsOfKind(0, 2);
  ASSERT_EQ(k1.size(), 2u);
  ASSERT_EQ(k2.size(), 2u);
  PressCell(k1[0].x, k1[0].y);
  g_sounds.clear();
  PressCell(k2[0].x, k2[0].y);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_NE(g_sounds[0].file.find("/blub"), std::string::npos) << g_sounds[0];
  g_sounds.clear();
  PressCell(k2[1].x, k2[1].y);
  EXPECT_EQ(g_sounds, (std::vector<SoundCall>{{"./Sounds/harhar.wav", 0x20013}}));
  Pump();
  EXPECT_EQ(ShownStone(k2[0]), kSheetGrey);
  EXPECT_EQ(ShownStone(k2[1]), kSheetGrey);
  EXPECT_EQ(ShownNumber(geo::kScoreCounter), 30);

  // The clock runs out: the gong at 20, 15, 10, 5 and 0. No pair of these
  // walled stones can be joined, so the idle cue keeps quiet.
  g_sounds.clear();
  for (int i = 0; i < 40; ++i) Tick();
  EXPECT_EQ(SoundFiles(), (std::vector<std::string>{"./Sounds/gong.wav",
                                                    "./Sounds/gong.wav", "./Sounds/gong.wav",
                                                    "./Sounds/gong.wav", "./Sounds/gong.wav"}));
  EXPECT_EQ(b.m_nTime, 0);
  EXPECT_EQ(ShownNumber(geo::kTimeCounter), 0);
  EXPECT_EQ(dlg.m_bPlaying, 1) << "the tick that reaches 0 does not end the game";
  EXPECT_TRUE(m_gameOvers.empty());

  Tick();
  ASSERT_EQ(m_gameOvers.size(), 1u);
  EXPECT_EQ(m_gameOvers[0].time, "70") << "both levels' time allowances";
  EXPECT_EQ(m_gameOvers[0].pairs, "4");
  EXPECT_EQ(m_gameOvers[0].score, "30");
  EXPECT_TRUE(m_gameOvers[0].nameEnabled);
  EXPECT_EQ(dlg.m_bPlaying, 0);
  EXPECT_EQ(dlg.m_bAttract, 1);

  EXPECT_EQ(ReadFile("Default/score.dat"), "Ada\n30\n");
  ASSERT_EQ(hs.m_list.GetItemCount(), 1);
  EXPECT_EQ(hs.m_list.GetItemText(0, 1), "30");
  EXPECT_EQ(hs.m_list.GetItemText(0, 2), "Ada");
  EXPECT_EQ(hs.m_list.GetItemState(0, LVIS_SELECTED), 0u) << "the next game's entry is not listed yet";

  // The last board stays; the strip comes back at the next tick.
  Scribble();
  Tick();
  EXPECT_EQ(ShownStrip(), 0);
  for (CPoint p : k1) EXPECT_EQ(ShownStone(p), kSheetGrey);
  EXPECT_EQ(m_gameOvers.size(), 1u);
}

TEST_F(PlayTest, ScoreThatDoesNotQualifyWritesNothing) {
  std::string table;
  for (int i = 1; i <= 15; ++i) table += "P" + std::to_string(i) + "\n" + std::to_string(1600 - 100 * i) + "\n";
  WriteFile("Default/score.dat", table);
  WriteFile("Default/1.lvl", LevelText(1, kPockets));
  m_typedName = "Bob";
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  EXPECT_EQ(dlg.m_board.m_nBest, 1500) << "the table's best score";
  dlg.m_board.m_nScore = 150;  // between slot 15 (100) and slot 14 (200)
  Tick();
  EXPECT_FALSE(dlg.m_pHighScoreDlg->IsWindowVisible());
  Tick();
  ASSERT_EQ(m_gameOvers.size(), 1u);
  EXPECT_FALSE(m_gameOvers[0].nameEnabled);
  EXPECT_EQ(m_gameOvers[0].score, "150");
  EXPECT_EQ(ReadFile("Default/score.dat"), table);
  ASSERT_NE(dlg.m_pHighScoreDlg->GetSafeWidget(), nullptr);  // never shown: built now, from the table
  EXPECT_EQ(dlg.m_pHighScoreDlg->m_list.GetItemCount(), 15);
  EXPECT_EQ(dlg.m_pHighScoreDlg->m_list.GetItemText(14, 2), "P15");
}

// A table read out of order sets its bar at the lowest score its load saw in
// slots 1 to 14; the high-score window, built while the game runs, keeps it.
TEST_F(PlayTest, TheBarOfATableReadOutOfOrderHoldsOnceTheWindowIsBuilt) {
  std::string table;
  const int scores[] = {1500, 1400, 5, 1300, 1200, 1100, 1000, 900, 800, 700, 600, 500, 400, 300, 200};
  for (int i = 0; i < 15; ++i) table += "P" + std::to_string(i + 1) + "\n" + std::to_string(scores[i]) + "\n";
  WriteFile("Default/score.dat", table);
  WriteFile("Default/1.lvl", LevelText(60, kPockets));
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  Pump();  // the idle time after the start readies the window
  CHighScoreDlg& hs = *dlg.m_pHighScoreDlg;
  ASSERT_EQ(hs.m_list.GetItemCount(), 15) << "built";
  dlg.m_board.m_nScore = 50;
  Tick();
  EXPECT_TRUE(hs.IsWindowVisible()) << "50 reaches the bar of 5";
  ASSERT_EQ(hs.m_list.GetItemCount(), 15);
  EXPECT_EQ(hs.m_list.GetItemText(14, 2), "Current Game");
  EXPECT_EQ(hs.m_list.GetItemText(14, 1), "50");
}

TEST_F(PlayTest, ClockCues) {
  // A pair that can be joined: on a dead board the idle cue keeps quiet.
  WriteFile("Default/1.lvl", LevelText(60, {"oo"}));
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  struct Case {
    int time, idle;
    std::vector<std::string> cues;
  } cases[] = {
      {21, 15, {"./Sounds/gong.wav"}},  // 20 left, idle 16: the gong only
      {22, 15, {"./Sounds/hey.wav"}},   // 21 left, idle 16
      {30, 23, {"./Sounds/hey.wav"}},   // every 8 seconds after that
      {30, 19, {}},
      {30, 7, {}},                      // idle 8 is too soon
      {16, 0, {"./Sounds/gong.wav"}},
      {12, 0, {}},
  };
  for (const Case& c : cases) {
    dlg.m_board.m_nTime = c.time;
    dlg.m_board.m_nIdle = c.idle;
    g_sounds.clear();
    Tick();
    EXPECT_EQ(SoundFiles(), c.cues) << c.time << "/" << c.idle;
    EXPECT_EQ(dlg.m_board.m_nTime, c.time - 1);
    EXPECT_EQ(dlg.m_board.m_nIdle, c.idle + 1);
  }
  EXPECT_TRUE(m_gameOvers.empty());
}

TEST_F(PlayTest, EditModeStopsTheClock) {
  WriteFile("Default/1.lvl", LevelText(60, kPockets));
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  dlg.m_board.m_bEditMode = 1;
  dlg.m_board.m_nTime = 21;
  dlg.m_board.m_nIdle = 15;
  Scribble();
  g_sounds.clear();
  Tick();
  EXPECT_EQ(dlg.m_board.m_nTime, 21);
  EXPECT_EQ(dlg.m_board.m_nIdle, 15);
  EXPECT_TRUE(g_sounds.empty());
  dlg.InvalidateRect(nullptr, TRUE);
  Pump();
  EXPECT_EQ(ShownStrip(), -1) << "the editor's own strip, not the start prompt";
  EXPECT_EQ(Shown(1, geo::kStripY + 1), 0x121820u);
  dlg.m_board.m_nTime = 0;
  Tick();
  EXPECT_TRUE(m_gameOvers.empty());
}

TEST_F(PlayTest, LastLevelClearedEndsTheGameAtTheNextTick) {
  WriteFile("Default/1.lvl", LevelText(50, {"oo"}));
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  PressCell(0, 0);
  PressCell(1, 0);
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  EXPECT_EQ(dlg.m_board.m_nScore, 50);
  EXPECT_EQ(dlg.m_board.m_nTime, 0);
  EXPECT_EQ(dlg.m_board.m_nLevelCount, 1);
  EXPECT_EQ(dlg.m_board.m_nLevel, 1);
  Tick();
  ASSERT_EQ(m_gameOvers.size(), 1u);
  EXPECT_EQ(m_gameOvers[0].time, "50");
  EXPECT_EQ(m_gameOvers[0].pairs, "1");
  EXPECT_EQ(m_gameOvers[0].score, "50");
  EXPECT_EQ(ReadFile("Default/score.dat"), "\n50\n") << "a qualifying score is kept even without a name";

  // A long name is kept to what an entry holds.
  m_typedName = "Alexandrina Victoria Hanover";
  dlg.OnStartNewGame();
  dlg.m_board.m_nScore = 60;
  dlg.m_board.m_nTime = 0;
  Tick();
  ASSERT_EQ(m_gameOvers.size(), 2u);
  EXPECT_EQ(ReadFile("Default/score.dat"), "Alexandrina Victori\n60\n\n50\n");
}

// A level file's time at either end of the int range, cleared twice: the level
// bonus, the matches and the match time stay at that end, on screen and on disk.
TEST_F(PlayTest, LevelTimesAtTheIntLimitsKeepTheScoreInRange) {
  for (const int time : {INT_MAX, INT_MIN}) {
    SCOPED_TRACE(time);
    for (const char* name : {"Default/1.lvl", "Default/2.lvl"})
      WriteFile(name, LevelText(time, {"oo"}));
    fs::remove("Default/score.dat");
    m_gameOvers.clear();
    m_typedName = "Max";
    CProbeMainDlg& dlg = Start();
    dlg.OnStartNewGame();
    for (int level = 1; level <= 2; ++level) {
      if (level > 1) PressCell(0, 0);  // ends the level-cleared moment
      PressCell(0, 0);
      PressCell(1, 0);
      EXPECT_EQ(dlg.m_board.m_nLevelCount, level);
    }
    Tick();
    ASSERT_EQ(m_gameOvers.size(), 1u);
    const std::string text = std::to_string(time);
    EXPECT_EQ(m_gameOvers[0].score, text);
    EXPECT_EQ(m_gameOvers[0].time, text);
    EXPECT_EQ(ReadFile("Default/score.dat"), "Max\n" + text + "\n");
  }
}

TEST_F(PlayTest, NewGameDuringAGameEndsTheOldOneFirst) {
  WriteFile("Default/1.lvl", LevelText(50, kPockets));
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  dlg.m_board.m_nScore = 12;
  dlg.m_board.m_nTime = 20;
  dlg.OnCommand(ID_START_NEW_GAME);
  ASSERT_EQ(m_gameOvers.size(), 1u);
  EXPECT_EQ(m_gameOvers[0].score, "12");
  EXPECT_EQ(dlg.m_bPlaying, 1);
  EXPECT_EQ(dlg.m_bAttract, 0);
  EXPECT_EQ(dlg.m_board.m_nScore, 0);
  EXPECT_EQ(dlg.m_board.m_nTime, 50);
  EXPECT_EQ(dlg.m_board.m_nBest, 12) << "the old game is in the table now";
}

// The running score brings the high scores up each time it changes in the
// table, also after the player closed them; a tick with the same score leaves
// them closed. The first game's score of 0 is refused, as the last one entered
// starts at 0; after a game over the next game's 0 is taken at once.
TEST_F(PlayTest, AChangedRunningScoreShowsTheHighScoresAgain) {
  WriteFile("Default/1.lvl", LevelText(50, kPockets));
  CProbeMainDlg& dlg = Start();
  CHighScoreDlg& hs = *dlg.m_pHighScoreDlg;
  dlg.OnStartNewGame();
  Tick();
  EXPECT_FALSE(hs.IsWindowVisible()) << "a first score of 0";
  EXPECT_EQ(hs.m_list.GetItemCount(), 0);
  struct Step {
    int score;
    bool shown;
  } steps[] = {{5, true}, {5, false}, {7, true}, {7, false}};
  for (const Step& s : steps) {
    hs.OnSysCommand(SC_CLOSE, 0);
    dlg.m_board.m_nScore = s.score;
    Tick();
    EXPECT_EQ(hs.IsWindowVisible(), s.shown) << s.score;
    EXPECT_EQ(hs.m_bShown, s.shown ? 1 : 0) << s.score;
  }
  dlg.GameOver();
  hs.OnSysCommand(SC_CLOSE, 0);
  dlg.OnStartNewGame();
  Tick();
  EXPECT_TRUE(hs.IsWindowVisible()) << "the next game's 0";
  ASSERT_EQ(hs.m_list.GetItemCount(), 2);
  EXPECT_EQ(hs.m_list.GetItemText(1, 1), "0");
  EXPECT_EQ(hs.m_list.GetItemText(1, 2), "Current Game");
}

// A selection of the old board never carries over to a new deal: not through
// "Start New Game" during a game, nor after the clock ran out.
TEST_F(PlayTest, ANewDealStartsWithoutSelection) {
  WriteFile("Default/1.lvl", LevelText(2, {"oooo", "", "oooo"}));
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  for (const char* how : {"new game during a game", "new game after the clock ran out"}) {
    dlg.OnStartNewGame();
    PressCell(3, 0);
    ASSERT_EQ(b.m_ptMark.x, 3) << how;
    if (std::string(how).find("clock") != std::string::npos) {
      while (dlg.m_bPlaying) Tick();
      dlg.OnStartNewGame();
    } else {
      dlg.OnCommand(ID_START_NEW_GAME);
    }
    EXPECT_EQ(b.m_nSelKind, -1) << how;
    EXPECT_EQ(b.m_ptSel.x, -1) << how;
    EXPECT_EQ(b.m_ptMark.x, -1) << how << ": no marker on the new board";
    // Any stone is now a first pick: selected, nothing removed.
    const int kind = int(b.GetCell(0, 2, 0));
    PressCell(0, 2);
    EXPECT_EQ(b.m_nSelKind, kind) << how;
    EXPECT_EQ(b.m_nToGo, 8) << how;
    EXPECT_EQ(b.TopLayer(0, 2), 0) << how;
  }
}

// The path timer's tick that was already queued when a second match restarted
// the timer must not take the new line off at once.
TEST_F(PlayTest, StalePathTickLeavesTheNewPath) {
  // One pair per layer, so each pair is of one kind, with free cells between.
  WriteFile("Default/1.lvl", LevelText(50, {"o..o"}, {"", "", "o..o"}, {"", "", "", "", "o..o"}));
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  dlg.OnStartNewGame();
  PressCell(0, 0);
  PressCell(3, 0);
  ASSERT_GT(b.m_nPathLen, 0);
  dlg.GetImpl()->FireTimer(kPathTimer);  // went off; the tick waits in the queue
  PressCell(0, 2);
  PressCell(3, 2);
  ASSERT_GT(b.m_nPathLen, 0);
  Pump();
  EXPECT_GT(b.m_nPathLen, 0) << "the new line stays for its half second";
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.m_nPathLen == 0; }, 5000)) << "then it goes";
}

// Presses the board does not take drag the borderless window.
TEST_F(PlayTest, UntakenPressesMoveTheWindow) {
  WriteFile("Default/1.lvl", LevelText(50, kLo1, kMid1));
  CProbeMainDlg& dlg = Start();
  struct Case {
    const char* what;
    CPoint at;
    int moves;
  };
  const Case attract[] = {{"below the top strip", {20, 9}, 1},
                          {"over a stone", CellPoint(3, 2), 1},
                          {"bottom right", {639, 399}, 1}};
  for (const Case& c : attract) {
    const int before = dlg.GetWindowMoveRequests();
    Press(c.at);
    EXPECT_EQ(dlg.GetWindowMoveRequests() - before, c.moves) << c.what;
    EXPECT_EQ(dlg.m_bPlaying, 0) << c.what;
  }

  dlg.OnStartNewGame();
  const Case play[] = {{"select a stone", CellPoint(3, 2), 0},
                       {"the selected stone", CellPoint(3, 2), 1},
                       {"left of the grid", {63, 100}, 1},
                       {"below the grid", {100, 310}, 1},
                       {"an empty cell", CellPoint(0, 5), 1},
                       {"a wall", CellPoint(9, 2), 1},
                       {"the top strip", {20, 8}, 1},
                       {"another stone", CellPoint(8, 2), 0}};
  for (const Case& c : play) {
    const int before = dlg.GetWindowMoveRequests();
    Press(c.at);
    EXPECT_EQ(dlg.GetWindowMoveRequests() - before, c.moves) << c.what;
  }
  EXPECT_TRUE(m_gameOvers.empty()) << "the hot spot does nothing during a game";
}

}  // namespace
}  // namespace gui
