// The one place that writes files: what a save leaves on disk when the write,
// the sync or the rename fails, when the folder or the file may not be
// written, when the file is a link, and after a save that was killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/safe_file.h"
#include "tests/common/as_user.h"
#include "tests/common/file_faults.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;
using testcommon::Names;
using testcommon::RealCallsAfter;
using testcommon::ScratchDir;

namespace {

// A save killed after its temporary file was written, before the rename.
int KilledFsync(int) {
  raise(SIGKILL);
  return -1;
}

bool Save(const std::string& path, const std::string& text) {
  CSafeFile file(path.c_str());
  if (!file.Get()) return false;
  std::fputs(text.c_str(), file.Get());
  return file.Commit();
}

mode_t Mode(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const std::string kOld = "Ada\n194\nBob\n168\n";
const std::string kNew = "Cy\n300\nAda\n194\nBob\n168\nDee\n12\n";

class SafeFileTest : public ::testing::Test {
 protected:
  ScratchDir dir{"safefile"};
  RealCallsAfter restore;
  std::string File() const { return dir.File("score.dat"); }
};

}  // namespace

TEST_F(SafeFileTest, ANewFileAndAReplacedOneHoldTheWholeText) {
  ASSERT_TRUE(Save(File(), kOld));
  EXPECT_EQ(dir.Read("score.dat"), kOld);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Mode(File()), 0666 & ~mask) << "a new data file has the ordinary rights";
  ASSERT_TRUE(Save(File(), kNew));
  EXPECT_EQ(dir.Read("score.dat"), kNew);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"score.dat"});
}

// Any name the folder takes can be saved, up to the longest: the temporary
// file beside it must not need a longer one. A killed save's leftover is
// still cleared.
TEST_F(SafeFileTest, TheLongestNameAFolderTakesIsSaved) {
  for (const std::size_t len : {std::size_t(200), std::size_t(241), std::size_t(NAME_MAX)}) {
    const std::string name = std::string(len - 4, 'n') + ".lvl";
    const std::string path = dir.File(name);
    ASSERT_TRUE(Save(path, kOld)) << len;
    ASSERT_TRUE(Save(path, kNew)) << len;
    EXPECT_EQ(dir.Read(name), kNew) << len;
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{name}) << len;
    fs::remove(path);
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SafeFileSystemCalls().fsync = KilledFsync;
    Save(dir.File(std::string(NAME_MAX, 'k')), kNew);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(Names(dir.path).size(), 1u) << "the killed save left its temporary file";
  RemoveStaleTempFiles(dir.path.c_str());
  EXPECT_TRUE(Names(dir.path).empty());
}

// Whatever step fails, the old file is as it was and nothing else is left.
TEST_F(SafeFileTest, AFailedWriteSyncOrRenameKeepsTheOldFileByteForByte) {
  for (const testcommon::InjectedFault& f : testcommon::InjectedFaults(long(kNew.size()))) {
    dir.Write("score.dat", kOld);
    SafeFileSystemCalls() = f.calls();
    EXPECT_FALSE(Save(File(), kNew)) << f.what;
    SafeFileSystemCalls() = RealSafeFileCalls();
    EXPECT_EQ(dir.Read("score.dat"), kOld) << f.what;
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"score.dat"}) << f.what << ": no temporary file left";
  }
  // Without an old file, a failure leaves no file at all.
  fs::remove(File());
  SafeFileSystemCalls() = testcommon::WithFsync(testcommon::FailingFsync);
  EXPECT_FALSE(Save(File(), kNew));
  EXPECT_TRUE(Names(dir.path).empty());
}

TEST_F(SafeFileTest, AReplacedFileKeepsItsModeAndOwner) {
  dir.Write("score.dat", kOld);
  ASSERT_EQ(chmod(File().c_str(), 0640), 0);
  testcommon::GiveToOrdinaryUser(File());
  struct stat before;
  ASSERT_EQ(stat(File().c_str(), &before), 0);
  ASSERT_TRUE(Save(File(), kNew));
  struct stat after;
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written over";
}

// A score file that is a link: the target is replaced in its own folder and
// the link stays a link.
TEST_F(SafeFileTest, ALinkIsWrittenThrough) {
  fs::create_directories(dir.path / "set");
  fs::create_directories(dir.path / "store");
  dir.Write("store/real.dat", kOld);
  fs::create_symlink("../store/real.dat", dir.path / "set" / "score.dat");
  const std::string link = dir.File("set/score.dat");
  {
    CSafeFile file(link.c_str());
    EXPECT_EQ(file.Target(), dir.File("set/../store/real.dat"));
  }
  ASSERT_TRUE(Save(link, kNew));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(dir.Read("store/real.dat"), kNew);
  EXPECT_EQ(Names(dir.path / "store"), std::vector<std::string>{"real.dat"});
  EXPECT_EQ(Names(dir.path / "set"), std::vector<std::string>{"score.dat"});

  // A link to nothing yet makes its target.
  fs::create_symlink("../store/new.dat", dir.path / "set" / "map.cfg");
  ASSERT_TRUE(Save(dir.File("set/map.cfg"), "x\n"));
  EXPECT_EQ(dir.Read("store/new.dat"), "x\n");
  EXPECT_TRUE(fs::is_symlink(dir.path / "set" / "map.cfg"));
}

TEST_F(SafeFileTest, SomethingThatIsNotARegularFileIsNotReplaced) {
  ASSERT_EQ(mkfifo(File().c_str(), 0644), 0);
  EXPECT_FALSE(Save(File(), kNew));
  EXPECT_TRUE(fs::is_fifo(File()));
  fs::create_directory(dir.path / "level.lvl");
  EXPECT_FALSE(Save(dir.File("level.lvl"), kNew));
  EXPECT_TRUE(fs::is_directory(dir.path / "level.lvl"));
}

// A save killed between its temporary file and the rename leaves the file
// behind; the next save in that folder, or the start, removes it.
TEST_F(SafeFileTest, TemporaryFilesOfKilledSavesAreRemoved) {
  dir.Write("score.dat", kOld);
  for (int i = 0; i < 3; ++i) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SafeFileSystemCalls().fsync = KilledFsync;
      Save(File(), kNew);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  EXPECT_EQ(dir.Read("score.dat"), kOld);
  // Each save cleared what the one before it left: one temporary file, not three.
  EXPECT_EQ(Names(dir.path).size(), 2u);

  dir.Write("notes.txt", "mine");
  dir.Write(".score.dat.tessik-ab", "not one of ours: too short");
  dir.Write("score.dat.tessik-ABC123", "not hidden: not one of ours");
  RemoveStaleTempFiles(dir.path.c_str());
  EXPECT_EQ(Names(dir.path), (std::vector<std::string>{".score.dat.tessik-ab", "notes.txt", "score.dat",
                                                        "score.dat.tessik-ABC123"}));

  // And a save clears them too, for any file of the folder.
  dir.Write(".5.lvl.tessik-Zz09aQ", "left by a killed level save");
  ASSERT_TRUE(Save(File(), kNew));
  EXPECT_FALSE(fs::exists(dir.path / ".5.lvl.tessik-Zz09aQ"));
  EXPECT_EQ(dir.Read("score.dat"), kNew);
}

// While one save holds the folder, another copy's save waits for it.
TEST_F(SafeFileTest, ASecondWriterWaitsForTheFirst) {
  dir.Write("score.dat", kOld);
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipeFd[1]);
    char go;
    if (read(pipeFd[0], &go, 1) != 1) _exit(2);
    const auto t0 = std::chrono::steady_clock::now();
    CSafeFile file(File().c_str());
    const auto waited = std::chrono::steady_clock::now() - t0;
    if (!file.Get()) _exit(3);
    _exit(waited >= std::chrono::milliseconds(250) ? 0 : 1);
  }
  close(pipeFd[0]);
  {
    CSafeFile first(File().c_str());
    ASSERT_NE(first.Get(), nullptr);
    ASSERT_EQ(write(pipeFd[1], "g", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::fputs(kNew.c_str(), first.Get());
    EXPECT_TRUE(first.Commit());
  }
  close(pipeFd[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: did not wait, 3: gave up";
}

// As an ordinary user: a file the user may not write stays as it is even in a
// writable folder; in a read-only folder a writable file is written in place
// (and put back whole when that fails), and no new file can appear.
TEST_F(SafeFileTest, PermissionsAsAnOrdinaryUser) {
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  const fs::path open = dir.path / "open", shut = dir.path / "shut";
  fs::create_directory(open);
  fs::create_directory(shut);
  testcommon::GiveToOrdinaryUser(open);
  testcommon::WriteFile(open / "score.dat", kOld);
  testcommon::WriteFile(shut / "score.dat", kOld);
  testcommon::GiveToOrdinaryUser(open / "score.dat");
  testcommon::GiveToOrdinaryUser(shut / "score.dat");
  ASSERT_EQ(chmod((open / "score.dat").c_str(), 0444), 0);
  ASSERT_EQ(chmod((shut / "score.dat").c_str(), 0644), 0);
  ASSERT_EQ(chmod(shut.c_str(), 0555), 0);

  const std::string readOnlyFile = (open / "score.dat").string();
  const std::string inShut = (shut / "score.dat").string();
  const std::string newInShut = (shut / "map.cfg").string();
  const int code = testcommon::RunAsOrdinaryUser([&] {
    if (Save(readOnlyFile, kNew)) return 1;
    if (Save(newInShut, kNew)) return 2;
    SafeFileSystemCalls() = testcommon::WithWrite(7);
    if (Save(inShut, kNew)) return 3;
    SafeFileSystemCalls() = RealSafeFileCalls();
    if (testcommon::ReadFile(inShut) != kOld) return 4;
    if (!Save(inShut, kNew) || testcommon::ReadFile(inShut) != kNew) return 5;
    // A shorter text leaves nothing of the longer one behind.
    if (!Save(inShut, kOld) || testcommon::ReadFile(inShut) != kOld) return 6;
    return 0;
  });
  SKIP_WITHOUT_ORDINARY_USER(code);
  EXPECT_EQ(code, 0) << "1: a read-only file was replaced, 2: a file appeared in a read-only folder, "
                        "3/4: a failed direct write was not put back, 5/6: no direct write";
  EXPECT_EQ(testcommon::ReadFile(open / "score.dat"), kOld);
  EXPECT_EQ(Mode(open / "score.dat"), 0444u);
  EXPECT_EQ(Names(open), std::vector<std::string>{"score.dat"});
  EXPECT_EQ(testcommon::ReadFile(shut / "score.dat"), kOld);
  EXPECT_EQ(Names(shut), std::vector<std::string>{"score.dat"});
  chmod(shut.c_str(), 0755);
}

// A folder that lets a file be written but not replaced (sticky, and the file
// another user's): the save goes into the file itself, which keeps its inode.
TEST_F(SafeFileTest, AFolderThatRefusesTheRenameTakesADirectWrite) {
  dir.Write("score.dat", kNew);
  struct stat before;
  ASSERT_EQ(stat(File().c_str(), &before), 0);
  SafeFileCalls c = RealSafeFileCalls();
  c.renameat = [](int, const char*, int, const char*) {
    errno = EPERM;
    return -1;
  };
  SafeFileSystemCalls() = c;
  ASSERT_TRUE(Save(File(), kOld));
  EXPECT_EQ(dir.Read("score.dat"), kOld) << "the shorter text, with nothing after it";
  struct stat after;
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"score.dat"}) << "no temporary file left";
}

// The same in a real shared folder (mode 1777) with root's world-writable
// file, saved by an ordinary user.
TEST_F(SafeFileTest, AStickySharedFolderTakesADirectWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of a second user, which only root can make here: skipped";
  ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
  dir.Write("score.dat", kNew);
  ASSERT_EQ(chmod(File().c_str(), 0666), 0);
  const std::string path = File();
  const int code = testcommon::RunAsOrdinaryUser([&] { return Save(path, kOld) ? 0 : 1; });
  SKIP_WITHOUT_ORDINARY_USER(code);
  EXPECT_EQ(code, 0) << "the save failed";
  EXPECT_EQ(dir.Read("score.dat"), kOld);
  struct stat st;
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u) << "still root's file";
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"score.dat"});
}
