#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>

#include "fakes.h"
#include "tests/common/as_user.h"

namespace {

struct LevelSet : ::testing::Test {
  Seams seams;
  ScratchDir dir;
  CBoard board;
  void SetUp() override { board.SetLevelDir(dir.Dir().c_str()); }
  void Put(int n, int time, int dLo = 0) {
    dir.Write(std::to_string(n) + ".lvl", LevelText(time, dLo, 0, 0, {"oo"}));
  }
};

}  // namespace

TEST_F(LevelSet, SetLevelDirFeedsBothDirectories) {
  EXPECT_EQ(std::string(board.m_szLevelDir), dir.Dir());
  EXPECT_EQ(std::string(board.m_level.m_szDir), dir.Dir());
}

TEST_F(LevelSet, LongDirectoriesAreCutToEachField) {
  const std::string longDir(400, 'd');
  board.SetLevelDir(longDir.c_str());
  EXPECT_EQ(std::string(board.m_szLevelDir), longDir.substr(0, 279));
  EXPECT_EQ(std::string(board.m_level.m_szDir), longDir.substr(0, 254));
  // The fields after them are untouched.
  board.m_level.m_szName[0] = 'Z';
  board.SetLevelDir(longDir.c_str());
  EXPECT_EQ(board.m_level.m_szName[0], 'Z');
  EXPECT_EQ(board.m_nDifficulty[0], 0);
  EXPECT_EQ(board.m_level.LoadNumber(1), -1);
}

TEST_F(LevelSet, StepsThroughNumberedFiles) {
  Put(1, 120, 1);
  Put(2, 90, 2);
  EXPECT_EQ(board.NextLevelFile(), 0);
  EXPECT_EQ(board.m_nLevel, 1);
  EXPECT_EQ(board.m_nLevelTime, 120);
  EXPECT_EQ(board.m_nDifficulty[0], 1);
  EXPECT_EQ(board.NextLevelFile(), 0);
  EXPECT_EQ(board.m_nLevel, 2);
  EXPECT_EQ(board.m_nLevelTime, 90);

  // A missing file restores the number but still copies the unchanged record.
  board.m_nLevelTime = 5;
  board.m_nDifficulty[0] = 3;
  EXPECT_EQ(board.NextLevelFile(), -1);
  EXPECT_EQ(board.m_nLevel, 2);
  EXPECT_EQ(board.m_nLevelTime, 90);
  EXPECT_EQ(board.m_nDifficulty[0], 2);

  EXPECT_EQ(board.PrevLevelFile(), 0);
  EXPECT_EQ(board.m_nLevel, 1);
  EXPECT_EQ(board.m_nLevelTime, 120);
  EXPECT_EQ(board.PrevLevelFile(), -1);  // asks for 0.lvl
  EXPECT_EQ(board.m_nLevel, 1);

  board.m_nLevel = 7;
  EXPECT_EQ(board.FirstLevelFile(), 0);
  EXPECT_EQ(board.m_nLevel, 1);
}

// Every step that finds no file still copies the level record's time and
// difficulties over what the board held (an edit of them, say).
TEST_F(LevelSet, AFailedStepCopiesTheUnchangedRecord) {
  Put(1, 120, 1);
  const std::string missing = dir.File("8.lvl");
  struct Case {
    const char* step;
    std::function<int()> run;
    int result, level;
  } cases[] = {
      {"next", [&] { return board.NextLevelFile(); }, -1, 1},
      {"prev", [&] { return board.PrevLevelFile(); }, -1, 1},
      {"load", [&] { return board.LoadLevelFile(missing.c_str()); }, 0, 8},
  };
  for (const auto& c : cases) {
    board.FirstLevelFile();
    board.m_nLevelTime = 5;
    board.m_nDifficulty[0] = 3;
    board.m_nDifficulty[2] = 2;
    EXPECT_EQ(c.run(), c.result) << c.step;
    EXPECT_EQ(board.m_nLevel, c.level) << c.step;
    EXPECT_EQ(board.m_nLevelTime, 120) << c.step;
    EXPECT_EQ(board.m_nDifficulty[0], 1) << c.step;
    EXPECT_EQ(board.m_nDifficulty[2], 0) << c.step;
  }
}

TEST_F(LevelSet, PrevAskForZeroAndMinusOneFiles) {
  Put(0, 11);
  dir.Write("-1.lvl", LevelText(22, 0, 0, 0, {}));
  board.m_nLevel = 1;
  EXPECT_EQ(board.PrevLevelFile(), 0);
  EXPECT_EQ(board.m_nLevelTime, 11);
  EXPECT_EQ(board.m_nLevel, 0);
  EXPECT_EQ(board.PrevLevelFile(), 0);
  EXPECT_EQ(board.m_nLevelTime, 22);
  EXPECT_EQ(board.m_nLevel, -1);
}

TEST_F(LevelSet, LoadLevelFileTakesTheNumberAfterTheLastSlash) {
  ScratchDir other;
  other.Write("12.lvl", LevelText(45, 2, 0, 0, {}));
  other.Write("level3.lvl", LevelText(46, 0, 0, 0, {}));
  struct Case {
    std::string path;
    int level;
    int time;
  } cases[] = {
      {other.File("12.lvl"), 12, 45},
      {other.File("level3.lvl"), 0, 46},
      {other.File("12.lvl"), 12, 45},
      {other.File("99.lvl"), 99, 45},  // missing: the record keeps what it held
      {other.File("99999999999.lvl"), INT_MAX, 45},  // past the int range: held to it
      {other.File("-3.lvl"), -3, 45},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(board.LoadLevelFile(c.path.c_str()), 0);
    EXPECT_EQ(board.m_nLevel, c.level) << c.path;
    EXPECT_EQ(board.m_nLevelTime, c.time) << c.path;
  }

  // Stepping on from the ends of the int range finds no level and keeps the number.
  board.LoadLevelFile(other.File("99999999999.lvl").c_str());
  EXPECT_EQ(board.NextLevelFile(), -1);
  EXPECT_EQ(board.m_nLevel, INT_MAX);
  board.LoadLevelFile(other.File("-99999999999.lvl").c_str());
  EXPECT_EQ(board.PrevLevelFile(), -1);
  EXPECT_EQ(board.m_nLevel, INT_MIN);

  // Without a slash the number stays; stepping goes on in the level directory.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(other.path);
  board.m_nLevel = 4;
  EXPECT_EQ(board.LoadLevelFile("12.lvl"), 0);
  EXPECT_EQ(board.m_nLevel, 4);
  std::filesystem::current_path(cwd);
  Put(5, 77);
  EXPECT_EQ(board.NextLevelFile(), 0);
  EXPECT_EQ(board.m_nLevelTime, 77);
}

TEST_F(LevelSet, SaveWritesTheBoardsLayersAndProperties) {
  board.SetCell(0, 0, 0, 255);
  board.SetCell(1, 0, 0, 7);
  board.SetCell(5, 5, 2, 1);
  board.m_nLevelTime = 150;
  board.m_nDifficulty[1] = 3;
  board.m_level.m_cells[0][40] = 1;  // the record's template is not what gets saved
  EXPECT_EQ(board.SaveLevelFile(dir.File("9.lvl").c_str()), 0);
  EXPECT_EQ(board.m_level.m_nTime, 150);

  const std::string text = dir.Read("9.lvl");
  EXPECT_EQ(text.substr(0, 24), "Test\n150\n0\n3\n0\n0\n0\n0\n2, ");
  CLevel back;
  ASSERT_EQ(back.Load(dir.File("9.lvl").c_str()), 0);
  EXPECT_EQ(back.m_cells[0][0], 2);
  EXPECT_EQ(back.m_cells[0][1], 1);
  EXPECT_EQ(back.m_cells[0][40], 0);
  EXPECT_EQ(back.m_cells[2][85], 1);
  EXPECT_EQ(back.m_nDifficulty[1], 3);

}

// A read-only level folder, as an ordinary user sees it (root would write anyway).
TEST_F(LevelSet, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
  // The file is read-only too: a writable one in a read-only folder is
  // written in place. Root ignores both modes, so it saves as an ordinary user.
  dir.Write("4.lvl", "old level\n");
  chmod(dir.File("4.lvl").c_str(), 0444);
  chmod(dir.path.c_str(), 0555);
  const int code = testcommon::RunAsOrdinaryUser([&] { return board.SaveLevelFile(dir.File("4.lvl").c_str()) == -1 ? 0 : 1; });
  chmod(dir.path.c_str(), 0755);
  SKIP_WITHOUT_ORDINARY_USER(code);
  EXPECT_EQ(code, 0) << "the save said it worked";
  EXPECT_EQ(dir.Read("4.lvl"), "old level\n");
}

// A save that cannot be written says so and leaves the old file and the board alone.
TEST_F(LevelSet, FailedSaveReportsAndKeepsTheOldFile) {
  dir.Write("9.lvl", "old level\n");
  board.SetCell(3, 3, 0, 1);
  EXPECT_EQ(board.SaveLevelFile(dir.File("gone/9.lvl").c_str()), -1);
  EXPECT_EQ(board.GetCell(3, 3, 0), 1u);
  // A directory where the file should be cannot be replaced either.
  std::filesystem::create_directory(dir.File("8.lvl"));
  EXPECT_EQ(board.SaveLevelFile(dir.File("8.lvl").c_str()), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("8.lvl")));
  EXPECT_EQ(dir.Read("9.lvl"), "old level\n");
  EXPECT_EQ(board.SaveLevelFile(dir.File("9.lvl").c_str()), 0);
  EXPECT_NE(dir.Read("9.lvl"), "old level\n");
}

// A missing first level, or a level that is there but unreadable, is a broken
// install and gets a line on the console; the end of the level set does not.
TEST_F(LevelSet, ABrokenLevelSetIsNamedOnTheConsole) {
  const std::string folder = std::filesystem::canonical(dir.path).string() + "/";
  testing::internal::CaptureStderr();
  EXPECT_EQ(board.NextLevelFile(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tessik: cannot read the game file \"1.lvl\" in " + folder + ": No such file or directory\n");

  Put(1, 30);
  board.m_nLevel = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(board.NextLevelFile(), 0);
  EXPECT_EQ(board.NextLevelFile(), -1);  // no 2.lvl: the end of the set
  EXPECT_EQ(board.PrevLevelFile(), -1);  // no 0.lvl either
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  std::filesystem::create_directory(dir.path / "2.lvl");
  testing::internal::CaptureStderr();
  board.m_nLevel = 1;
  EXPECT_EQ(board.NextLevelFile(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tessik: cannot read the game file \"2.lvl\" in " + folder + ": Is a directory\n");
}
