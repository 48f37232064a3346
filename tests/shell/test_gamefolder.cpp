#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <cerrno>
#include <cstring>

#include "platform/base/safe_file.h"
#include "shell/gamefolder.h"
#include "tests/common/as_user.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;
using testcommon::GiveToOrdinaryUser;
using testcommon::ReadFile;
using testcommon::RunAsOrdinaryUser;
using testcommon::ScratchDir;
using testcommon::WriteFile;

namespace {

// Sets an environment variable (or removes it) for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : m_name(name) {
    if (const char* v = getenv(name)) m_before = v;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvVar() { m_before ? setenv(m_name, m_before->c_str(), 1) : unsetenv(m_name); }

 private:
  const char* m_name;
  std::optional<std::string> m_before;
};

// Moves a file's date back, so that a rewrite within one tick of the file
// system's clock still has a date of its own.
void Age(const fs::path& p, int seconds) {
  fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(seconds));
}

// A new version of an installed file.
void Ship(const fs::path& p, const std::string& bytes) {
  WriteFile(p, bytes);
  Age(p, 100);
}

// An installed game folder as the install lays it out, and the player's folder beside it.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(installed / "Default");
    fs::create_directories(installed / "Sounds");
    WriteFile(installed / "Back1.bmp", "back v1");
    WriteFile(installed / "Stone2.bmp", "stones v1");
    WriteFile(installed / "Sounds" / "gong.wav", "gong v1");
    for (int n = 1; n <= 4; ++n) WriteFile(installed / "Default" / (std::to_string(n) + ".lvl"), "level v1");
    fs::create_directory_symlink("Default", installed / "default");
  }
  bool Update() {
    why.clear();
    return UpdateUserGameFolder(installed, user, &why);
  }
  std::string User(const std::string& rel) { return ReadFile(user / rel); }
  // Update() as an ordinary user: 0 for a refusal, 1 for success, with what it said.
  int UpdateAsOrdinaryUser(std::string* said) {
    const fs::path file = scratch.path / "why";
    const int code = RunAsOrdinaryUser([&] {
      std::string text;
      const bool ok = UpdateUserGameFolder(installed, user, &text);
      WriteFile(file, text);
      return ok ? 1 : 0;
    });
    if (fs::exists(file)) *said = ReadFile(file);
    return code;
  }

  ScratchDir scratch{"gamefolder"};
  fs::path installed = scratch.path / "prefix" / "share" / "tessik";
  fs::path user = scratch.path / "home" / ".local" / "share" / "tessik";
  std::string why;
};

TEST_F(GameFolderTest, FirstStartCopiesTheShippedFilesButNeverThePlayersOnes) {
  // A scores or map file in the installed folder is nobody's to copy.
  WriteFile(installed / "map.cfg", "./Elsewhere/\n");
  WriteFile(installed / "Default" / "score.dat", "someone's scores");
  ASSERT_TRUE(Update()) << why;
  EXPECT_EQ(User("Back1.bmp"), "back v1");
  EXPECT_EQ(User("Stone2.bmp"), "stones v1");
  EXPECT_EQ(User("Sounds/gong.wav"), "gong v1");
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(User("Default/" + std::to_string(n) + ".lvl"), "level v1");
  EXPECT_TRUE(fs::is_symlink(user / "default"));
  EXPECT_EQ(fs::read_symlink(user / "default"), "Default");
  EXPECT_FALSE(fs::exists(user / "map.cfg"));
  EXPECT_FALSE(fs::exists(user / "Default" / "score.dat"));
  // The copies are the player's to write, also where the installed files are read-only.
  EXPECT_NE(fs::status(user / "Default" / "1.lvl").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(GameFolderTest, UpgradeRefreshesUntouchedCopiesAndKeepsWhatThePlayerMade) {
  ASSERT_TRUE(Update()) << why;
  // The player plays, edits two levels and makes a level set of their own.
  WriteFile(user / "map.cfg", "./Mine/\n");
  WriteFile(user / "Default" / "score.dat", "my scores");
  WriteFile(user / "Default" / "2.lvl", "level edited by the player");
  WriteFile(user / "Default" / "4.lvl", "another edit");
  fs::create_directory(user / "Mine");
  WriteFile(user / "Mine" / "1.lvl", "my level");
  // A new version: art and level 1 change, level 5 is new, levels 2 (edited), 3 and 4 (edited) go.
  Ship(installed / "Stone2.bmp", "stones v2");
  Ship(installed / "Default" / "1.lvl", "level v2");
  Ship(installed / "Default" / "2.lvl", "level v2");
  Ship(installed / "Default" / "5.lvl", "level v2");
  fs::remove(installed / "Default" / "3.lvl");
  fs::remove(installed / "Default" / "4.lvl");
  ASSERT_TRUE(Update()) << why;

  EXPECT_EQ(User("Stone2.bmp"), "stones v2");
  EXPECT_EQ(User("Back1.bmp"), "back v1");
  EXPECT_EQ(User("Default/1.lvl"), "level v2");
  EXPECT_EQ(User("Default/5.lvl"), "level v2");
  // Level 3 is no longer shipped, but the game reaches 4 and 5 only through it.
  EXPECT_EQ(User("Default/3.lvl"), "level v1");
  EXPECT_EQ(User("Default/2.lvl"), "level edited by the player");
  EXPECT_EQ(User("Default/4.lvl"), "another edit");
  EXPECT_EQ(User("map.cfg"), "./Mine/\n");
  EXPECT_EQ(User("Default/score.dat"), "my scores");
  EXPECT_EQ(User("Mine/1.lvl"), "my level");

  // The edited level stays the player's through later versions too.
  Ship(installed / "Default" / "2.lvl", "level v3");
  ASSERT_TRUE(Update()) << why;
  EXPECT_EQ(User("Default/2.lvl"), "level edited by the player");
}

TEST_F(GameFolderTest, ANewInstallIsSeenEvenWithTheSameSizeAndDate) {
  ASSERT_TRUE(Update()) << why;
  const auto date = fs::last_write_time(installed / "Default" / "1.lvl");
  struct stat before;
  ASSERT_EQ(stat((user / kShippedFilesRecord).c_str(), &before), 0);
  ASSERT_TRUE(Update()) << why;  // nothing new: the record stays as it was
  struct stat same;
  ASSERT_EQ(stat((user / kShippedFilesRecord).c_str(), &same), 0);
  EXPECT_EQ(same.st_ino, before.st_ino);

  // A package that ships other bytes with the old size and date, a clock tick later.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fs::remove(installed / "Default" / "1.lvl");
  WriteFile(installed / "Default" / "1.lvl", "level V1");
  fs::last_write_time(installed / "Default" / "1.lvl", date);
  ASSERT_TRUE(Update()) << why;
  EXPECT_EQ(User("Default/1.lvl"), "level V1");
}

TEST_F(GameFolderTest, CopiesAsShippedButUnrecordedFollowLaterVersions) {
  // A folder restored from a backup, or one whose record was lost.
  ASSERT_TRUE(Update()) << why;
  fs::remove(user / kShippedFilesRecord);
  Age(user / "Default" / "1.lvl", 30);
  ASSERT_TRUE(Update()) << why;
  Ship(installed / "Default" / "1.lvl", "level v2");
  ASSERT_TRUE(Update()) << why;
  EXPECT_EQ(User("Default/1.lvl"), "level v2");
}

TEST_F(GameFolderTest, AFolderThatCannotBeMadeIsNamed) {
  WriteFile(scratch.path / "home", "a file where the home folder should be");
  EXPECT_FALSE(Update());
  EXPECT_NE(why.find(user.string()), std::string::npos) << why;
}

// A home the player may not write: the reason is the one at the folder that
// could not be made, not a missing folder below it.
TEST_F(GameFolderTest, AReadOnlyHomeIsNamedWithItsReason) {
  fs::create_directories(scratch.path / "home");
  GiveToOrdinaryUser(scratch.path);
  GiveToOrdinaryUser(scratch.path / "home");
  fs::permissions(scratch.path / "home", fs::perms::owner_write, fs::perm_options::remove);
  std::string said;
  const int code = UpdateAsOrdinaryUser(&said);
  SKIP_WITHOUT_ORDINARY_USER(code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(said, "cannot create " + user.string() + ": " + (scratch.path / "home" / ".local").string() +
                                ": " + std::strerror(EACCES));
}

// Root with another player's data home makes nothing there, and plays in none
// of that player's folders.
TEST_F(GameFolderTest, AnotherUsersFolderIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to have a folder of another user's: skipped";
  fs::create_directories(scratch.path / "home" / ".local");
  GiveToOrdinaryUser(scratch.path / "home");
  GiveToOrdinaryUser(scratch.path / "home" / ".local");
  EXPECT_FALSE(Update());
  EXPECT_NE(why.find("another user's"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(scratch.path / "home" / ".local" / "share"));

  fs::create_directories(user);
  GiveToOrdinaryUser(user);
  EXPECT_FALSE(Update());
  EXPECT_NE(why.find(user.string() + " is another user's"), std::string::npos) << why;
  EXPECT_TRUE(fs::is_empty(user));
}

// Two starts at once make the folder together: both find it whole and say nothing.
TEST_F(GameFolderTest, TwoStartsAtOnceBothGetTheFolder) {
  for (int n = 5; n <= 300; ++n)
    WriteFile(installed / "Default" / (std::to_string(n) + ".lvl"), std::string(4000, 'x'));
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(scratch.path / "home");
    std::string why1, why2;
    bool ok1 = false, ok2 = false;
    std::thread other([&] { ok1 = UpdateUserGameFolder(installed, user, &why1); });
    ok2 = UpdateUserGameFolder(installed, user, &why2);
    other.join();
    EXPECT_TRUE(ok1) << why1;
    EXPECT_TRUE(ok2) << why2;
    EXPECT_EQ(why1 + why2, "");
    EXPECT_EQ(User("Default/300.lvl"), std::string(4000, 'x'));
  }
}

TEST_F(GameFolderTest, NothingOutsideThePlayersFolderIsRemovedOrWritten) {
  ASSERT_TRUE(Update()) << why;
  // Files outside with the size and date a record line claims for them.
  const fs::path outside = scratch.path / "outside";
  fs::create_directories(outside / "dir");
  const fs::path victims[] = {scratch.path / "home" / "victim", outside / "absolute", outside / "dotdot"};
  for (const fs::path& v : victims) WriteFile(v, "not the game's");
  const auto mtime = [](const fs::path& p) {
    struct stat st;
    stat(p.c_str(), &st);
    return std::to_string(st.st_size) + " 1 1 " +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
  };
  std::string record = ReadFile(user / kShippedFilesRecord);
  record += mtime(victims[0]) + " ../../victim\n";
  record += mtime(victims[1]) + " " + victims[1].string() + "\n";
  record += mtime(victims[2]) + " Default/../../../../../outside/dotdot\n";
  WriteFile(user / kShippedFilesRecord, record);
  // And a link of the player's in place of a shipped folder.
  fs::remove_all(user / "Sounds");
  fs::create_directory_symlink(outside / "dir", user / "Sounds");
  Ship(installed / "Sounds" / "gong.wav", "gong v2");
  ASSERT_TRUE(Update()) << why;
  for (const fs::path& v : victims) EXPECT_EQ(ReadFile(v), "not the game's") << v;
  EXPECT_TRUE(fs::is_empty(outside / "dir"));
  EXPECT_EQ(ReadFile(user / kShippedFilesRecord).find(".."), std::string::npos);

  // A link planted as the record is replaced, not written through.
  const fs::path target = outside / "target";
  WriteFile(target, "precious");
  fs::remove(user / kShippedFilesRecord);
  fs::create_symlink(target, user / kShippedFilesRecord);
  ASSERT_TRUE(Update()) << why;
  EXPECT_EQ(ReadFile(target), "precious");
  EXPECT_FALSE(fs::is_symlink(user / kShippedFilesRecord));
  EXPECT_NE(ReadFile(user / kShippedFilesRecord).find("Default/1.lvl"), std::string::npos);
}

TEST_F(GameFolderTest, EveryFileThatCannotBeWrittenIsNamed) {
  ASSERT_TRUE(Update()) << why;
  Ship(installed / "Default" / "5.lvl", "level v1");
  Ship(installed / "Sounds" / "bell.wav", "bell v1");
  // Folders of the player's that the game may not write into.
  for (const auto& dir : fs::recursive_directory_iterator(scratch.path)) GiveToOrdinaryUser(dir.path());
  GiveToOrdinaryUser(scratch.path);
  fs::permissions(user / "Default", fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(user / "Sounds", fs::perms::owner_write, fs::perm_options::remove);
  std::string said;
  const int code = UpdateAsOrdinaryUser(&said);
  SKIP_WITHOUT_ORDINARY_USER(code);
  EXPECT_EQ(code, 0) << "a refresh that could not copy two files reported success";
  const std::string& text = said;
  EXPECT_NE(text.find((user / "Default" / "5.lvl").string()), std::string::npos) << text;
  EXPECT_NE(text.find((user / "Sounds" / "bell.wav").string()), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  // The rest still came: the record names neither missing copy.
  EXPECT_EQ(ReadFile(user / kShippedFilesRecord).find("5.lvl"), std::string::npos);
}

TEST_F(GameFolderTest, ALevelNoLongerShippedStaysBeforeThePlayersOwnLaterLevel) {
  ASSERT_TRUE(Update()) << why;
  WriteFile(user / "Default" / "5.lvl", "the player's own level");
  fs::remove(installed / "Default" / "4.lvl");
  ASSERT_TRUE(Update()) << why;
  EXPECT_EQ(User("Default/4.lvl"), "level v1");
  EXPECT_TRUE(why.empty()) << why;
  // Once the player's level is gone, so is the old one.
  fs::remove(user / "Default" / "5.lvl");
  ASSERT_TRUE(Update()) << why;
  EXPECT_FALSE(fs::exists(user / "Default" / "4.lvl"));
}

TEST(UserGameFolder, FollowsTheDataHomeWhenItIsAnAbsolutePath) {
  struct Case {
    const char* data;
    const char* home;
    const char* want;
  } cases[] = {
      {"/data/home", "/home/p", "/data/home/tessik"},
      {nullptr, "/home/p", "/home/p/.local/share/tessik"},
      {"", "/home/p", "/home/p/.local/share/tessik"},
      {"relative/data", "/home/p", "/home/p/.local/share/tessik"},  // ignored, as relative paths must be
  };
  for (const Case& c : cases) {
    EnvVar data("XDG_DATA_HOME", c.data), home("HOME", c.home);
    EXPECT_EQ(UserGameFolder(), fs::path(c.want)) << (c.data ? c.data : "(unset)");
  }
}

// The working directory's own check gives what the folder check gives for ".":
// a file under either name, followed through a link; a folder or a dangling
// link under the name is no art.
TEST(WorkingFolderHoldsGameFiles, AgreesWithTheFolderCheck) {
  ScratchDir scratch{"holds"};
  const fs::path before = fs::current_path();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool want;
  } cases[] = {
      {"nothing", [](const fs::path&) {}, false},
      {"the background", [](const fs::path& d) { WriteFile(d / "Back1.bmp", "b"); }, true},
      {"the stones", [](const fs::path& d) { WriteFile(d / "Stone2.bmp", "s"); }, true},
      {"a folder of that name", [](const fs::path& d) { fs::create_directory(d / "Back1.bmp"); }, false},
      {"a link to a file",
       [](const fs::path& d) {
         WriteFile(d / "real", "b");
         fs::create_symlink(d / "real", d / "Stone2.bmp");
       },
       true},
      {"a dangling link", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "Back1.bmp"); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path d = scratch.path / std::to_string(n++);
    fs::create_directories(d);
    c.make(d);
    fs::current_path(d);
    EXPECT_EQ(WorkingFolderHoldsGameFiles(), c.want) << c.what;
    EXPECT_EQ(HoldsGameFiles("."), c.want) << c.what;
  }
  fs::current_path(before);
}

// Where the program goes, from a working directory with or without the art,
// a program folder with or without it, and an installed folder or none.
TEST(EnterGameFolder, PicksTheFirstFolderThatHoldsTheArt) {
  ScratchDir scratch{"enter"};
  const fs::path root = scratch.path;
  const fs::path bin = root / "prefix" / "bin", installed = root / "prefix" / "share" / "tessik";
  const fs::path built = root / "build" / "game", work = root / "work", empty = root / "empty";
  for (const fs::path& d : {bin, installed, built, work, empty}) fs::create_directories(d);
  WriteFile(installed / "Back1.bmp", "back");
  WriteFile(built / "Stone2.bmp", "stones");
  WriteFile(work / "Stone2.bmp", "stones");
  EnvVar data("XDG_DATA_HOME", (root / "data").c_str());
  const fs::path user = root / "data" / "tessik";
  const fs::path before = fs::current_path();

  struct Case {
    const char* what;
    fs::path cwd, program, fromProgram, want;
  } cases[] = {
      {"the working directory holds the art", work, bin, "../share/tessik", work},
      {"the program's own folder holds it", empty, built, "../share/tessik", built},
      {"installed", empty, bin, "../share/tessik", user},
      {"started in the installed folder", installed, bin, "../share/tessik", user},
      {"not installed", empty, bin, "", empty},
      {"the installed folder is gone", empty, bin, "../share/elsewhere", empty},
      {"the program's folder is not known", empty, "", "../share/tessik", empty},
  };
  for (const Case& c : cases) {
    fs::current_path(c.cwd);
    EXPECT_EQ(EnterGameFolder(c.program, c.fromProgram), c.want) << c.what;
    EXPECT_EQ(fs::current_path(), c.want) << c.what;
  }
  EXPECT_EQ(ReadFile(user / "Back1.bmp"), "back");

  // No player's folder can be made: the installed one, with a line that says why.
  fs::remove_all(root / "data");
  WriteFile(root / "data", "not a folder");
  fs::current_path(empty);
  testing::internal::CaptureStderr();
  EXPECT_EQ(EnterGameFolder(bin, "../share/tessik"), installed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(user.string()), std::string::npos) << err;
  EXPECT_NE(err.find(installed.string()), std::string::npos) << err;
  fs::current_path(before);
  ProtectFolderFromWrites(nullptr);
}

// An installed game in a scratch prefix: the program's folder and the game
// folder beside it, with its art and its level set.
class InstalledFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    fs::current_path(m_before);
    ProtectFolderFromWrites(nullptr);
  }
  // A save of text to path goes through, and reads back from there.
  static void ExpectSaved(const fs::path& path, const fs::path& readBack) {
    CSafeFile file(path.c_str());
    ASSERT_NE(file.Get(), nullptr) << path;
    std::fputs("me\n5\n", file.Get());
    EXPECT_TRUE(file.Commit()) << path;
    EXPECT_EQ(ReadFile(readBack), "me\n5\n");
  }
  static void ExpectRefused(const fs::path& path) {
    CSafeFile file(path.c_str());
    EXPECT_EQ(file.Get(), nullptr) << path;
    EXPECT_EQ(file.Error(), kProtectedFolder) << path;
  }

  const fs::path m_before = fs::current_path();
  ScratchDir m_scratch{"enter-installed"};
  const fs::path root = m_scratch.path;
  const fs::path bin = root / "prefix" / "bin", installed = root / "prefix" / "share" / "tessik";
  EnvVar m_data{"XDG_DATA_HOME", (root / "data").c_str()};

  void SetUp() override {
    for (const fs::path& d : {bin, installed / "Default"}) fs::create_directories(d);
    WriteFile(installed / "Back1.bmp", "back");
    WriteFile(installed / "Default" / "score.dat", "old\n1\n");
  }
};

// Played in for want of a player's folder, the installed folder takes no save,
// whatever its modes let this user (root) do; a level set elsewhere still does.
TEST_F(InstalledFolder, SavesNothingIntoTheInstalledFolder) {
  const fs::path elsewhere = root / "Mine";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(installed, root / "link");
  WriteFile(root / "data", "not a folder");
  fs::current_path(elsewhere);
  testing::internal::CaptureStderr();
  ASSERT_EQ(EnterGameFolder(bin, "../share/tessik"), installed);
  testing::internal::GetCapturedStderr();

  for (const fs::path& p : {fs::path("map.cfg"), fs::path("sound.cfg"), fs::path("Default/score.dat"),
                           fs::path("./Default/2.lvl"), root / "link" / "Default" / "3.lvl"})
    ExpectRefused(p);
  const std::string why = SafeFileErrorText(kProtectedFolder);
  EXPECT_NE(why.find("installed"), std::string::npos) << why;
  EXPECT_EQ(ReadFile(installed / "Default" / "score.dat"), "old\n1\n");
  for (const char* f : {"map.cfg", "sound.cfg", "Default/2.lvl", "Default/3.lvl"})
    EXPECT_FALSE(fs::exists(installed / f)) << f;
  ExpectSaved(elsewhere / "score.dat", elsewhere / "score.dat");
}

// Played in the player's own folder, the installed one still takes no save:
// its level set may be chosen (Select Level Set), and root could write there.
TEST_F(InstalledFolder, APlayersFolderLeavesTheInstalledOneUnwrittenToo) {
  fs::current_path(root);
  const fs::path user = root / "data" / "tessik";
  ASSERT_EQ(EnterGameFolder(bin, "../share/tessik"), user);
  ExpectRefused(installed / "Default" / "score.dat");
  EXPECT_EQ(ReadFile(installed / "Default" / "score.dat"), "old\n1\n");
  ExpectSaved("Default/score.dat", user / "Default" / "score.dat");
}

}  // namespace
