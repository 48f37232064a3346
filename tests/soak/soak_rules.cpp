// Long play without a window: a bot plays a thousand games on the shipped level
// set, the main window's game flow done by hand on the board and the score
// table, and checks the invariants of both after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/geometry.h"
#include "rules/seams.h"
#include "scores/HighScoreTable.h"
#include "tests/common/invariants.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {

std::time_t g_now = 1000;
std::time_t Clock(std::time_t* t) {
  if (t) *t = g_now;
  return g_now;
}

struct Counts {
  long steps = 0, games = 0, matches = 0, levelsCleared = 0, editToggles = 0, levelSteps = 0,
       savedScores = 0, randomPresses = 0;
};

class Bot {
 public:
  Bot(const std::string& dir, unsigned seed) : m_dir(dir), m_rng(seed) {
    m_board.SetLevelDir(m_dir.c_str());
    m_table.LoadScores(m_dir.c_str());
    m_board.NextLevel();  // as at start-up
  }

  // One random step; returns what broke, or an empty string.
  std::string Step() {
    ++m_counts.steps;
    const int r = Uniform(0, 999);
    if (m_board.m_bEditMode) {
      if (r < 40) ToggleEditMode();
      else if (r < 80) EditLevelStep(r < 60 ? 1 : -1);
      else if (r < 120) StartNewGame();
      else RandomPress();
    } else if (!m_playing || r < 2) {
      StartNewGame();
    } else if (r < 6) {
      ToggleEditMode();
    } else if (r < 420) {
      Match();
    } else if (r < 560) {
      RandomPress();
    } else {
      for (int n = Uniform(1, 8); n > 0 && m_playing; --n) Tick();
    }
    return Broken();
  }

  const Counts& counts() const { return m_counts; }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

  // The window's "Start New Game": the running game ends first.
  void StartNewGame() {
    if (m_playing) GameOver();
    m_board.m_bEditMode = 0;
    m_board.NewGame();
    m_board.m_nBest = m_table.m_nMax;
    m_board.m_nScore = m_board.m_nLevelCount = m_board.m_nPairs = 0;
    m_playing = true;
    m_counted = true;
    ++m_counts.games;
  }

  void GameOver() {
    m_playing = false;
    const int score = m_board.m_nScore;
    if (!m_table.Qualifies(score)) return;
    static const char* const names[] = {"Ada", "", "Bartholomew Longname", "Cy"};
    m_table.m_nLastEntered = -1;
    m_table.EnterScore(score, names[Uniform(0, 3)]);
    m_table.SwitchScoreDirectory(m_dir.c_str(), m_dir.c_str());
    ++m_counts.savedScores;
  }

  void Tick() {
    if (m_board.m_bEditMode) return;  // the clock stands still while editing
    g_now += 1;
    m_board.ClearPath();  // the path timer ran out within that second
    if (!m_board.TickClock()) {
      GameOver();
      return;
    }
    m_table.EnterScore(m_board.m_nScore, "Current Game");
  }

  // A press as the main window handles it: a taken press may complete the level.
  void Press(int px, int py) {
    if (!m_playing && !m_board.m_bEditMode) return;
    const int pairs = m_board.m_nPairs;
    if (!m_board.ClickCell(px, py)) return;
    if (m_board.m_bEditMode) m_counted = false;  // painting changes the stones, not the count
    if (m_board.m_nPairs != pairs) ++m_counts.matches;
    if (!m_board.m_bEditMode && m_board.m_nToGo == 0) {
      const int level = m_board.m_nLevel;
      m_board.CompleteLevel();
      ++m_counts.levelsCleared;
      // A level read by NextLevel is counted again; at the last level nothing changes.
      if (m_board.m_nLevel != level) m_counted = true;
    }
  }

  void PressCell(int x, int y) {
    Press(geo::CellX(x) + geo::kCellW / 2, geo::CellY(y) + geo::kCellH / 2);
  }

  // Anywhere in or near the window, with the editor's keys held now and then.
  void RandomPress() {
    ++m_counts.randomPresses;
    m_board.m_bShiftDown = Uniform(0, 3) == 0;
    m_board.m_bWallKey = Uniform(0, 3) == 0;
    Press(Uniform(-20, 660), Uniform(-20, 420));
    m_board.m_bShiftDown = m_board.m_bWallKey = 0;
  }

  // A pair the connection search joins, found on a scratch copy of the layers,
  // pressed as a player would; without one, two stones of one kind that cannot join.
  void Match() {
    std::vector<int> stones;
    for (int c = 0; c < 96; ++c) {
      const int top = m_board.TopLayer(c % 16, c / 16);
      if (top >= 0 && m_board.GetCell(c % 16, c / 16, top) != 255) stones.push_back(c);
    }
    if (stones.size() < 2) return;
    std::shuffle(stones.begin(), stones.end(), m_rng);
    int tries = 0;
    for (int a : stones) {
      for (int b : stones) {
        if (a == b || KindAt(a) != KindAt(b)) continue;
        if (++tries > 40) return;
        if (!Joins(a, b) && Uniform(0, 9) != 0) continue;
        PressCell(a % 16, a / 16);
        PressCell(b % 16, b / 16);
        return;
      }
    }
  }

  int KindAt(int c) const {
    return int(m_board.GetCell(c % 16, c / 16, m_board.TopLayer(c % 16, c / 16)));
  }

  bool Joins(int a, int b) {
    for (int layer = 0; layer < 3; ++layer)
      std::memcpy(m_scratch.m_pLayer[layer], m_board.m_pLayer[layer], 96);
    return m_scratch.CanConnect(a % 16, a / 16, b % 16, b / 16) == 1;
  }

  // The editor's "Edit Mode": entering empties the board, leaving deals level 1 idle.
  void ToggleEditMode() {
    ++m_counts.editToggles;
    if (!m_board.m_bEditMode) {
      m_board.ClearLayers();
      m_counted = false;
    } else {
      m_board.m_bEditMode = 0;
      m_board.NewGame();
      m_counted = true;
      m_playing = false;  // idle until the next "Start New Game"; nothing is scored
    }
  }

  void EditLevelStep(int dir) {
    ++m_counts.levelSteps;
    if (dir > 0) m_board.NextLevel();
    else m_board.PrevLevel();
    m_counted = false;  // stepping in the editor is not a level entered in play
  }

  std::string Broken() const {
    if (const char* b = invariants::BrokenBoard(m_board)) return b;
    if (const char* t = invariants::BrokenTable(m_table)) return t;
    if (m_counted && invariants::StonesOnBoard(m_board) != m_board.m_nToGo)
      return "the stones to go (" + std::to_string(m_board.m_nToGo) + ") are not the stones on the board (" +
             std::to_string(invariants::StonesOnBoard(m_board)) + ")";
    return {};
  }

  std::string m_dir;
  std::mt19937 m_rng;
  CBoard m_board, m_scratch;
  CHighScoreTable m_table;
  bool m_playing = false;
  bool m_counted = false;
  Counts m_counts;
};

class SoakRules : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(TESSIK_LEVEL_SET, m_root.path / "Default");
    g_now = 1000;
    g_pfnTime = Clock;
  }
  void TearDown() override { g_pfnTime = [](std::time_t* t) { return std::time(t); }; }

  testcommon::ScratchDir m_root{"tessik-soak"};
};

TEST_F(SoakRules, AThousandGamesKeepEveryInvariant) {
  const std::string dir = (m_root.path / "Default").string() + "/";
  Bot bot(dir, 7);
  std::srand(20261218);  // the deals' generator, after the boards seeded it from the clock
  while (bot.counts().games < 1000) {
    const std::string broken = bot.Step();
    ASSERT_EQ(broken, "") << "after step " << bot.counts().steps << " of game " << bot.counts().games;
  }
  const Counts& c = bot.counts();
  std::printf("soak: %ld steps, %ld games, %ld matches, %ld levels cleared, %ld edit toggles, "
              "%ld editor level steps, %ld random presses, %ld scores saved\n",
              c.steps, c.games, c.matches, c.levelsCleared, c.editToggles, c.levelSteps,
              c.randomPresses, c.savedScores);
  // The bot must really have played: matches on every level, levels cleared, scores kept.
  EXPECT_GT(c.matches, 10000);
  EXPECT_GT(c.levelsCleared, 100);
  EXPECT_GT(c.savedScores, 15);
  EXPECT_TRUE(fs::exists(m_root.path / "Default" / "score.dat"));
}

}  // namespace
