#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scores/HighScoreTable.h"
#include "tests/common/as_user.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {

class Table : public CHighScoreTable {
 public:
  void RefillList() override { ++refills; }
  int refills = 0;
};

class ScoreFileTest : public ::testing::Test {
 protected:

  // A level directory as the game holds it: with its trailing separator.
  std::string Dir(const std::string& name = "set") {
    fs::create_directories(root / name);
    return (root / name).string() + "/";
  }
  static void Write(const std::string& dir, const std::string& bytes) {
    std::ofstream(dir + "score.dat", std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& dir) {
    std::ifstream in(dir + "score.dat", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // "n1\n900\nn2\n800\n..." with descending scores.
  static std::string Sorted(int n, int top = 1500, int step = 100) {
    std::string s;
    for (int i = 1; i <= n; ++i)
      s += "n" + std::to_string(i) + "\n" + std::to_string(top - step * (i - 1)) + "\n";
    return s;
  }

  testcommon::ScratchDir scratch{"scores"};
  const fs::path& root = scratch.path;
};

std::vector<std::string> Names(const CHighScoreTable& t) {
  std::vector<std::string> v;
  for (int i = 1; i <= CHighScoreTable::kSlots && t.m_pEntry[i]; ++i) v.push_back(t.m_pEntry[i]->szName);
  return v;
}

// What every operation must leave behind, whatever the file held.
void ExpectInvariants(const CHighScoreTable& t) {
  EXPECT_EQ(t.m_pEntry[0], nullptr);
  int filled = 0;
  bool gap = false;
  for (int i = 1; i <= CHighScoreTable::kSlots; ++i) {
    const HighScoreEntry* e = t.m_pEntry[i];
    if (!e) {
      gap = true;
      continue;
    }
    EXPECT_FALSE(gap) << "slot " << i << " filled after an empty slot";
    ++filled;
    EXPECT_NE(std::memchr(e->szName, '\0', sizeof e->szName), nullptr);
    if (i > 1) {
      EXPECT_LE(e->nScore, t.m_pEntry[i - 1]->nScore) << "slot " << i;
    }
    for (int j = i + 1; j <= CHighScoreTable::kSlots; ++j) EXPECT_NE(e, t.m_pEntry[j]);
  }
  EXPECT_EQ(t.m_nCount, filled > 14 ? 14 : filled);
  ASSERT_NE(t.m_pCurrent, nullptr);
  bool listed = false;
  for (int i = 1; i <= CHighScoreTable::kSlots; ++i) listed |= t.m_pEntry[i] == t.m_pCurrent;
  EXPECT_EQ(listed, t.m_bCurrentListed == 1);
}

TEST_F(ScoreFileTest, NewTableHasABlankCurrentEntryAndTakesAnyScoreOnceItChanges) {
  Table t;
  EXPECT_EQ(t.m_nLowest, 10000);
  EXPECT_EQ(t.m_nLastEntered, 0);
  EXPECT_EQ(t.m_pCurrent->szName[0], '\0');
  ExpectInvariants(t);
  // The clock's first ticks at a score of 0 are refused until the score moves.
  EXPECT_EQ(t.EnterScore(0, "Current Game"), 0);
  EXPECT_EQ(t.refills, 0);
  EXPECT_EQ(t.EnterScore(-20, "Current Game"), 1);
  EXPECT_EQ(t.m_pEntry[1], t.m_pCurrent);
  EXPECT_EQ(t.refills, 1);
  ExpectInvariants(t);
}

TEST_F(ScoreFileTest, WhoQualifiesDependsOnSlotFourteen) {
  struct Case {
    int filled, score, qualifies;
  };
  // Scores run 1500, 1400, ...: slot 14 holds 200, slot 15 holds 100.
  const Case cases[] = {
      {0, INT_MIN, 1}, {13, -1000, 1},                  // room left: anything enters
      {14, 199, 0},    {14, 200, 1},  {14, 5000, 1},    // slot 15 free, but 14 is the bar
      {15, 150, 0},    {15, 100, 0},  {15, 200, 1},     // slot 15 is never counted
  };
  for (const Case& c : cases) {
    std::string dir = Dir("q" + std::to_string(c.filled));
    Write(dir, Sorted(c.filled));
    Table t;
    t.LoadScores(dir.c_str());
    SCOPED_TRACE(testing::Message() << c.filled << " filled, score " << c.score);
    EXPECT_EQ(t.m_nCount, c.filled > 14 ? 14 : c.filled);
    if (c.filled >= 14) {
      EXPECT_EQ(t.m_nLowest, 200);
    }
    EXPECT_EQ(t.Qualifies(c.score), c.qualifies);
  }
}

TEST_F(ScoreFileTest, EmptyTableCounts) {
  std::string dir = Dir();
  Write(dir, "");
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(t.m_nCount, 0);
  EXPECT_EQ(t.m_nLowest, 1000000);
  EXPECT_EQ(t.m_nMax, 0);
  EXPECT_EQ(t.refills, 1);
  EXPECT_EQ(t.Qualifies(INT_MIN), 1);
}

TEST_F(ScoreFileTest, NewcomerInAFullTableReplacesSlotFifteenAndClimbs) {
  std::string dir = Dir();
  Write(dir, Sorted(15));
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(t.m_nMax, 1500);
  ASSERT_EQ(t.EnterScore(250, "Current Game"), 1);
  // n15 (100) is gone; the newcomer climbed over n14 (200), which fell to slot 15.
  std::vector<std::string> want;
  for (int i = 1; i <= 13; ++i) want.push_back("n" + std::to_string(i));
  want.push_back("Current Game");
  want.push_back("n14");
  EXPECT_EQ(Names(t), want);
  // n14 was seen in slot 14 before it was swapped down, so it stays the bar.
  EXPECT_EQ(t.m_nLowest, 200);
  EXPECT_EQ(t.m_nCount, 14);
  ExpectInvariants(t);

  // The running score keeps moving the same row; nothing is appended again.
  ASSERT_EQ(t.EnterScore(2000, "Current Game"), 1);
  EXPECT_EQ(t.m_pEntry[1], t.m_pCurrent);
  EXPECT_EQ(t.m_nMax, 2000);
  EXPECT_EQ(Names(t).back(), "n14");
  ExpectInvariants(t);
}

TEST_F(ScoreFileTest, NewcomerEqualToSlotFourteenStaysBelowIt) {
  std::string dir = Dir();
  Write(dir, Sorted(15));
  Table t;
  t.LoadScores(dir.c_str());
  ASSERT_EQ(t.EnterScore(200, "Eve"), 1);
  EXPECT_EQ(t.m_pEntry[14]->szName, std::string("n14"));
  EXPECT_EQ(t.m_pEntry[15], t.m_pCurrent);
  EXPECT_EQ(t.m_nLowest, 200);
  // Slot 15 is not counted, so the newcomer there is not the bar either.
  t.m_pCurrent->nScore = 150;
  t.SortTable();
  EXPECT_EQ(t.m_nLowest, 200);
  ExpectInvariants(t);
}

TEST_F(ScoreFileTest, LoadingSortsAndEqualScoresKeepTheirFileOrder) {
  std::string dir = Dir();
  Write(dir, "a\n5\nb\n9\nc\n5\nd\n-3\ne\n9\nf\n5\n");
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "e", "a", "c", "f", "d"}));
  EXPECT_EQ(t.m_nMax, 9);
  EXPECT_EQ(t.m_nLowest, -3);
  ExpectInvariants(t);
  // A newcomer that only equals an entry ends below it.
  ASSERT_EQ(t.EnterScore(9, "new"), 1);
  EXPECT_EQ(Names(t)[2], "new");
}

TEST_F(ScoreFileTest, SameScoreTwiceIsRefusedEvenUnderAnotherName) {
  Table t;
  ASSERT_EQ(t.EnterScore(40, "Current Game"), 1);
  EXPECT_EQ(t.EnterScore(40, "Bob"), 0);
  EXPECT_STREQ(t.m_pCurrent->szName, "Current Game");
  EXPECT_EQ(t.refills, 1);
  // The game over resets the guard, so an unchanged final score still counts.
  t.m_nLastEntered = -1;
  ASSERT_EQ(t.EnterScore(40, "Bob"), 1);
  EXPECT_STREQ(t.m_pEntry[1]->szName, "Bob");
  EXPECT_EQ(t.m_pEntry[2], nullptr);
}

TEST_F(ScoreFileTest, FifteenEntriesSaveBackByteForByte) {
  std::string dir = Dir();
  std::string bytes;
  for (int i = 0; i < 15; ++i) {
    int score = 70000 - 9000 * i;  // ends below zero
    bytes += (i == 3 ? std::string("ÄÖÜ äöü") : "player " + std::to_string(i)) + "\n" +
             std::to_string(score) + "\n";
  }
  Write(dir, bytes);
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(t.m_pEntry[15]->nScore, 70000 - 9000 * 14);
  EXPECT_LT(t.m_pEntry[15]->nScore, 0);
  std::string out = Dir("out");
  t.SaveScores(out.c_str());
  EXPECT_EQ(Read(out), bytes);
  // Only the file is left in the directory: the temporary one was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

TEST_F(ScoreFileTest, CrLfAndLfLoadAlike) {
  std::string lf = Dir("lf"), crlf = Dir("crlf");
  Write(lf, "Ann\n300\nBo b\n-7\n");
  Write(crlf, "Ann\r\n300\r\nBo b\r\n-7\r\n");
  Table a, b;
  a.LoadScores(lf.c_str());
  b.LoadScores(crlf.c_str());
  ASSERT_EQ(Names(a), (std::vector<std::string>{"Ann", "Bo b"}));
  EXPECT_EQ(Names(b), Names(a));
  EXPECT_EQ(b.m_pEntry[1]->nScore, 300);
  EXPECT_EQ(b.m_pEntry[2]->nScore, -7);
  // Written back, the file has LF line ends only.
  std::string out = Dir("out");
  b.SaveScores(out.c_str());
  EXPECT_EQ(Read(out), "Ann\n300\nBo b\n-7\n");
}

TEST_F(ScoreFileTest, OddContentStillMakesEntries) {
  struct Case {
    std::string file;
    std::vector<std::string> names;
    std::vector<int> scores;
  };
  const Case cases[] = {
      // A name without its score line takes the number the name starts with.
      {"a\n10\n42nd\n", {"42nd", "a"}, {42, 10}},
      {"a\n10\nlast", {"a", "last"}, {10, 0}},
      // Blank names, scores without digits, white space before the number.
      {"\n\nx\n  -12 pts\n", {"", "x"}, {0, -12}},
      // A name line longer than the read buffer: its rest is read as the score line.
      {std::string(253, 'n') + "77\n5\n", {std::string(19, 'n'), "5"}, {77, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 20));
    std::string dir = Dir();
    Write(dir, c.file);
    Table t;
    t.LoadScores(dir.c_str());
    ExpectInvariants(t);
    EXPECT_EQ(Names(t), c.names);
    for (std::size_t i = 0; i < c.scores.size() && t.m_pEntry[i + 1]; ++i)
      EXPECT_EQ(t.m_pEntry[i + 1]->nScore, c.scores[i]);
  }
}

TEST_F(ScoreFileTest, OnlyTheFirstFifteenPairsAreRead) {
  std::string dir = Dir();
  Write(dir, Sorted(20, 100, -1));  // ascending 100..119, so a late pair would sort first
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(t.m_nMax, 114);
  EXPECT_EQ(t.m_pEntry[1]->szName, std::string("n15"));
  EXPECT_EQ(t.m_pEntry[15]->szName, std::string("n1"));
}

TEST_F(ScoreFileTest, HostileFilesNeitherCrashNorOverrun) {
  std::mt19937 rng(7);
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += char(rng() & 0xFF);
  const std::string cases[] = {
      "",
      "Ann\n30",                      // truncated inside the score line
      "Ann\n300\nBo",                 // truncated inside a name
      garbage,                        // random bytes, NULs and lone CRs included
      std::string(10000, '7') + "\n", // one huge number in pieces of 253
      std::string(10000, 'x'),        // one huge name, no line end at all
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.substr(0, 20));
    std::string dir = Dir();
    Write(dir, bytes);
    Table t;
    t.LoadScores(dir.c_str());
    ExpectInvariants(t);
    t.EnterScore(123, "Current Game");
    t.EnterScore(INT_MAX, "Current Game");
    ExpectInvariants(t);
    t.SaveScores(dir.c_str());
  }
  // The digits come as 15 entries whose numbers are held at the int range.
  std::string dir = Dir();
  Write(dir, std::string(10000, '7') + "\n");
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_NE(t.m_pEntry[15], nullptr);
  EXPECT_EQ(t.m_nMax, INT_MAX);
}

TEST_F(ScoreFileTest, LongNamesAreCutAtACharacterBoundary) {
  struct Case {
    std::string name, stored;
  };
  const std::string s17(17, 'a'), s18(18, 'a');
  const Case cases[] = {
      {"Current Game", "Current Game"},
      {std::string(19, 'z'), std::string(19, 'z')},
      {std::string(40, 'z'), std::string(19, 'z')},
      {s17 + "é", s17 + "é"},                // two bytes ending at 19: fits
      {s18 + "é", s18},                      // would split the é
      {s18 + "€x", s18},                     // three bytes starting at 19
      {s17 + "€", s17},                      // three bytes straddling 19
      {s17 + "a😀", s18},                    // four bytes
      {std::string(16, 'a') + "😀x", std::string(16, 'a')},
      {std::string(25, '\x80'), std::string(19, '\x80')},  // not UTF-8: plain cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HighScoreEntry e;
    CHighScoreTable::CopyName(&e, c.name.c_str());
    EXPECT_EQ(std::string(e.szName), c.stored);
  }
  // The same cut applies to a name from the file.
  std::string dir = Dir();
  Write(dir, s18 + "é\n5\n");
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(std::string(t.m_pEntry[1]->szName), s18);
}

TEST_F(ScoreFileTest, MissingFileOrOverlongPathChangesNothing) {
  std::string dir = Dir();
  Write(dir, Sorted(3));
  Table t;
  t.LoadScores(dir.c_str());
  ASSERT_EQ(t.EnterScore(5000, "Current Game"), 1);
  HighScoreEntry* current = t.m_pCurrent;
  const int refills = t.refills;

  std::string longDir = Dir() + std::string(251, 'd') + "/";  // fits a directory name, not the path
  fs::create_directories(longDir);
  for (const std::string& d : {Dir("empty"), longDir}) {
    t.LoadScores(d.c_str());
    EXPECT_EQ(t.m_pCurrent, current);
    EXPECT_EQ(t.m_nCount, 4);
    EXPECT_EQ(t.refills, refills);
  }
  // The overlong path is never written to either.
  t.SaveScores(longDir.c_str());
  EXPECT_TRUE(fs::is_empty(longDir));
  // A directory that does not exist cannot take the file.
  t.SaveScores((dir + "nowhere/").c_str());
  EXPECT_FALSE(fs::exists(dir + "nowhere"));
}

// A name pasted into the Game Over field may hold line ends: the file keeps a
// name on one line, or every row after it would lose its pairing.
TEST_F(ScoreFileTest, ANameWithLineEndsStaysOneLineOfTheFile) {
  std::string dir = Dir();
  Write(dir, Sorted(2, 500));
  Table t;
  t.LoadScores(dir.c_str());
  t.m_nLastEntered = -1;
  ASSERT_EQ(t.EnterScore(600, "Bob\nEvil\r\n42"), 1);
  t.SwitchScoreDirectory(dir.c_str(), dir.c_str());
  EXPECT_EQ(Read(dir), "Bob Evil  42\n600\nn1\n500\nn2\n400\n");
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Bob Evil  42", "n1", "n2"}));
}

TEST_F(ScoreFileTest, GameOverSavesTheNamedEntryAndStartsABlankOne) {
  std::string dir = Dir();
  Write(dir, Sorted(2, 500));
  Table t;
  t.LoadScores(dir.c_str());
  ASSERT_EQ(t.EnterScore(450, "Current Game"), 1);
  ASSERT_EQ(t.EnterScore(600, "Current Game"), 1);
  t.m_nLastEntered = -1;
  ASSERT_EQ(t.EnterScore(600, "Kim"), 1);
  t.SwitchScoreDirectory(dir.c_str(), dir.c_str());
  EXPECT_EQ(Read(dir), "Kim\n600\nn1\n500\nn2\n400\n");
  EXPECT_EQ(t.m_bCurrentListed, 0);
  EXPECT_EQ(t.m_nLastEntered, -1);
  EXPECT_EQ(t.m_pCurrent->szName[0], '\0');
  ExpectInvariants(t);
  // The next game's score of 0 is taken at its first tick.
  EXPECT_EQ(t.EnterScore(0, "Current Game"), 1);
  EXPECT_EQ(Names(t).size(), 4u);
}

TEST_F(ScoreFileTest, SwitchToADirectoryWithoutAFile) {
  std::string a = Dir("a"), b = Dir("b");
  Write(a, Sorted(3));
  {
    // Another level set has a table of its own: it starts empty.
    Table t;
    t.LoadScores(a.c_str());
    ASSERT_EQ(t.EnterScore(2000, "Current Game"), 1);
    t.SwitchScoreDirectory(a.c_str(), b.c_str());
    EXPECT_EQ(Read(a), "Current Game\n2000\n" + Sorted(3));
    EXPECT_EQ(t.m_pEntry[1], nullptr);
    EXPECT_EQ(t.m_nCount, 0);
    EXPECT_EQ(t.m_nMax, 0);
    ExpectInvariants(t);
    EXPECT_EQ(t.EnterScore(10, "Current Game"), 1);
    t.SwitchScoreDirectory(b.c_str(), a.c_str());
    EXPECT_EQ(Read(b), "Current Game\n10\n");
    EXPECT_EQ(Names(t).size(), 4u);
  }
  {
    // The same directory that could not take the save keeps its rows; the
    // finished game becomes an ordinary row beside a new blank entry.
    std::string gone = a + "gone/";
    Table t;
    t.LoadScores(a.c_str());
    ASSERT_EQ(t.EnterScore(1450, "Lee"), 1);
    HighScoreEntry* lee = t.m_pCurrent;
    t.SwitchScoreDirectory(gone.c_str(), gone.c_str());
    EXPECT_EQ(t.m_nCount, 5);
    EXPECT_NE(t.m_pCurrent, lee);
    EXPECT_EQ(t.m_pEntry[3], lee);
    ExpectInvariants(t);
    ASSERT_EQ(t.EnterScore(3000, "Current Game"), 1);
    EXPECT_EQ(Names(t).size(), 6u);
    ExpectInvariants(t);
  }
}

}  // namespace

// A game over as the main window runs it: the final score under the player's
// name, then the save and the read-back in the same directory.
static void FinishGame(CHighScoreTable& t, const std::string& dir, int score, const char* name) {
  t.m_nLastEntered = -1;
  t.EnterScore(score, name);
  t.SwitchScoreDirectory(dir.c_str(), dir.c_str());
}

static bool Lists(const CHighScoreTable& t, const char* name, int score) {
  for (int i = 1; i <= CHighScoreTable::kSlots && t.m_pEntry[i]; ++i)
    if (std::strcmp(t.m_pEntry[i]->szName, name) == 0 && t.m_pEntry[i]->nScore == score) return true;
  return false;
}

// As an ordinary user (root ignores permissions): a save that cannot replace
// the file must not lose the new row, and must not replace what it may not.
TEST_F(ScoreFileTest, UnwritableFoldersAndFilesLoseNoRowAndChangeNothingTheyMayNot) {
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  struct Case {
    const char* what;
    bool hasFile;
    mode_t fileMode, dirMode;
    std::string fileAfter;  // the file once the game is over
  } cases[] = {
      {"read-only folder, writable file: written in place", true, 0644, 0555,
       "First\n194\n" + Sorted(2, 100, 50)},
      {"read-only folder, no file", false, 0, 0555, ""},
      {"read-only file in a writable folder: left as it is", true, 0444, 0755, Sorted(2, 100, 50)},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = Dir("set" + std::to_string(++n));
    if (c.hasFile) {
      Write(dir, Sorted(2, 100, 50));
      testcommon::GiveToOrdinaryUser(dir + "score.dat");
      ASSERT_EQ(chmod((dir + "score.dat").c_str(), c.fileMode), 0);
    }
    testcommon::GiveToOrdinaryUser(dir);
    ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
    const int code = testcommon::RunAsOrdinaryUser([&] {
      Table t;
      t.LoadScores(dir.c_str());
      FinishGame(t, dir, 194, "First");
      // The row is in the table (and so in the window) whatever the file took.
      if (!Lists(t, "First", 194)) return 1;
      if (t.m_pEntry[1] == t.m_pCurrent || t.m_bCurrentListed) return 2;
      return 0;
    });
    chmod(dir.c_str(), 0755);
    SKIP_WITHOUT_ORDINARY_USER(code);
    EXPECT_EQ(code, 0) << c.what << " (1: the row was lost, 2: it is still the running game's)";
    EXPECT_EQ(c.hasFile ? Read(dir) : std::string(), c.fileAfter) << c.what;
    EXPECT_EQ(fs::exists(dir + "score.dat"), c.hasFile) << c.what;
    if (c.hasFile) {
      struct stat st;
      ASSERT_EQ(stat((dir + "score.dat").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.what;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), c.hasFile ? 1 : 0)
        << c.what << ": nothing else in the folder";
  }
}

// Two copies of the game in one folder: each save merges what the other saved
// since its load, by the table's order, and both copies play on.
TEST_F(ScoreFileTest, TwoCopiesInOneFolderLoseNoRow) {
  std::string dir = Dir();
  Write(dir, Sorted(2, 170, 2));  // n1 170, n2 168
  Table a, b;
  a.LoadScores(dir.c_str());
  b.LoadScores(dir.c_str());
  FinishGame(a, dir, 194, "First");
  FinishGame(b, dir, 168, "Second");
  EXPECT_EQ(Read(dir), "First\n194\nn1\n170\nn2\n168\nSecond\n168\n")
      << "an equal newcomer goes below the row that was there first";
  EXPECT_EQ(Names(b), (std::vector<std::string>{"First", "n1", "n2", "Second"}));
  ExpectInvariants(b);
  // A sees B's row at its next save, and B's later game merges A's again.
  a.EnterScore(10, "Current Game");
  FinishGame(a, dir, 200, "Third");
  EXPECT_EQ(Read(dir), "Third\n200\nFirst\n194\nn1\n170\nn2\n168\nSecond\n168\n");
  FinishGame(b, dir, 1, "Fourth");
  EXPECT_EQ(Read(dir), "Third\n200\nFirst\n194\nn1\n170\nn2\n168\nSecond\n168\nFourth\n1\n");
  EXPECT_EQ(Names(a).size(), 5u);
  EXPECT_EQ(Names(b).size(), 6u);
  ExpectInvariants(a);
  EXPECT_EQ(b.m_pCurrent->szName[0], '\0');
  EXPECT_EQ(b.EnterScore(5, "Current Game"), 1) << "B plays on";
}

TEST_F(ScoreFileTest, TwoCopiesStartedBeforeThereWasAFileLoseNoRow) {
  std::string dir = Dir();
  Table a, b;
  a.LoadScores(dir.c_str());
  b.LoadScores(dir.c_str());
  FinishGame(a, dir, 50, "First");
  FinishGame(b, dir, 60, "Second");
  EXPECT_EQ(Read(dir), "Second\n60\nFirst\n50\n");
  // A table saved somewhere it was not loaded from replaces what is there.
  std::string other = Dir("other");
  Write(other, "Old\n999\n");
  b.SaveScores(other.c_str());
  EXPECT_EQ(Read(other), "Second\n60\nFirst\n50\n");
}

TEST_F(ScoreFileTest, TwoCopiesOfAFullTableKeepTheBestFifteen) {
  std::string dir = Dir();
  Write(dir, Sorted(15, 1500, 100));  // 1500 down to 100
  Table a, b;
  a.LoadScores(dir.c_str());
  b.LoadScores(dir.c_str());
  FinishGame(a, dir, 1000, "A");
  FinishGame(b, dir, 950, "B");
  Table check;
  check.LoadScores(dir.c_str());
  EXPECT_TRUE(Lists(check, "A", 1000));
  EXPECT_TRUE(Lists(check, "B", 950));
  EXPECT_FALSE(Lists(check, "n15", 100));
  EXPECT_FALSE(Lists(check, "n14", 200));
  EXPECT_TRUE(Lists(check, "n13", 300));
  ExpectInvariants(check);
}

// A 252-character name ends in CR LF: the pair falls across two read pieces
// and is still one line end, so the score stays with its name.
TEST_F(ScoreFileTest, CrLfAcrossTwoReadPiecesEndsOneLine) {
  std::string dir = Dir();
  const std::string longName(252, 'x');
  Write(dir, longName + "\r\n300\r\nBo\r\n200\r\n");
  Table t;
  t.LoadScores(dir.c_str());
  ASSERT_EQ(Names(t).size(), 2u);
  EXPECT_EQ(t.m_pEntry[1]->nScore, 300);
  EXPECT_EQ(std::string(t.m_pEntry[2]->szName), "Bo");
  EXPECT_EQ(t.m_pEntry[2]->nScore, 200);
}

// Something that is not a regular file in place of the score file would block
// the reader: it counts as missing, and a save leaves it alone.
TEST_F(ScoreFileTest, AFifoInPlaceOfTheFileCountsAsMissing) {
  std::string dir = Dir();
  ASSERT_EQ(mkfifo((dir + "score.dat").c_str(), 0644), 0);
  alarm(20);  // a blocked open would hang here
  Table t;
  t.LoadScores(dir.c_str());
  EXPECT_EQ(t.m_nCount, 0);
  FinishGame(t, dir, 50, "Al");
  alarm(0);
  EXPECT_TRUE(fs::is_fifo(dir + "score.dat"));
  EXPECT_TRUE(Lists(t, "Al", 50)) << "the failed save keeps the row";
}

// A level set's "score.dat" that links to a file of another name (say one
// of the player's own) is never replaced by score rows: the save is refused
// and told, and the rows stay for a save that can write them.
TEST_F(ScoreFileTest, ALinkToAnotherKindOfFileIsNotSavedThrough) {
  std::string dir = Dir(), store = Dir("store");
  const std::string text = "export PATH=$HOME/bin:$PATH\n";
  { std::ofstream(store + "notes.txt") << text; }
  fs::create_symlink("../store/notes.txt", dir + "score.dat");
  Table t;
  t.LoadScores(dir.c_str());
  FinishGame(t, dir, 150, "Lin");
  std::ifstream in(store + "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_TRUE(fs::is_symlink(dir + "score.dat"));
  EXPECT_TRUE(Lists(t, "Lin", 150)) << "the refused save keeps the row";
  const std::string report = t.TakeSaveReport();
  EXPECT_NE(report.find("notes.txt"), std::string::npos) << report;
  EXPECT_NE(report.find("no score file"), std::string::npos) << report;
}

// A score file that is a link is saved through it, and keeps mode and owner.
TEST_F(ScoreFileTest, ALinkedScoreFileIsSavedThroughTheLink) {
  std::string dir = Dir(), store = Dir("store");
  Write(store, Sorted(1, 100));
  ASSERT_EQ(chmod((store + "score.dat").c_str(), 0600), 0);
  testcommon::GiveToOrdinaryUser(store + "score.dat");
  fs::create_symlink("../store/score.dat", dir + "score.dat");
  struct stat before;
  ASSERT_EQ(stat((store + "score.dat").c_str(), &before), 0);
  Table t;
  t.LoadScores(dir.c_str());
  FinishGame(t, dir, 150, "Lin");
  EXPECT_TRUE(fs::is_symlink(dir + "score.dat"));
  EXPECT_EQ(Read(store), "Lin\n150\nn1\n100\n");
  struct stat after;
  ASSERT_EQ(stat((store + "score.dat").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(std::distance(fs::directory_iterator(store), fs::directory_iterator()), 1);
}
