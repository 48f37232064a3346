// A level set inside the game folder is named relative to it, so that the
// choice in "map.cfg" survives the game folder being moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rules/board.h"
#include "shell/levelpath.h"
#include "shell/mapcfg.h"
#include "tests/common/level_text.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;

namespace {

TEST(LevelPath, InsideTheGameFolderBecomesRelative) {
  testcommon::ScratchDir outer("levelpath");
  const fs::path game = outer.path / "game";
  for (const char* d : {"game/sets/a", "game2/b", "other"}) fs::create_directories(outer.path / d);
  fs::current_path(game);
  struct Case {
    std::string dir, want;
  } cases[] = {
      {(game / "sets" / "a").string() + "/", "./sets/a/"},
      {game.string() + "/", "./"},
      {(game / "sets" / ".." / "sets" / "a").string() + "/", "./sets/a/"},
      {(outer.path / "game2" / "b").string() + "/", (outer.path / "game2" / "b").string() + "/"},  // a look-alike
      {(outer.path / "other").string() + "/", (outer.path / "other").string() + "/"},
      {"//", "//"},
  };
  for (const Case& c : cases) {
    char dir[300];
    std::snprintf(dir, sizeof dir, "%s", c.dir.c_str());
    RelativeToGameFolder(dir, sizeof dir);
    EXPECT_EQ(std::string(dir), c.want) << c.dir;
  }

  // Written so, the choice is found again after the game folder moved.
  testcommon::WriteFile(game / "sets" / "a" / "1.lvl", testcommon::LevelText(77, {"oo"}));
  {
    CBoard board;
    char dir[300];
    std::snprintf(dir, sizeof dir, "%s/sets/a/", game.c_str());
    RelativeToGameFolder(dir, sizeof dir);
    board.SetLevelDir(dir);
    WriteMapCfg(board);
  }
  fs::current_path(outer.path);
  fs::rename(game, outer.path / "moved");
  fs::current_path(outer.path / "moved");
  CBoard board;
  ReadMapCfg(board);
  board.NewGame();
  EXPECT_STREQ(board.m_szLevelDir, "./sets/a/");
  EXPECT_EQ(board.m_nLevelTime, 77);
  fs::current_path(fs::temp_directory_path());
}

}  // namespace
