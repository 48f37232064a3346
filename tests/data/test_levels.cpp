#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/level.h"
#include "tests/common/scratch.h"
#include "tools/levelcheck/check.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = TESSIK_LEVEL_SOURCE;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsNumberName(const fs::path& p) {
  std::string stem = p.stem().string();
  return !stem.empty() && stem[0] != '0' && stem.find_first_not_of("0123456789") == std::string::npos;
}

// The numbers of the shipped files, which must run 1..N without gaps.
std::vector<int> LevelNumbers() {
  std::vector<int> v;
  for (const auto& e : fs::directory_iterator(kSource))
    if (e.path().extension() == ".lvl" && IsNumberName(e.path()))
      v.push_back(std::atoi(e.path().stem().string().c_str()));
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ShippedLevels, NumberedFromOneWithoutGaps) {
  for (const auto& e : fs::directory_iterator(kSource))
    EXPECT_TRUE(e.path().extension() == ".lvl" && IsNumberName(e.path())) << e.path().filename();
  std::vector<int> v = LevelNumbers();
  ASSERT_GE(v.size(), 30u);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], int(i) + 1);
}

// The checker a designer runs, over the shipped set: nothing to warn of, and
// every level cleared in nine of ten random deals (a fixed seed, so the
// figures are the same on every run).
TEST(ShippedLevels, CheckerWarnsOfNothingAndEveryLevelUsuallyClears) {
  const levelcheck::SetReport set = levelcheck::ReadLevelSet(kSource);
  for (const std::string& w : set.warnings) ADD_FAILURE() << w;
  ASSERT_GE(set.levels.size(), 30u);
  // The figures do not depend on the number of solvers: four share the deals.
  levelcheck::CDealer dealer(4);
  for (std::size_t i = 0; i < set.levels.size(); ++i) {
    const levelcheck::LevelReport& r = set.levels[i];
    SCOPED_TRACE(testing::Message() << "level " << r.number);
    EXPECT_EQ(r.number, int(i) + 1);
    ASSERT_TRUE(r.read && r.reachable);
    for (const std::string& w : r.warnings) ADD_FAILURE() << w;
    const levelcheck::DealFigures f = dealer.Measure(r, 40, 1, CSolver::kDefaultBound);
    EXPECT_GE(f.cleared * 10, f.deals * 9) << f.cleared << " of " << f.deals << " cleared, " << f.stuck
                                           << " stuck, " << f.undecided << " undecided";
  }
}

// The set gets harder along its numbers: never fewer layers in use than the
// level before, never more seconds per stone.
TEST(ShippedLevels, DifficultyRisesAlongTheSet) {
  const levelcheck::SetReport set = levelcheck::ReadLevelSet(kSource);
  int layersBefore = 0;
  double secondsBefore = 1e9;
  for (const levelcheck::LevelReport& r : set.levels) {
    SCOPED_TRACE(testing::Message() << "level " << r.number);
    int layers = 0, stones = 0;
    for (const levelcheck::LayerFigures& f : r.layers) {
      layers += f.slots > 0;
      stones += f.slots;
    }
    ASSERT_GT(stones, 0);
    const double seconds = double(r.level.m_nTime) / stones;
    EXPECT_GE(layers, layersBefore);
    EXPECT_LE(seconds, secondsBefore);
    layersBefore = layers;
    secondsBefore = seconds;
  }
  ASSERT_FALSE(set.levels.empty());
  EXPECT_EQ(layersBefore, 3) << "the last level uses every layer";
}

// The set ends on its hardest level, not on a copy of the one before: the
// most pairs to find (a pair has one partner, a quad three), strictly fewer
// seconds per stone, and a layout that differs from its forerunner's in a good
// share of its cells.
TEST(ShippedLevels, TheLastLevelIsTheHardestAndItsOwn) {
  const levelcheck::SetReport set = levelcheck::ReadLevelSet(kSource);
  ASSERT_GE(set.levels.size(), 2u);
  auto stones = [](const levelcheck::LevelReport& r) {
    return r.layers[0].slots + r.layers[1].slots + r.layers[2].slots;
  };
  auto pairs = [](const levelcheck::LevelReport& r) {
    return r.layers[0].pairs + r.layers[1].pairs + r.layers[2].pairs;
  };
  auto seconds = [&](const levelcheck::LevelReport& r) { return double(r.level.m_nTime) / stones(r); };
  const levelcheck::LevelReport& last = set.levels.back();
  const levelcheck::LevelReport& before = set.levels[set.levels.size() - 2];
  for (const levelcheck::LevelReport& r : set.levels) {
    if (&r == &last) continue;
    SCOPED_TRACE(testing::Message() << "level " << r.number);
    EXPECT_GE(pairs(last), pairs(r));
    EXPECT_LT(seconds(last), seconds(r));
  }
  int differ = 0, used = 0;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 96; ++i) {
      differ += last.level.m_cells[k][i] != before.level.m_cells[k][i];
      used += last.level.m_cells[k][i] != 0;
    }
  EXPECT_GE(differ * 4, used) << differ << " of " << used << " cells differ from level " << before.number;
}

class EachLevel : public ::testing::TestWithParam<int> {};

TEST_P(EachLevel, IsInTheWrittenFormatExactly) {
  const int n = GetParam();
  CLevel level;
  level.SetDir(kSource.c_str());
  ASSERT_EQ(level.LoadNumber(n), 0);
  EXPECT_STREQ(level.m_szName, "Test\n");
  EXPECT_GE(level.m_nTime, 60);
  unsigned char maps[3][96];
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(level.m_nDifficulty[k], 0);
    EXPECT_LE(level.m_nDifficulty[k], 3);
    for (int i = 0; i < 96; ++i) {
      unsigned char c = level.m_cells[k][i];
      ASSERT_LE(c, 2) << "layer " << k << " cell " << i;
      maps[k][i] = c == 2 ? 255 : c;
    }
  }
  // Writing what was read gives the shipped bytes back: 29 lines, LF ends.
  testcommon::ScratchDir scratch("levelfmt");
  fs::path out = scratch.path / "out.lvl";
  ASSERT_EQ(level.Write(out.c_str(), maps[0], maps[1], maps[2]), 0);
  std::string want = Slurp(kSource + std::to_string(n) + ".lvl");
  EXPECT_EQ(Slurp(out), want);
  EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 29);
  EXPECT_EQ(want.find('\r'), std::string::npos);
}

TEST_P(EachLevel, DealFillsExactlyItsSlots) {
  const int n = GetParam();
  CBoard board;
  board.SetLevelDir(kSource.c_str());
  CLevel fresh;
  fresh.SetDir(kSource.c_str());
  ASSERT_EQ(fresh.LoadNumber(n), 0);

  int slots = 0;
  for (int k = 0; k < 3; ++k) {
    int n_k = int(std::count(fresh.m_cells[k], fresh.m_cells[k] + 96, 1));
    SCOPED_TRACE(testing::Message() << "layer " << k);
    EXPECT_EQ(n_k % 2, 0) << "an odd slot count leaves a stone that cannot be matched";
    int pairs = 0, quads = 0;
    board.SplitStones(fresh.m_nDifficulty[k], n_k, pairs, quads);
    EXPECT_LE(pairs + quads, 27) << "more kinds than the sprite sheet has faces";
    EXPECT_EQ(2 * pairs + 4 * quads, n_k);
    // A wall above a slot would bury its stone for good.
    for (int i = 0; i < 96; ++i)
      for (int below = 0; below < k; ++below)
        EXPECT_FALSE(fresh.m_cells[k][i] == 2 && fresh.m_cells[below][i] == 1) << "cell " << i;
    slots += n_k;
  }

  // Several deals, since the kinds fall differently each time.
  for (int round = 0; round < 5; ++round) {
    board.m_nLevel = n - 1;
    ASSERT_EQ(board.NextLevelFile(), 0);
    EXPECT_EQ(board.Deal(), slots);
    for (int k = 0; k < 3; ++k) {
      std::vector<int> perKind(256, 0);
      for (int i = 0; i < 96; ++i) {
        unsigned v = board.m_pLayer[k][i];
        switch (fresh.m_cells[k][i]) {
          case 0: EXPECT_EQ(v, 0u); break;
          case 2: EXPECT_EQ(v, 255u); break;
          default:
            EXPECT_TRUE(v >= 1 && v <= 27) << "layer " << k << " cell " << i << " kind " << v;
            ++perKind[v];
        }
      }
      for (int kind = 1; kind < 255; ++kind)
        EXPECT_TRUE(perKind[kind] == 0 || perKind[kind] == 2 || perKind[kind] == 4)
            << "layer " << k << " kind " << kind;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, EachLevel, ::testing::ValuesIn(LevelNumbers()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
