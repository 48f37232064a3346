// Saves that must not lose rows: a table whose file could not be read, copies
// of the game that save into one file in any order, saves that fail and are
// told once, and a direct write that is stopped before it cuts the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/files.h"
#include "scores/HighScoreTable.h"
#include "tests/common/as_user.h"
#include "tests/common/file_faults.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {

class Table : public CHighScoreTable {
 public:
  using CHighScoreTable::m_unsaved;
};

// A game over as the main window runs it.
void FinishGame(CHighScoreTable& t, const std::string& dir, int score, const char* name) {
  t.m_nLastEntered = -1;
  t.EnterScore(score, name);
  t.SwitchScoreDirectory(dir.c_str(), dir.c_str());
}

bool Lists(const CHighScoreTable& t, const std::string& name, int score) {
  for (int i = 1; i <= CHighScoreTable::kSlots && t.m_pEntry[i]; ++i)
    if (t.m_pEntry[i]->szName == name && t.m_pEntry[i]->nScore == score) return true;
  return false;
}

// The table one copy of the game would leave after playing every game in
// turn: a file read afresh before each, the final score entered by the rule.
class SequentialTable {
 public:
  struct Row {
    std::string name;
    int score;
  };
  explicit SequentialTable(std::vector<Row> rows) : m_rows(std::move(rows)) {
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
  }
  // Slot 14 is the bar once 14 slots are filled; slot 15 is never counted.
  bool Qualifies(int score) const { return m_rows.size() <= 13 || score >= m_rows[13].score; }
  void Enter(const std::string& name, int score) {
    if (!Qualifies(score)) return;
    if (m_rows.size() == 15) m_rows.pop_back();
    auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.score < score; });
    m_rows.insert(at, Row{name, score});
  }
  std::string Text() const {
    std::string s;
    for (const Row& r : m_rows) s += r.name + "\n" + std::to_string(r.score) + "\n";
    return s;
  }

 private:
  std::vector<Row> m_rows;
};

class ScoreSaveTest : public ::testing::Test {
 protected:
  std::string Dir(const std::string& name = "set") {
    fs::create_directories(scratch.path / name);
    return (scratch.path / name).string() + "/";
  }
  // Sets a and b with a row each; t plays "One" (50) in a while no save can
  // replace a file, and goes on to b with the saves still failing.
  void UnsavedInAThenOnToB(Table& t, std::string& a, std::string& b) {
    a = Dir("a");
    b = Dir("b");
    testcommon::WriteFile(a + "score.dat", "Ada\n300\n");
    testcommon::WriteFile(b + "score.dat", "Bea\n30\n");
    t.LoadScores(a.c_str());
    SafeFileSystemCalls() = testcommon::WithFailingRename();
    FinishGame(t, a, 50, "One");
    t.SwitchScoreDirectory(a.c_str(), b.c_str());
  }
  testcommon::ScratchDir scratch{"scoresaves"};
};

// The next open of a "score.dat" fails with g_openError; every other open is real.
int g_openError = 0;
int FailScoreOpenOnce(const char* path, int flags) {
  const std::string p = path;
  if (g_openError && p.size() >= 9 && p.compare(p.size() - 9, 9, "score.dat") == 0) {
    errno = std::exchange(g_openError, 0);
    return -1;
  }
  return ::open(path, flags);
}
// Puts the open call back as it was when the test ends.
struct RealOpenAfter {
  const FileOpenCall real = FileOpenSystemCall();
  ~RealOpenAfter() { FileOpenSystemCall() = real; }
};

}  // namespace

// A file that was there but could not be read at the start is never replaced
// by the few rows entered since: the save merges them into what it holds.
TEST_F(ScoreSaveTest, AFileUnreadableAtTheStartIsMergedNotReplaced) {
  const RealOpenAfter restore;
  FileOpenSystemCall() = FailScoreOpenOnce;
  for (const int err : {EIO, EMFILE}) {
    SCOPED_TRACE(std::strerror(err));
    const std::string dir = Dir(std::to_string(err));
    testcommon::WriteFile(dir + "score.dat", "Ada\n300\nBob\n200\nCy\n100\n");
    Table t;
    g_openError = err;
    t.LoadScores(dir.c_str());
    EXPECT_EQ(t.m_nCount, 0) << "nothing was read";
    t.EnterScore(40, "Current Game");
    FinishGame(t, dir, 250, "Dee");
    EXPECT_EQ(testcommon::ReadFile(dir + "score.dat"), "Ada\n300\nDee\n250\nBob\n200\nCy\n100\n");
    EXPECT_TRUE(Lists(t, "Ada", 300)) << "the table shows the file's rows now";
    EXPECT_EQ(t.m_nCount, 4);

    // Unreadable again when the next game is saved: refused, told, and kept.
    t.EnterScore(5, "Current Game");
    g_openError = err;
    const std::string before = testcommon::ReadFile(dir + "score.dat");
    FinishGame(t, dir, 260, "Eve");
    EXPECT_EQ(testcommon::ReadFile(dir + "score.dat"), before);
    EXPECT_NE(t.TakeSaveReport().find(std::strerror(err)), std::string::npos);
    EXPECT_TRUE(Lists(t, "Eve", 260));
  }
}

// As an ordinary user, a write-only "score.dat" cannot be read: a save that
// cannot see its rows is refused and told, at the start and after a switch
// of sets, and the row goes in once the file can be read.
TEST_F(ScoreSaveTest, AFileThatCannotBeReadIsNotWrittenOver) {
  ASSERT_EQ(chmod(scratch.path.c_str(), 0755), 0);
  const std::string a = Dir("a"), b = Dir("b");
  const std::string old = "Ada\n300\nBob\n200\n";
  testcommon::WriteFile(a + "score.dat", "Al\n10\n");
  testcommon::WriteFile(b + "score.dat", old);
  for (const std::string& d : {a, b}) {
    testcommon::GiveToOrdinaryUser(d);
    testcommon::GiveToOrdinaryUser(d + "score.dat");
  }
  ASSERT_EQ(chmod((b + "score.dat").c_str(), 0200), 0);
  const int code = testcommon::RunAsOrdinaryUser([&] {
    for (const bool viaSwitch : {false, true}) {
      Table t;
      if (viaSwitch) {
        t.LoadScores(a.c_str());
        t.SwitchScoreDirectory(a.c_str(), b.c_str());
        if (t.m_pEntry[1]) return 1;  // another set's rows
      } else {
        t.LoadScores(b.c_str());
      }
      FinishGame(t, b, 250, "Dee");
      chmod((b + "score.dat").c_str(), 0600);
      if (testcommon::ReadFile(b + "score.dat") != old) return 2;
      chmod((b + "score.dat").c_str(), 0200);
      const std::string report = t.TakeSaveReport();
      if (report.find(b + "score.dat") == std::string::npos || report.find("cannot be read") == std::string::npos)
        return 3;
      if (!Lists(t, "Dee", 250)) return 4;
      // Readable again: the kept row goes into the file's rows.
      chmod((b + "score.dat").c_str(), 0600);
      FinishGame(t, b, 5, "Eve");
      if (testcommon::ReadFile(b + "score.dat") != "Ada\n300\nDee\n250\nBob\n200\nEve\n5\n") return 5;
      testcommon::WriteFile(b + "score.dat", old);
      chmod((b + "score.dat").c_str(), 0200);
    }
    return 0;
  });
  SKIP_WITHOUT_ORDINARY_USER(code);
  EXPECT_EQ(code, 0) << "1: the new set shows the old one's rows, 2: the unreadable file was written over, "
                        "3: not told (or told without the file and why), 4: the row was lost, 5: not merged later";
  EXPECT_EQ(testcommon::ReadFile(a + "score.dat"), "Al\n10\n");
}

// Copies of the game saving into one file, in any interleaving of their
// games: after each save the file is what one copy playing the same games one
// after the other would have left. Small scores make ties and full tables common.
TEST_F(ScoreSaveTest, AnyInterleavingOfCopiesLeavesWhatPlayingInTurnWould) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const std::string dir = Dir("s" + std::to_string(seed));
    std::vector<SequentialTable::Row> start;
    for (int i = 0, n = int(rng() % 16); i < n; ++i) start.push_back({"o" + std::to_string(i), int(rng() % 40)});
    // In the order the game writes it: reading an unsorted file sets a bar of
    // its own (the lowest score seen in any sorting pass).
    SequentialTable inTurn(start);
    testcommon::WriteFile(dir + "score.dat", inTurn.Text());

    struct Copy {
      std::unique_ptr<Table> t = std::make_unique<Table>();
      bool playing = false;
      int score = 0;
    };
    std::vector<Copy> copies(1 + seed % 3);
    for (Copy& c : copies) c.t->LoadScores(dir.c_str());
    int games = 0;
    for (int step = 0; step < 300 && !HasFailure(); ++step) {
      Copy& c = copies[rng() % copies.size()];
      if (!c.playing) {
        c.playing = true;
        c.score = 0;
      } else if (rng() % 6 != 0) {
        c.score += int(rng() % 4);
        c.t->EnterScore(c.score, "Current Game");  // the clock's tick
      } else {
        c.playing = false;
        const std::string name = "g" + std::to_string(++games);
        if (!c.t->Qualifies(c.score)) {
          EXPECT_FALSE(inTurn.Qualifies(c.score)) << "a copy refused a score the file would take";
          continue;
        }
        FinishGame(*c.t, dir, c.score, name.c_str());
        inTurn.Enter(name, c.score);
        ASSERT_EQ(testcommon::ReadFile(dir + "score.dat"), inTurn.Text()) << "after " << name;
      }
    }
  }
}

// A save that cannot be written is told once, the rows stay for the next
// save, and a later failure after a save that worked is news again.
TEST_F(ScoreSaveTest, AFailedSaveIsToldOnceAndItsRowsGoInLater) {
  const testcommon::RealCallsAfter restore;
  const std::string dir = Dir();
  testcommon::WriteFile(dir + "score.dat", "Ada\n300\n");
  Table t;
  t.LoadScores(dir.c_str());
  SafeFileSystemCalls() = testcommon::WithFsync(testcommon::FailingFsync);
  t.SwitchScoreDirectory(dir.c_str(), Dir("other").c_str());
  EXPECT_EQ(t.TakeSaveReport(), "") << "a failed save that had nothing new to keep is no news";
  t.SwitchScoreDirectory(Dir("other").c_str(), dir.c_str());
  FinishGame(t, dir, 50, "One");
  const std::string report = t.TakeSaveReport();
  EXPECT_NE(report.find(fs::canonical(dir).string() + "/score.dat"), std::string::npos) << report;
  EXPECT_NE(report.find(std::strerror(EIO)), std::string::npos) << report;
  FinishGame(t, dir, 60, "Two");
  EXPECT_EQ(t.TakeSaveReport(), "") << "told once";
  EXPECT_EQ(testcommon::ReadFile(dir + "score.dat"), "Ada\n300\n");
  EXPECT_TRUE(Lists(t, "One", 50) && Lists(t, "Two", 60));

  SafeFileSystemCalls() = RealSafeFileCalls();
  FinishGame(t, dir, 70, "Three");
  EXPECT_EQ(t.TakeSaveReport(), "");
  EXPECT_EQ(testcommon::ReadFile(dir + "score.dat"), "Ada\n300\nThree\n70\nTwo\n60\nOne\n50\n");
  SafeFileSystemCalls() = testcommon::WithFsync(testcommon::FailingFsync);
  FinishGame(t, dir, 80, "Four");
  EXPECT_NE(t.TakeSaveReport(), "") << "news again after a save that worked";
}

// Rows a set could not take when the player switched to another set are not
// lost: they are back in the table when the set is chosen again, and saved.
TEST_F(ScoreSaveTest, RowsASetCouldNotTakeComeBackWithTheSet) {
  const testcommon::RealCallsAfter restore;
  std::string a, b;
  Table t;
  UnsavedInAThenOnToB(t, a, b);
  SafeFileSystemCalls() = RealSafeFileCalls();
  EXPECT_FALSE(Lists(t, "One", 50)) << "another set's table";
  EXPECT_TRUE(Lists(t, "Bea", 30));
  FinishGame(t, b, 20, "Bo");
  EXPECT_EQ(testcommon::ReadFile(b + "score.dat"), "Bea\n30\nBo\n20\n") << "no row of the other set";
  t.SwitchScoreDirectory(b.c_str(), a.c_str());
  EXPECT_TRUE(Lists(t, "One", 50)) << "back with its set";
  EXPECT_TRUE(t.m_unsaved.empty());
  FinishGame(t, a, 10, "Two");
  EXPECT_EQ(testcommon::ReadFile(a + "score.dat"), "Ada\n300\nOne\n50\nTwo\n10\n");
}

// A full table in dir's score.dat, n1 150 down to n15 10; its text.
static std::string WriteFullTable(const std::string& dir) {
  std::string full;
  for (int i = 1; i <= 15; ++i) full += "n" + std::to_string(i) + "\n" + std::to_string(160 - 10 * i) + "\n";
  testcommon::WriteFile(dir + "score.dat", full);
  return full;
}

// The running game's row leaves the table unsaved; the rows it pushed out of
// a full table are still the file's.
TEST_F(ScoreSaveTest, AWithdrawnGameLeavesTheFileAsItWas) {
  const std::string dir = Dir();
  const std::string full = WriteFullTable(dir);
  Table t;
  t.LoadScores(dir.c_str());
  ASSERT_EQ(t.EnterScore(500, "Current Game"), 1);
  EXPECT_FALSE(Lists(t, "n15", 10)) << "pushed out while the game runs";
  t.WithdrawCurrentEntry();
  EXPECT_EQ(t.m_bCurrentListed, 0);
  EXPECT_EQ(t.m_nMax, 150);
  t.SwitchScoreDirectory(dir.c_str(), Dir("other").c_str());
  EXPECT_EQ(testcommon::ReadFile(dir + "score.dat"), full);
}

// The row a withdrawn game pushed out of a full table is still the file's,
// and the window shows it again at once.
TEST_F(ScoreSaveTest, AWithdrawnGameGivesBackTheRowItPushedOut) {
  const std::string dir = Dir();
  WriteFullTable(dir);
  Table t;
  t.LoadScores(dir.c_str());
  ASSERT_EQ(t.EnterScore(500, "Current Game"), 1);
  ASSERT_FALSE(Lists(t, "n15", 10));
  t.WithdrawCurrentEntry();
  EXPECT_TRUE(Lists(t, "n15", 10));
  EXPECT_NE(t.m_pEntry[CHighScoreTable::kSlots], nullptr);
  EXPECT_EQ(t.m_nCount, 14);
  EXPECT_EQ(t.m_bCurrentListed, 0);
  // Withdrawn where it pushed nothing out, nothing comes back.
  Table small;
  testcommon::WriteFile(dir + "score.dat", "a\n9\n");
  small.LoadScores(dir.c_str());
  ASSERT_EQ(small.EnterScore(3, "Current Game"), 1);
  small.WithdrawCurrentEntry();
  EXPECT_EQ(small.m_pEntry[2], nullptr);
  EXPECT_EQ(std::string(small.m_pEntry[1]->szName), "a");
}

// A direct write (here: a folder that will not let the file be replaced)
// that is stopped after the new, shorter text went in and before the file
// was cut leaves no row of the old text's tail behind it.
TEST_F(ScoreSaveTest, ADirectWriteStoppedBeforeItsCutShowsOnlyTheNewRows) {
  const std::string dir = Dir(), from = Dir("from");
  std::string old;
  for (int i = 1; i <= 15; ++i) old += "a long name " + std::to_string(i) + "\n" + std::to_string(900 - i) + "\n";
  for (const std::string& text : {std::string("Kim\n5\n"), std::string()}) {
    SCOPED_TRACE(text.substr(0, 10));
    testcommon::WriteFile(dir + "score.dat", old);
    testcommon::WriteFile(from + "score.dat", text);
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SafeFileCalls c = RealSafeFileCalls();
      c.renameat = [](int, const char*, int, const char*) {
        errno = EPERM;
        return -1;
      };
      c.ftruncate = [](int, off_t) {
        raise(SIGKILL);
        return -1;
      };
      SafeFileSystemCalls() = c;
      Table t;
      t.LoadScores(from.c_str());
      t.SaveScores(dir.c_str());  // not the file it read: it replaces that one
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped at its cut";
    EXPECT_EQ(testcommon::ReadFile(dir + "score.dat").substr(0, text.size()), text);
    Table t, want;
    t.LoadScores(dir.c_str());
    want.LoadScores(from.c_str());
    ASSERT_EQ(t.m_nCount, want.m_nCount);
    for (int i = 1; i <= 15; ++i) {
      ASSERT_EQ(!t.m_pEntry[i], !want.m_pEntry[i]) << "slot " << i;
      if (!want.m_pEntry[i]) continue;
      EXPECT_STREQ(t.m_pEntry[i]->szName, want.m_pEntry[i]->szName);
      EXPECT_EQ(t.m_pEntry[i]->nScore, want.m_pEntry[i]->nScore);
    }
  }
}

// At the end of the program the rows no save could write get a last chance,
// in their own set's file; the running game's row does not.
TEST_F(ScoreSaveTest, TheEndOfTheProgramSavesWhatNoSaveCouldWrite) {
  const testcommon::RealCallsAfter restore;
  std::string a, b;
  Table t;
  UnsavedInAThenOnToB(t, a, b);
  FinishGame(t, b, 20, "Bo");
  t.EnterScore(99, "Current Game");
  SafeFileSystemCalls() = RealSafeFileCalls();
  t.SaveUnsaved(b.c_str());
  EXPECT_EQ(testcommon::ReadFile(a + "score.dat"), "Ada\n300\nOne\n50\n");
  EXPECT_EQ(testcommon::ReadFile(b + "score.dat"), "Bea\n30\nBo\n20\n");

  // With nothing left unsaved, nothing is written.
  Table u;
  u.LoadScores(b.c_str());
  fs::remove(b + "score.dat");
  u.SaveUnsaved(b.c_str());
  EXPECT_FALSE(fs::exists(b + "score.dat"));
}
