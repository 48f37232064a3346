#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/level_text.h"
#include "tests/common/scratch.h"
#include "tools/levelcheck/check.h"

using testcommon::Grid;
using testcommon::LevelText;
using testcommon::ScratchDir;

namespace {

// Twelve slots in a row, on the given layer.
const Grid kRow = {"oooooooooooo"};
const char* const kFull = "oooooooooooooooo";

std::string AllWarnings(const levelcheck::SetReport& set) {
  std::string all;
  for (const auto& w : set.warnings) all += w + "\n";
  for (const auto& l : set.levels)
    for (const auto& w : l.warnings) all += w + "\n";
  return all;
}

// The first grid line's first field, made into another code.
std::string WithCode(std::string text, const char* code) {
  const std::size_t at = text.find("\n0\n0\n0\n") + 7;
  text.replace(at, 1, code);
  return text;
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome RunChecker(const ScratchDir& dir, const std::string& args) {
  const std::string cmd = std::string(LEVELCHECK_EXE) + " " + args + " >" + dir.File("out.txt") + " 2>" +
                          dir.File("err.txt");
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read("out.txt"), dir.Read("err.txt")};
}

}  // namespace

TEST(LevelCheck, EachFaultOfALevelWarnsAndOnlyThatOne) {
  struct Case {
    const char* what;
    std::string text;
    const char* warning;  // nullptr: none
    std::size_t count;    // warnings in all
  } cases[] = {
      {"a clean level", LevelText(120, 1, 3, 3, kRow, {"", "oooo"}, {"", "", "oo"}), nullptr, 0},
      {"a slot above a wall", LevelText(120, 3, 3, 3, {"##"}, {"oo"}), nullptr, 0},
      {"an odd layer", LevelText(120, 3, 3, 3, kRow, {"ooooooo"}), "Mid: 7 slots, an odd count", 1},
      // Odd as well: Easy leaves more empty than the odd slot.
      {"Easy leaves slots empty", LevelText(120, 0, 3, 3, {"ooooo"}), "Easy splits 5 slots into 1 pair(s)", 2},
      {"Easy with one slot", LevelText(120, 3, 3, 0, {"oo"}, {}, {"o"}), "a stone has no partner", 2},
      {"another code", WithCode(LevelText(120, kRow), "3"),
       "code other than 0, 1, 2 (first (0, 0), code 3)", 1},
      {"a difficulty of 4", LevelText(120, 3, 4, 3, kRow), "Mid: difficulty 4 is not 0 to 3", 1},
      {"a difficulty of -1", LevelText(120, -1, 3, 3, kRow), "Lo: difficulty -1 is not 0 to 3", 1},
      {"no time", LevelText(0, kRow), "time 0", 1},
      {"time below 0", LevelText(-30, kRow), "time -30", 1},
      {"a wall over a slot", LevelText(120, {"oo"}, {}, {"#"}), "wall on Hi at (0, 0) above a slot on Lo", 1},
      {"a wall over two slots", LevelText(120, {"", "oooo"}, {"", "oooo"}, {"", ".#"}),
       "wall on Hi at (1, 1) above a slot on Lo and Mid", 1},
      {"no stones", LevelText(120, {"##"}), "no stones", 1},
      // Tough deals pairs only: 54 slots give 27 kinds, 56 give 28.
      {"27 kinds on a layer", LevelText(120, {kFull, kFull, kFull, "oooooo"}), nullptr, 0},
      {"28 kinds on a layer", LevelText(120, {kFull, kFull, kFull, "oooooooo"}),
       "Lo: 28 kinds dealt; kind 28 and above show the wall picture", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("levelcheck");
    dir.Write("1.lvl", c.text);
    const levelcheck::SetReport set = levelcheck::ReadLevelSet(dir.Dir());
    ASSERT_EQ(set.levels.size(), 1u);
    const std::string all = AllWarnings(set);
    EXPECT_EQ(set.Warns(), c.warning != nullptr) << all;
    EXPECT_EQ(set.levels[0].warnings.size(), c.count) << all;
    if (c.warning) {
      EXPECT_NE(all.find(c.warning), std::string::npos) << all;
    }
  }
}

TEST(LevelCheck, FiguresPerLayerAreTheDealsOwn) {
  ScratchDir dir("levelcheck");
  // Lo: 20 slots and 3 walls at Medium; Mid: 12 slots at Easy; Hi: 12 at Hard.
  dir.Write("1.lvl", LevelText(90, 1, 0, 2, {"oooooooooooooooo", "oooo###"}, {"", "", "oooooooooooo"},
                               {"", "", "", "oooooooooooo"}));
  const levelcheck::SetReport set = levelcheck::ReadLevelSet(dir.path.string());  // no trailing separator
  ASSERT_EQ(set.levels.size(), 1u);
  const auto& l = set.levels[0].layers;
  EXPECT_EQ(l[0].slots, 20);
  EXPECT_EQ(l[0].walls, 3);
  EXPECT_EQ(l[0].pairs, 4);
  EXPECT_EQ(l[0].quads, 3);
  EXPECT_EQ(l[1].pairs, 0);
  EXPECT_EQ(l[1].quads, 3);
  EXPECT_EQ(l[2].pairs, 4);
  EXPECT_EQ(l[2].quads, 1);
  EXPECT_EQ(set.levels[0].level.m_nTime, 90);
}

TEST(LevelCheck, NumberingGapsAndAMissingFirstLevelWarn) {
  struct Case {
    std::vector<std::string> files;
    const char* warning;
  } cases[] = {
      {{"1.lvl", "2.lvl", "3.lvl", "notes.txt", "01.lvl"}, nullptr},
      {{"1.lvl", "2.lvl", "4.lvl", "7.lvl"}, "gap after level 2: level(s) 4, 7 are never reached"},
      {{"2.lvl", "3.lvl"}, "no level 1"},
      {{}, "no level 1"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("levelcheck");
    for (const auto& f : c.files) dir.Write(f, LevelText(120, kRow));
    const levelcheck::SetReport set = levelcheck::ReadLevelSet(dir.Dir());
    const std::string all = AllWarnings(set);
    SCOPED_TRACE(all);
    EXPECT_EQ(set.Warns(), c.warning != nullptr);
    if (c.warning) {
      EXPECT_NE(all.find(c.warning), std::string::npos);
    }
  }
}

TEST(LevelCheck, DealsCountClearedOnlyWhenTheLevelCanComplete) {
  ScratchDir dir("levelcheck");
  dir.Write("1.lvl", LevelText(120, kRow, {"", "", "", "", "", "oooo"}));
  // The same stones with one slot more on Mid, which the deal leaves empty:
  // every deal can be played to an empty board, yet the level never completes.
  dir.Write("2.lvl", LevelText(120, kRow, {"", "", "", "", "", "ooooo"}));
  // A stone walled into a corner: never.
  dir.Write("3.lvl", LevelText(120, {"o#", "#", "", "", "", ".....o"}));
  // Three layers of pairs, for a search worth repeating.
  dir.Write("4.lvl", LevelText(120, 2, 3, 3, {"oooooooooooo", "oooooooooooo", "oooooooooooo"},
                               {"", ".oooooooooo", ".oooooooooo"}, {"", "", "..oooooo"}));
  const levelcheck::SetReport set = levelcheck::ReadLevelSet(dir.Dir());
  ASSERT_EQ(set.levels.size(), 4u);
  EXPECT_FALSE(set.levels[2].warnings.size()) << set.levels[2].warnings[0];
  levelcheck::CDealer dealer;
  int calls = 0;
  const auto a = dealer.Measure(set.levels[0], 30, 5, CSolver::kDefaultBound, [&](int d) { calls = d; });
  EXPECT_EQ(calls, 30);
  EXPECT_EQ(a.deals, 30);
  EXPECT_EQ(a.cleared, 30);
  EXPECT_EQ(a.moves, 30 * 8);
  const auto b = dealer.Measure(set.levels[1], 30, 5, CSolver::kDefaultBound);
  EXPECT_EQ(b.cleared, 0);
  EXPECT_EQ(b.stuck, 30);
  const auto c = dealer.Measure(set.levels[2], 10, 5, CSolver::kDefaultBound);
  EXPECT_EQ(c.stuck, 10);
  // The same seed gives the same figures, another seed other deals.
  const auto d = dealer.Measure(set.levels[3], 20, 5, CSolver::kDefaultBound);
  const auto again = dealer.Measure(set.levels[3], 20, 5, CSolver::kDefaultBound);
  const auto other = dealer.Measure(set.levels[3], 20, 6, CSolver::kDefaultBound);
  EXPECT_GT(d.states, 0);
  EXPECT_EQ(again.cleared, d.cleared);
  EXPECT_EQ(again.states, d.states);
  EXPECT_NE(other.states, d.states);
  // Solvers on several threads share the deals out, with the same figures.
  levelcheck::CDealer three(3);
  std::vector<int> seen;
  const auto shared = three.Measure(set.levels[3], 20, 5, CSolver::kDefaultBound, [&](int n) { seen.push_back(n); });
  EXPECT_EQ(shared.cleared, d.cleared);
  EXPECT_EQ(shared.stuck, d.stuck);
  EXPECT_EQ(shared.states, d.states);
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// One queue over the whole set: every level's figures as measured alone, and
// the progress level by level in order, each level's count rising to the end.
TEST(LevelCheck, OneQueueOverTheSetGivesEachLevelsOwnFigures) {
  ScratchDir dir("levelcheck");
  dir.Write("1.lvl", LevelText(120, 2, 3, 3, {"oooooooooooo", "oooooooooooo", "oooooooooooo"},
                               {"", ".oooooooooo", ".oooooooooo"}, {"", "", "..oooooo"}));
  dir.Write("2.lvl", LevelText(120, kRow, {"", "", "", "", "", "oooo"}));
  std::filesystem::create_directory(dir.File("3.lvl"));  // unreadable: never dealt
  dir.Write("4.lvl", LevelText(120, {"o#", "#", "", "", "", ".....o"}));
  levelcheck::SetReport set = levelcheck::ReadLevelSet(dir.Dir());
  ASSERT_EQ(set.levels.size(), 4u);
  ASSERT_FALSE(set.levels[2].read);
  levelcheck::CDealer alone;
  std::vector<levelcheck::DealFigures> expected;
  for (const auto& l : set.levels)
    expected.push_back(l.read ? alone.Measure(l, 25, 9, CSolver::kDefaultBound) : levelcheck::DealFigures{});

  levelcheck::CDealer four(4);
  std::vector<std::pair<int, int>> calls;
  four.MeasureAll(set, 25, 9, CSolver::kDefaultBound,
                  [&](const levelcheck::LevelReport& l, int d) { calls.emplace_back(l.number, d); });
  for (std::size_t i = 0; i < set.levels.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& got = set.levels[i].deals;
    EXPECT_EQ(got.deals, set.levels[i].read ? 25 : 0);
    EXPECT_EQ(got.cleared, expected[i].cleared);
    EXPECT_EQ(got.stuck, expected[i].stuck);
    EXPECT_EQ(got.undecided, expected[i].undecided);
    EXPECT_EQ(got.states, expected[i].states);
    EXPECT_EQ(got.moves, expected[i].moves);
  }
  EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end())) << "levels in order, counts rising";
  std::vector<std::pair<int, int>> ends;
  for (const auto& c : calls)
    if (c.second == 25) ends.push_back(c);
  EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{1, 25}, {2, 25}, {4, 25}}));
}

TEST(LevelCheck, ExitStatusSaysWhetherAnythingWarns) {
  ScratchDir good("levelcheck");
  good.Write("1.lvl", LevelText(120, kRow));
  good.Write("2.lvl", LevelText(100, kRow, {"oooo"}));
  Outcome r = RunChecker(good, good.Dir() + " --deals 7 --seed 3");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("level 2: time 100"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Lo: 12 slots, 0 walls, Tough (3): 6 pairs, 0 quads"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cleared 7 of 7 deals (100.0%)"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("level 2: 7 of 7 deals"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("warning:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("undecided: 0 of 14 deals (0.00%)\n2 levels, 0 warning(s), fewest deals cleared: level 1 "
                       "(100.0%)\n"),
            std::string::npos)
      << r.out;
  // With no positions to search, only the deals cleared without a choice
  // are decided, and the share says so.
  r = RunChecker(good, good.Dir() + " --deals 7 --seed 3 --bound 0");
  EXPECT_NE(r.out.find("undecided: 4 of 14 deals (28.57%)\n"), std::string::npos) << r.out;

  ScratchDir bad("levelcheck");
  bad.Write("1.lvl", LevelText(120, kRow));
  bad.Write("2.lvl", LevelText(120, {"ooo"}));
  r = RunChecker(bad, bad.Dir() + " --deals 0");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("  warning: Lo: 3 slots, an odd count"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("cleared"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 levels, 1 warning(s)\n"), std::string::npos) << r.out;

  r = RunChecker(bad, bad.File("missing"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("warning: cannot read the folder"), std::string::npos) << r.out;
  // A level no deal clears warns, though nothing in its layout does: its two
  // stones are walled in apart.
  ScratchDir stuck("levelcheck");
  stuck.Write("1.lvl", LevelText(60, {"o#o#", "###"}));
  r = RunChecker(stuck, stuck.Dir() + " --deals 5");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("  warning: no deal of 5 was cleared: the level cannot be completed\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("1 levels, 1 warning(s)"), std::string::npos) << r.out;

  // A level file that is not there is named as the file it is, not as a folder.
  r = RunChecker(bad, bad.File("3.lvl"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("level 3\n  warning: cannot be read: No such file or directory\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("folder"), std::string::npos) << r.out;

  for (const char* args : {"", "--deals", "--deals x DIR", "DIR --bound -1", "DIR DIR", "--what DIR"})
    EXPECT_EQ(RunChecker(good, args).status, 2) << args;
  // A number the checker cannot take is refused, not cut to another one (a
  // count of deals cut short of its top bits was negative, or asked for more
  // than the memory holds).
  for (const char* args : {" --deals 3000000000", " --deals 99999999999", " --seed 4294967296"}) {
    r = RunChecker(good, good.Dir() + args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("is more than"), std::string::npos) << args << "\n" << r.err;
  }
}

// A numbered file the game cannot play stops the set there as a gap does;
// it gets one warning that says why, and nothing else of it is reported.
TEST(LevelCheck, UnplayableFilesStopTheSetWithOneWarningEach) {
  const std::string good = LevelText(120, kRow);
  struct Case {
    const char* name;
    std::string text;  // "<dir>": a folder in its place; "<locked>": unreadable
    const char* warning;
  } cases[] = {
      {"folder", "<dir>", "cannot be read: Is a directory"},
      {"unreadable", "<locked>", "cannot be read: Permission denied"},
      {"empty", "", "not a level file: the file is empty"},
      {"cut short", good.substr(0, good.find("\n0, 0") + 1), "not a level file: it ends after line 9 of 28"},
      {"text", "Dear diary,\ntoday I made a level.\n", "not a level file: line 2, the time, is no number"},
      {"wide", std::string(good).insert(good.find("\n0, 0") + 1, "1, "),
       "not a level file: line 10 holds more than 16 fields: a board wider than 16 cells"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("levelcheck");
    dir.Write("1.lvl", good);
    dir.Write("3.lvl", good);
    dir.Write("4.lvl", good);
    if (c.text == "<dir>") {
      std::filesystem::create_directory(dir.File("2.lvl"));
    } else {
      dir.Write("2.lvl", c.text == "<locked>" ? good : c.text);
      if (c.text == "<locked>") {
        std::filesystem::permissions(dir.File("2.lvl"), std::filesystem::perms::none);
        if (std::FILE* f = std::fopen(dir.File("2.lvl").c_str(), "r")) {
          std::fclose(f);
          continue;  // root reads it anyway: nothing to see here
        }
      }
    }
    const levelcheck::SetReport set = levelcheck::ReadLevelSet(dir.Dir());
    SCOPED_TRACE(std::string(c.name) + "\n" + AllWarnings(set));
    ASSERT_EQ(set.levels.size(), 4u);
    EXPECT_EQ(set.levels[1].warnings, std::vector<std::string>{c.warning});
    EXPECT_FALSE(set.levels[1].read);
    EXPECT_TRUE(set.levels[0].reachable);
    EXPECT_FALSE(set.levels[2].reachable);
    EXPECT_FALSE(set.levels[3].reachable);
    EXPECT_EQ(set.warnings, std::vector<std::string>{"level 2 cannot be played: level(s) 3, 4 are never reached"});
    std::ostringstream out;
    levelcheck::Print(out, set, false);
    EXPECT_NE(out.str().find("4 levels, 2 warning(s)\n"), std::string::npos) << out.str();
  }
}

TEST(LevelCheck, CommandLineHelpValuesAndASingleFile) {
  ScratchDir dir("levelcheck");
  dir.Write("5.lvl", LevelText(90, kRow));
  Outcome r = RunChecker(dir, "--help");
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--deals N", "--seed S", "--bound B", "--jobs J", "--help", "FILE"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;

  struct Bad {
    std::string args, said;
  } bad[] = {{"--deals x " + dir.Dir(), "--deals: \"x\" is not a whole number of 0 or more"},
             {dir.Dir() + " --jobs", "--jobs needs a value"},
             {"--what " + dir.Dir(), "unknown option --what"}};
  for (const Bad& b : bad) {
    r = RunChecker(dir, b.args);
    EXPECT_EQ(r.status, 2) << b.args;
    EXPECT_NE(r.err.find("tessik_levelcheck: " + b.said + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--jobs J"), std::string::npos) << "and the usage";
  }

  // One file alone: its figures and deals, no set to miss a level 1 in.
  r = RunChecker(dir, dir.File("5.lvl") + " --deals 3");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("level 5: time 90\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cleared 3 of 3 deals"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 levels, 0 warning(s)"), std::string::npos) << r.out;
}
