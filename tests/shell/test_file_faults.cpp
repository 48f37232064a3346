// Faults injected into the one place that writes files, seen through the three
// files the game writes: "score.dat" after a game, a level file from the
// editor and "map.cfg" after "Set Level...". Whatever fails, the old file is
// byte for byte as it was, no temporary file is left, and the game goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/safe_file.h"
#include "rules/board.h"
#include "scores/HighScoreTable.h"
#include "shell/mapcfg.h"
#include "tests/common/as_user.h"
#include "tests/common/file_faults.h"
#include "tests/common/level_text.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;
using testcommon::Names;
using testcommon::ScratchDir;

namespace {

// One of the game's writes, run in the working directory: it saves, and says
// whether the game's state afterwards is what the failed save must leave.
struct Writer {
  const char* what;
  std::string folder, file, old;
  std::function<bool()> saveAndCheck;
};

std::vector<Writer> Writers() {
  return {
      {"score.dat after a game", "Default", "Default/score.dat", "Ada\n194\nBob\n168\n",
       [] {
         CHighScoreTable t;
         t.LoadScores("./Default/");
         t.m_nLastEntered = -1;
         t.EnterScore(500, "Cy");
         t.SwitchScoreDirectory("./Default/", "./Default/");
         // The row stays in the table and the game can go on.
         return t.m_pEntry[1] && std::strcmp(t.m_pEntry[1]->szName, "Cy") == 0 &&
                t.m_pEntry[1] != t.m_pCurrent && t.EnterScore(3, "Current Game") == 1;
       }},
      {"a level file from the editor", "Default", "Default/3.lvl", testcommon::LevelText(60, {"oo##oo"}),
       [] {
         CBoard b;
         b.SetLevelDir("./Default/");
         b.m_nLevelTime = 75;
         b.SetCell(0, 0, 0, 7);
         // The editor hears of the failure and reports it.
         return b.SaveLevelFile("./Default/3.lvl") == -1 && b.m_nLevelTime == 75;
       }},
      {"map.cfg after Set Level...", ".", "map.cfg", "./Default/\n",
       [] {
         CBoard b;
         b.SetLevelDir("./Other levels/");
         WriteMapCfg(b);
         // The choice holds for this run.
         return std::strcmp(b.m_szLevelDir, "./Other levels/") == 0;
       }},
  };
}

class FileFaults : public ::testing::Test {
 protected:
  void TearDown() override { SafeFileSystemCalls() = RealSafeFileCalls(); }

  // A fresh game directory with the writer's old file in it.
  void Prepare(const Writer& w) {
    m_dir.reset();  // first: it puts the working directory back as it goes
    m_dir = std::make_unique<ScratchDir>("faults", ScratchDir::kEnter);
    if (!fs::equivalent(fs::current_path(), m_dir->path)) std::abort();  // never work outside it
    fs::create_directory("Default");
    testcommon::WriteFile(w.file, w.old);
  }
  // The size of what the writer writes when nothing fails.
  long NewSize(const Writer& w) {
    Prepare(w);
    w.saveAndCheck();
    const long n = long(fs::file_size(w.file));
    m_dir.reset();
    return n;
  }
  std::unique_ptr<ScratchDir> m_dir;
};

}  // namespace

TEST_F(FileFaults, AFailedWriteSyncOrRenameKeepsEveryFileAsItWas) {
  const SafeFileCalls real = RealSafeFileCalls();
  for (const Writer& w : Writers()) {
    const long size = NewSize(w);
    ASSERT_GT(size, 2) << w.what;
    for (const testcommon::InjectedFault& f : testcommon::InjectedFaults(size)) {
      Prepare(w);
      const std::vector<std::string> before = Names(w.folder);
      SafeFileSystemCalls() = f.calls();
      const bool goesOn = w.saveAndCheck();
      SafeFileSystemCalls() = real;
      EXPECT_TRUE(goesOn) << w.what << ", " << f.what;
      EXPECT_EQ(testcommon::ReadFile(w.file), w.old) << w.what << ", " << f.what;
      EXPECT_EQ(Names(w.folder), before) << w.what << ", " << f.what << ": a temporary file is left";
    }
  }
}

// As an ordinary user: a file the user may not write, in a writable folder or
// not; and a read-only folder whose writable file takes a direct write that fails.
TEST_F(FileFaults, FilesAndFoldersTheUserMayNotWriteStayAsTheyWere) {
  for (const Writer& w : Writers()) {
    const long size = NewSize(w);
    struct Case {
      const char* what;
      mode_t fileMode, folderMode;
      long budget;  // < 0: no injected fault
    } cases[] = {
        {"read-only file, writable folder", 0444, 0755, -1},
        {"read-only file, read-only folder", 0444, 0555, -1},
        {"read-only folder, direct write fails half-way", 0644, 0555, size / 2},
    };
    for (const Case& c : cases) {
      Prepare(w);
      ASSERT_EQ(chmod(".", 0755), 0);
      testcommon::GiveToOrdinaryUser(".");
      testcommon::GiveToOrdinaryUser("Default");
      testcommon::GiveToOrdinaryUser(w.file);
      ASSERT_EQ(chmod(w.file.c_str(), c.fileMode), 0);
      const std::vector<std::string> before = Names(w.folder);
      ASSERT_EQ(chmod(w.folder.c_str(), c.folderMode), 0);
      const int code = testcommon::RunAsOrdinaryUser([&] {
        if (c.budget >= 0) SafeFileSystemCalls() = testcommon::WithWrite(c.budget);
        return w.saveAndCheck() ? 0 : 1;
      });
      chmod(w.folder.c_str(), 0755);
      SKIP_WITHOUT_ORDINARY_USER(code);
      EXPECT_EQ(code, 0) << w.what << ", " << c.what << ": the game does not go on as before";
      EXPECT_EQ(testcommon::ReadFile(w.file), w.old) << w.what << ", " << c.what;
      struct stat st;
      ASSERT_EQ(stat(w.file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.fileMode) << w.what << ", " << c.what;
      EXPECT_EQ(Names(w.folder), before) << w.what << ", " << c.what;
    }
  }
}
