// The player's commands beside the game: the quit that asks, pause, the
// dead-board notice and reshuffle, undo, the level-cleared moment, hint, help
// and the sound switch, driven through the window's handlers.
#include "gui_fixture.h"
#include "render/overlay.h"
#include "shell/comforts.h"

namespace gui {
namespace {

// Stones in walled pockets: nothing can ever be joined.
const Grid kPockets = {".#...#...#...#..", "#o#.#o#.#o#.#o#.", ".#...#...#...#.."};
// Four stones in a sealed corridor: dead when dealt crossed (a b a b), not when paired.
const Grid kCorridor = {"######", "#oooo#", "######"};

constexpr std::uint32_t Raw(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class ComfortsTest : public GuiTest {
 protected:
  CProbeMainDlg& Play(const std::string& level1) {
    WriteFile("Default/1.lvl", level1);
    WriteBackground("Back1.bmp");
    CProbeMainDlg& dlg = Start();
    dlg.OnStartNewGame();
    Pump();
    return dlg;
  }
  void Key(UINT vk) {
    m_dlg->OnKeyDown(vk, 1, 0);
    m_dlg->OnKeyUp(vk, 1, 0);
  }
  bool Covered() { return Shown(overlay::kCover.left + 1, overlay::kCover.top + 1) == Raw(overlay::kTextColour); }
  bool NoticeShown() { return Shown(overlay::kNotice.left + 1, overlay::kNotice.top + 1) == Raw(overlay::kNoticeColour); }
  // Lays the corridor's four stones out as given (kinds 1 and 2); a board changed
  // behind the game's back is checked at the next tick.
  void Corridor(const int (&kinds)[4]) {
    for (int i = 0; i < 4; ++i) m_dlg->m_board.SetCell(1 + i, 1, 0, kinds[i]);
    Tick();
    m_dlg->m_bRebuild = 1;
    m_dlg->InvalidateRect(nullptr, TRUE);
    Pump();
  }
};

TEST_F(ComfortsTest, QuitAsksOnlyWhileAGameRuns) {
  WriteFile("Default/1.lvl", LevelText(90, {"oo"}));
  CProbeMainDlg& dlg = Start();
  EXPECT_TRUE(dlg.MayEndGame()) << "between games: at once";
  EXPECT_TRUE(m_messages.empty());

  dlg.OnStartNewGame();
  for (int answer : {IDNO, IDYES}) {
    m_messages.clear();
    m_onMessage = [&](const std::string&) { return answer; };
    EXPECT_EQ(dlg.MayEndGame(), answer == IDYES);
    EXPECT_EQ(m_messages, std::vector<std::string>{kEndGameQuestion});
  }
  // "No" to Escape, Exit and the close box: the game goes on.
  m_onMessage = [](const std::string&) { return IDNO; };
  m_messages.clear();
  dlg.OnCancel();
  dlg.OnCommand(ID_EXIT);
  dlg.OnSysCommand(SC_CLOSE, 0);
  EXPECT_EQ(m_messages.size(), 3u);
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.m_bPlaying, 1);
  // While the question is open the clock waits, and the board is covered as a
  // pause covers it: the question is no free look at the stones.
  dlg.m_board.m_nTime = 40;
  Pump();
  ASSERT_EQ(ShownStone(CPoint{0, 0}), kSheetGrey);
  bool covered = false, stoneShown = true;
  m_onMessage = [&](const std::string&) {
    Pump();
    covered = Covered();
    stoneShown = ShownStone(CPoint{0, 0}) == kSheetGrey;
    Tick();
    Tick();
    return IDNO;
  };
  dlg.OnCancel();
  EXPECT_TRUE(covered);
  EXPECT_FALSE(stoneShown);
  EXPECT_EQ(dlg.m_board.m_nTime, 40);
  Pump();
  EXPECT_FALSE(Covered()) << "the game goes on in sight";
  EXPECT_EQ(ShownStone(CPoint{0, 0}), kSheetGrey);
  EXPECT_FALSE(dlg.m_comforts.paused);
  Tick();
  EXPECT_EQ(dlg.m_board.m_nTime, 39) << "not a second lost or gained";
}

TEST_F(ComfortsTest, PauseStopsTheClockAndHidesTheBoard) {
  CProbeMainDlg& dlg = Play(LevelText(90, {"oo..............", "................", "..........o..o.."}));
  dlg.m_board.m_nTime = 60;
  EXPECT_EQ(ShownStone(CPoint{0, 0}), kSheetGrey);
  Key(kVkP);
  Pump();
  EXPECT_TRUE(Covered());
  EXPECT_NE(ShownStone(CPoint{0, 0}), kSheetGrey) << "no stone shows while paused";
  g_sounds.clear();
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_EQ(dlg.m_board.m_nTime, 60);
  EXPECT_TRUE(g_sounds.empty()) << "no idle cue while paused";
  // Any press plays on, and is only that: nothing is picked.
  PressCell(0, 0);
  Pump();
  EXPECT_FALSE(Covered());
  EXPECT_EQ(dlg.m_board.m_nSelKind, -1);
  EXPECT_EQ(ShownStone(CPoint{0, 0}), kSheetGrey);
  Tick();
  EXPECT_EQ(dlg.m_board.m_nTime, 59);

  // Leaving the program, or minimising it, pauses; coming back does not play on.
  for (int how = 0; how < 2; ++how) {
    if (how == 0) dlg.OnActivateApp(FALSE);
    else dlg.OnSize(SIZE_MINIMIZED, 0, 0);
    dlg.OnActivateApp(TRUE);
    Tick();
    EXPECT_EQ(dlg.m_board.m_nTime, 59) << how;
    Key('A');  // any key
    Tick();
    EXPECT_EQ(dlg.m_board.m_nTime, 58) << how;
    dlg.m_board.m_nTime = 59;
  }
  // Enter and Escape play on as any key does, without the quit question.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    Key(kVkP);
    m_messages.clear();
    QTest::keyClick(dlg.GetSafeWidget(), key);
    EXPECT_TRUE(m_messages.empty()) << key;
    EXPECT_FALSE(dlg.m_comforts.paused) << key;
    EXPECT_TRUE(dlg.IsWindowVisible()) << key;
  }
  // Between games there is nothing to pause.
  dlg.GameOver();
  dlg.OnActivateApp(FALSE);
  EXPECT_FALSE(dlg.m_comforts.paused);
}

// A game paused and then left for the editor is over; the next one starts unpaused.
TEST_F(ComfortsTest, APauseLeftForTheEditorIsNotInTheNextGame) {
  CProbeMainDlg& dlg = Play(LevelText(90, {"oo"}));
  dlg.m_board.m_nScore = 5;
  Tick();  // the running game's row goes into the table
  ASSERT_EQ(dlg.m_pHighScoreDlg->m_bCurrentListed, 1);
  Key(kVkP);
  dlg.OnCommand(ID_EDIT_MODE);
  dlg.OnCommand(ID_EDIT_MODE);
  ASSERT_EQ(dlg.m_bPlaying, 0);
  EXPECT_EQ(dlg.m_pHighScoreDlg->m_nCount, 0) << "the game's row leaves the table with it";
  dlg.OnStartNewGame();
  Pump();
  const int time = dlg.m_board.m_nTime;
  Tick();
  EXPECT_EQ(dlg.m_board.m_nTime, time - 1);
  EXPECT_FALSE(Covered());
}

TEST_F(ComfortsTest, ADeadBoardIsToldAndReshuffledForSeconds) {
  CProbeMainDlg& dlg = Play(LevelText(90, kCorridor));
  dlg.m_board.m_nTime = 80;
  Corridor({1, 2, 1, 2});
  EXPECT_TRUE(dlg.m_comforts.dead);
  EXPECT_TRUE(NoticeShown()) << "the strip says so";
  g_sounds.clear();
  dlg.m_board.m_nIdle = 0;
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_TRUE(g_sounds.empty()) << "the idle cue stops";
  const int before = dlg.m_board.m_nTime;
  Key(kVkH);
  EXPECT_EQ(dlg.m_board.m_nTime, before) << "no hint on a dead board";

  Key(kVkR);
  EXPECT_EQ(dlg.m_board.m_nTime, before - kReshuffleCost);
  EXPECT_FALSE(dlg.m_comforts.dead);
  int ones = 0;
  for (int x = 1; x <= 4; ++x) ones += dlg.m_board.GetCell(x, 1, 0) == 1;
  EXPECT_EQ(ones, 2) << "the same stones in the same cells";
  Pump();
  EXPECT_FALSE(NoticeShown());

  // A reshuffle is for a dead board only.
  Key(kVkR);
  EXPECT_EQ(dlg.m_board.m_nTime, before - kReshuffleCost);

  // Four kinds, one stone each: no deal has a pair, and trying costs nothing.
  Corridor({1, 2, 3, 4});
  ASSERT_TRUE(dlg.m_comforts.dead);
  const int now = dlg.m_board.m_nTime;
  Key(kVkR);
  EXPECT_EQ(dlg.m_board.m_nTime, now);
  EXPECT_TRUE(dlg.m_comforts.dead);
}

TEST_F(ComfortsTest, HintShowsAJoinablePairForSeconds) {
  CProbeMainDlg& dlg = Play(LevelText(90, kCorridor));
  Corridor({1, 1, 2, 2});
  dlg.m_board.m_nTime = 50;
  Key(kVkH);
  EXPECT_EQ(dlg.m_board.m_nTime, 50 - kHintCost);
  ASSERT_EQ(dlg.m_board.m_nPathLen, 2);
  EXPECT_EQ(dlg.m_board.GetCell(dlg.m_board.m_path[0].x, 1, 0), dlg.m_board.GetCell(dlg.m_board.m_path[1].x, 1, 0));
  EXPECT_EQ(dlg.m_board.m_nToGo, 4) << "a hint takes nothing";
  Pump();
  EXPECT_EQ(ShownNumber(geo::kTimeCounter), 40);
  // The marks go with the path timer, as a match's line does.
  EXPECT_TRUE(dlg.KillTimer(kPathTimer));
  dlg.OnTimer(kPathTimer);
  EXPECT_EQ(dlg.m_board.m_nPathLen, 0);
  // The cost never takes the clock below 0.
  dlg.m_board.m_nTime = 4;
  Key(kVkH);
  EXPECT_EQ(dlg.m_board.m_nTime, 0);
}

TEST_F(ComfortsTest, UndoTakesBackTheLastMatch) {
  CProbeMainDlg& dlg = Play(LevelText(90, {"oo..oo....oo"}));
  CBoard& b = dlg.m_board;
  for (int x : {0, 1}) b.SetCell(x, 0, 0, 1);
  for (int x : {4, 5}) b.SetCell(x, 0, 0, 2);
  for (int x : {10, 11}) b.SetCell(x, 0, 0, 3);
  const unsigned right = 2;
  g_now = 1001;
  PressCell(0, 0);
  PressCell(1, 0);
  const int score = b.m_nScore;
  g_now = 1002;
  PressCell(4, 0);
  PressCell(5, 0);
  ASSERT_EQ(b.m_nToGo, 2);
  ASSERT_EQ(b.m_nScore, score + 2);
  b.m_nTime = 70;
  dlg.OnKeyDown(VK_CONTROL, 1, 0);
  Key(kVkZ);
  dlg.OnKeyUp(VK_CONTROL, 1, 0);
  EXPECT_EQ(b.m_nToGo, 4);
  EXPECT_EQ(b.m_nScore, score);
  EXPECT_EQ(b.m_nPairs, 1);
  EXPECT_EQ(b.m_nTime, 70);
  EXPECT_EQ(b.GetCell(4, 0, 0), right);
  EXPECT_EQ(b.GetCell(0, 0, 0), 0u) << "only the last match";
  Pump();
  EXPECT_EQ(ShownStone(CPoint{4, 0}), kSheetGrey);
  EXPECT_EQ(ShownStone(CPoint{5, 0}), kSheetGrey);
  EXPECT_EQ(ShownNumber(geo::kScoreCounter), score);
  // Z without Ctrl does nothing.
  PressCell(4, 0);
  PressCell(5, 0);
  ASSERT_EQ(b.m_nToGo, 2);
  Key(kVkZ);
  EXPECT_EQ(b.m_nToGo, 2);
}

// Points taken back can fall below a full table's bar: the running row must
// not keep them, in the window, at the game over or in a later save.
TEST_F(ComfortsTest, AnUndoneScoreKeepsNoRowInTheTable) {
  std::string full;
  for (int i = 1; i <= 15; ++i) full += "A" + std::to_string(i) + "\n1\n";
  WriteFile("Default/score.dat", full);
  CProbeMainDlg& dlg = Play(LevelText(90, {"oo..oo....oo"}));
  CBoard& b = dlg.m_board;
  CHighScoreDlg& table = *dlg.m_pHighScoreDlg;
  for (int x : {0, 1}) b.SetCell(x, 0, 0, 1);
  for (int x : {4, 5}) b.SetCell(x, 0, 0, 2);
  for (int x : {10, 11}) b.SetCell(x, 0, 0, 3);
  g_now = 1001;
  PressCell(0, 0);
  PressCell(1, 0);
  g_now = 1002;
  PressCell(4, 0);
  PressCell(5, 0);
  ASSERT_EQ(b.m_nScore, 2);
  Tick();
  ASSERT_EQ(table.m_bCurrentListed, 1) << "2 passes the bar of 1";
  dlg.OnKeyDown(VK_CONTROL, 1, 0);
  Key(kVkZ);
  dlg.OnKeyUp(VK_CONTROL, 1, 0);
  ASSERT_EQ(b.m_nScore, 0);
  Tick();
  auto runningRows = [&] {
    int n = 0;
    for (int i = 1; i <= CHighScoreTable::kSlots; ++i)
      if (table.m_pEntry[i] && std::string(table.m_pEntry[i]->szName) == kCurrentGame) ++n;
    return n;
  };
  EXPECT_EQ(runningRows(), 0) << "a score of 0 is below the bar";
  ASSERT_NE(table.m_pEntry[CHighScoreTable::kSlots], nullptr);
  EXPECT_STREQ(table.m_pEntry[CHighScoreTable::kSlots]->szName, "A15") << "the row the points pushed out";

  b.m_nTime = 0;
  Tick();
  ASSERT_EQ(m_gameOvers.size(), 1u);
  EXPECT_FALSE(m_gameOvers[0].nameEnabled);
  EXPECT_EQ(runningRows(), 0);
  table.SwitchScoreDirectory(b.m_szLevelDir, b.m_szLevelDir);
  EXPECT_EQ(ReadFile("Default/score.dat"), full);
}

TEST_F(ComfortsTest, LevelClearedMomentThenTheMessageBeforeGameOver) {
  WriteFile("Default/2.lvl", LevelText(40, {"oo"}));
  CProbeMainDlg& dlg = Play(LevelText(50, {"oo"}));
  dlg.m_board.m_nTime = 33;
  PressCell(0, 0);
  PressCell(1, 0);
  Pump();
  EXPECT_TRUE(Covered()) << "the moment shows over the board";
  // Pause is grey in the menu then, and its key does nothing either.
  Key(kVkP);
  EXPECT_FALSE(dlg.m_comforts.paused);
  EXPECT_EQ(dlg.m_board.m_nScore, 33);
  EXPECT_EQ(dlg.m_board.m_nLevel, 2);
  dlg.OnTimer(kClearedTimer);
  Pump();
  EXPECT_FALSE(Covered());
  EXPECT_EQ(ShownStone(CPoint{0, 0}), kSheetGrey) << "the next level after the moment";
  EXPECT_EQ(dlg.m_board.m_nPathLen, 0) << "no old line over the new board";

  // The last level: the message comes, and the clock cannot end the game under it.
  bool overDuringMessage = false;
  m_onMessage = [&](const std::string&) {
    Tick();
    Tick();
    overDuringMessage = !m_gameOvers.empty();
    return IDOK;
  };
  PressCell(0, 0);
  PressCell(1, 0);
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  EXPECT_FALSE(overDuringMessage);
  Tick();
  EXPECT_EQ(m_gameOvers.size(), 1u) << "Game Over after the message";
}

// The press that ends the moment picks nothing on the next level's board.
TEST_F(ComfortsTest, APressThatEndsTheClearedMomentOnlyEndsIt) {
  WriteFile("Default/2.lvl", LevelText(40, {"oo"}));
  CProbeMainDlg& dlg = Play(LevelText(50, {"oo"}));
  CBoard& b = dlg.m_board;
  PressCell(0, 0);
  PressCell(1, 0);
  ASSERT_TRUE(dlg.m_comforts.clearing);
  ASSERT_EQ(b.m_nLevel, 2);
  g_sounds.clear();
  PressCell(0, 0);
  EXPECT_FALSE(dlg.m_comforts.clearing);
  EXPECT_EQ(b.m_nSelKind, -1) << "no stone picked by the press that ended the moment";
  EXPECT_EQ(b.m_ptMark.x, -1);
  EXPECT_TRUE(g_sounds.empty()) << "no pick cue either";
  Pump();
  EXPECT_FALSE(Covered());
  // The next press plays as any other.
  PressCell(0, 0);
  EXPECT_EQ(b.m_nSelKind, int(b.GetCell(0, 0, 0)));
  PressCell(1, 0);
  EXPECT_EQ(b.m_nLevelCount, 2);
}

TEST_F(ComfortsTest, HelpPageAndSoundSwitch) {
  WriteFile("Default/1.lvl", LevelText(90, {"oo"}));
  CProbeMainDlg& dlg = Start();
  Key(kVkF1);
  ASSERT_EQ(m_dialogs, std::vector<UINT>{IDD_HELP});

  // The switch stops every cue at the seam and is kept beside "map.cfg".
  g_pfnSwitchedSound = [](const char* file, unsigned) {
    g_sounds.push_back({file, 0});
    return 1;
  };
  g_pfnPlaySound = SwitchedPlaySound;
  dlg.OnCommand(ID_SOUND);
  EXPECT_FALSE(SoundOn());
  g_sounds.clear();
  PlayGongSound();
  PlayPickSound();
  EXPECT_TRUE(g_sounds.empty());
  EXPECT_EQ(ReadFile(kSoundCfgFile), "off\n");
  EXPECT_FALSE(fs::exists("Default/sound.cfg")) << "never in the level set's folder";
  SetSoundOn(true);
  ReadSoundSetting();
  EXPECT_FALSE(SoundOn()) << "the next start reads it back";
  dlg.OnCommand(ID_SOUND);
  PlayGongSound();
  EXPECT_EQ(SoundFiles(), std::vector<std::string>{"./Sounds/gong.wav"});
  EXPECT_EQ(ReadFile(kSoundCfgFile), "on\n");
  g_pfnSwitchedSound = PlatformPlaySound;
}

// A "sound.cfg" that cannot be written: the switch holds for the run, and the
// player hears once that the next start will not keep it.
TEST_F(ComfortsTest, ASoundSettingThatCannotBeWrittenIsToldOnce) {
  WriteFile("Default/1.lvl", LevelText(90, {"oo"}));
  fs::create_directory("sound.cfg");  // not a file: no save can replace it
  CProbeMainDlg& dlg = Start();
  for (const bool on : {false, true, false}) {
    dlg.OnCommand(ID_SOUND);
    EXPECT_EQ(SoundOn(), on) << "the switch holds for this run";
  }
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_NE(m_messages[0].find((fs::current_path() / "sound.cfg").string()), std::string::npos) << m_messages[0];
  EXPECT_TRUE(fs::is_directory("sound.cfg"));
  SetSoundOn(true);
}

// Told in a game, the notice costs no seconds, as no question of ours does.
TEST_F(ComfortsTest, TheSoundSettingsNoticeHoldsTheClock) {
  fs::create_directory("sound.cfg");
  CProbeMainDlg& dlg = Play(LevelText(90, {"oo..............", "..............oo"}));
  dlg.m_board.m_nTime = 40;
  m_onMessage = [&](const std::string&) {
    Tick();
    Tick();
    return IDOK;
  };
  dlg.OnCommand(ID_SOUND);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(dlg.m_board.m_nTime, 40);
  m_onMessage = nullptr;
  Tick();
  EXPECT_EQ(dlg.m_board.m_nTime, 39) << "the clock goes on after it";
  SetSoundOn(true);
}

}  // namespace
}  // namespace gui
