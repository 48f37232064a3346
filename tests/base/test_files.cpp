// Reading the game's text files: line pieces and their line ends, and files
// that are not regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "tests/common/scratch.h"

using testcommon::ScratchDir;

namespace {

// The lines ReadLine gives for the bytes, in pieces of at most 253 characters.
std::vector<std::string> Lines(const ScratchDir& dir, const std::string& bytes) {
  dir.Write("t.txt", bytes);
  std::FILE* f = OpenRegularFile(dir.File("t.txt").c_str(), "r");
  std::vector<std::string> out;
  if (!f) return out;
  char buf[254];
  while (ReadLine(f, buf, sizeof buf)) out.push_back(buf);
  std::fclose(f);
  return out;
}

}  // namespace

TEST(ReadLine, ACrLfPairEndsOneLineWhereverThePiecesSplitIt) {
  ScratchDir dir;
  const std::string a252(252, 'a'), a253(253, 'a'), a254(254, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"short CR LF line", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
      {"short LF line", "ab\ncd\n", {"ab\n", "cd\n"}},
      {"CR of the pair ends the first piece", a252 + "\r\n7\r\n", {a252 + "\n", "7\n"}},
      {"pair after a full piece", a253 + "\r\n7\r\n", {a253, "\n", "7\n"}},
      {"pair inside the second piece", a254 + "\r\n7\n", {a253, "a\n", "7\n"}},
      {"CR alone at the end of a piece", a252 + "\rx\n", {a252 + "\r", "x\n"}},
      {"CR at the end of the file", a252 + "\r", {a252 + "\r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(dir, c.bytes), c.lines) << c.what;
}

TEST(ReadLine, PastTheEndTheLineIsEmpty) {
  ScratchDir dir;
  dir.Write("t.txt", "x");
  std::FILE* f = OpenRegularFile(dir.File("t.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[254] = "junk";
  EXPECT_TRUE(ReadLine(f, buf, sizeof buf));
  EXPECT_STREQ(buf, "x");
  EXPECT_FALSE(ReadLine(f, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  std::fclose(f);
}

// A FIFO would block the reader until someone writes to it: it counts as missing.
TEST(OpenRegularFile, OnlyRegularFilesOpen) {
  ScratchDir dir;
  dir.Write("file", "x\n");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  alarm(20);  // a blocked open would hang the test
  std::FILE* f = OpenRegularFile(dir.File("file").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  errno = 0;
  EXPECT_EQ(OpenRegularFile(dir.File("fifo").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(OpenRegularFile(dir.File("folder").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(OpenRegularFile(dir.File("none").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(OpenRegularFile("/dev/null", "r"), nullptr);
  alarm(0);
}

// The same rules for a file's first bytes read without a stream; a short file
// gives what it has.
TEST(ReadFileHead, OnlyRegularFilesAndWhatTheyHold) {
  ScratchDir dir;
  dir.Write("file", "RIFF1234WAVE and more");
  dir.Write("short", "RIF");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  alarm(20);  // a blocked open would hang the test
  char head[12] = {};
  ASSERT_EQ(ReadFileHead(dir.File("file").c_str(), head, sizeof head), 12);
  EXPECT_EQ(std::string(head, 12), "RIFF1234WAVE");
  EXPECT_EQ(ReadFileHead(dir.File("short").c_str(), head, sizeof head), 3);
  const struct {
    std::string path;
    int err;
  } refused[] = {{dir.File("fifo"), ENOENT}, {dir.File("folder"), EISDIR}, {dir.File("none"), ENOENT}, {"/dev/null", ENOENT}};
  for (const auto& r : refused) {
    errno = 0;
    EXPECT_EQ(ReadFileHead(r.path.c_str(), head, sizeof head), -1) << r.path;
    EXPECT_EQ(errno, r.err) << r.path;
  }
  alarm(0);
}

TEST(ReportGameFile, NamesTheFileTheFolderAndWhy) {
  ScratchDir dir("report", ScratchDir::kEnter);
  mkdir("Sounds", 0755);
  const std::string folder = std::filesystem::canonical(dir.path).string();
  testing::internal::CaptureStderr();
  ReportGameFile("Stone2.bmp", ENOENT);
  ReportGameFile("./Sounds/gong.wav", EACCES);
  ReportGameFile("Back1.bmp", 0, "not a BMP picture the game can read");
  ReportGameFile("./default/1.lvl", ENOENT);  // a folder that is not there either
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tessik: cannot read the game file \"Stone2.bmp\" in " + folder +
                "/: No such file or directory\n"
                "tessik: cannot read the game file \"gong.wav\" in " + folder +
                "/Sounds/: Permission denied\n"
                "tessik: cannot read the game file \"Back1.bmp\" in " + folder +
                "/: not a BMP picture the game can read\n"
                "tessik: cannot read the game file \"1.lvl\" in " + folder +
                "/default/: No such file or directory\n");
}
