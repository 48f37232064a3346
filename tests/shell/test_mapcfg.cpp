#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "rules/board.h"
#include "shell/mapcfg.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {

// The map file lives in the working directory, so each test runs in its own.
class MapCfgTest : public ::testing::Test {
 protected:
  static void Put(const std::string& bytes) { std::ofstream("map.cfg", std::ios::binary) << bytes; }
  static std::string Get() {
    std::ifstream in("map.cfg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testcommon::ScratchDir scratch{"mapcfg", testcommon::ScratchDir::kEnter};
  const fs::path& root = scratch.path;
};

void ExpectDefault(const CBoard& b) {
  EXPECT_STREQ(b.m_szLevelDir, "./Default/");
  EXPECT_STREQ(b.m_level.m_szDir, "./default/");
}

TEST_F(MapCfgTest, WithoutAUsableFileTheBoardTakesTheDefault) {
  {
    CBoard b;
    ReadMapCfg(b);
    ExpectDefault(b);
  }
  Put("");  // a file without any line
  CBoard b;
  ReadMapCfg(b);
  ExpectDefault(b);
}

TEST_F(MapCfgTest, WrittenDirectoryReadsBackBothPlaces) {
  CBoard a;
  a.SetLevelDir("../my levels/set 2/");
  Put("old content that is replaced\nand more\n");
  WriteMapCfg(a);
  EXPECT_EQ(Get(), "../my levels/set 2/\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  CBoard b;
  ReadMapCfg(b);
  EXPECT_STREQ(b.m_szLevelDir, "../my levels/set 2/");
  EXPECT_STREQ(b.m_level.m_szDir, "../my levels/set 2/");
}

TEST_F(MapCfgTest, FirstLineCountsWithItsLineEndRemoved) {
  const std::string long300(300, 'd');
  struct Case {
    std::string file, dir;
  };
  const Case cases[] = {
      {"./Other/\n", "./Other/"},
      {"./Other/\r\n", "./Other/"},
      {"./Other/\r\n\r\n./Second/\n", "./Other/"},
      {"./Other/", "./Other/"},  // last line without its line end
      {"\n./Second/\n", ""},     // an empty first line is still the line
      {long300 + "\n", long300.substr(0, 253) + "/"},
      // Without its separator the line would glue file names to the folder's name.
      {"./Other\n", "./Other/"},
      {"/\n", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 30));
    Put(c.file);
    CBoard b;
    ReadMapCfg(b);
    EXPECT_EQ(std::string(b.m_szLevelDir), c.dir);
    EXPECT_EQ(std::string(b.m_level.m_szDir), c.dir);
  }
}

TEST_F(MapCfgTest, HostileFilesNeitherCrashNorOverrun) {
  std::mt19937 rng(11);
  std::string garbage;
  for (int i = 0; i < 4000; ++i) garbage += char(rng() & 0xFF);
  const std::string cases[] = {std::string(10000, 'x'), std::string(10000, 'x') + "\n",
                               garbage, std::string(5000, '\r'), std::string("ab\0cd/\n", 7)};
  for (const std::string& bytes : cases) {
    Put(bytes);
    CBoard b;
    ReadMapCfg(b);
    const char* end = static_cast<const char*>(std::memchr(b.m_szLevelDir, '\0', 255));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::strcmp(b.m_szLevelDir, b.m_level.m_szDir), 0);
  }
  // The text stops at a NUL byte in the line.
  EXPECT_STREQ(CBoard().m_szLevelDir, "");
  CBoard b;
  ReadMapCfg(b);
  EXPECT_STREQ(b.m_szLevelDir, "ab/");

  // A directory in the file's place reads as no file and is not replaced.
  fs::remove("map.cfg");
  fs::create_directory("map.cfg");
  CBoard c;
  ReadMapCfg(c);
  ExpectDefault(c);
  WriteMapCfg(c);
  EXPECT_TRUE(fs::is_directory("map.cfg"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

}  // namespace
