// The map file: read any bytes as "map.cfg", then write the directory and read it back.
#include <cstring>

#include "fuzz_util.h"
#include "rules/board.h"
#include "shell/mapcfg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CInFuzzDir here;
  WriteInput(kMapCfgFile, data, size);

  CBoard board;
  ReadMapCfg(board);
  FuzzCheck(std::memchr(board.m_szLevelDir, '\0', sizeof board.m_szLevelDir),
            "the board's directory is terminated");
  FuzzCheck(std::memchr(board.m_level.m_szDir, '\0', sizeof board.m_level.m_szDir),
            "the level record's directory is terminated");
  // At most 253 characters are read, and a missing separator is added.
  const std::size_t len = std::strlen(board.m_szLevelDir);
  FuzzCheck(len <= 254, "at most 253 characters and the separator");
  FuzzCheck(len == 0 || board.m_szLevelDir[len - 1] == '/', "a directory ends with its separator");
  // A usable line sets both copies; otherwise only the board's gets the default.
  FuzzCheck(std::strcmp(board.m_level.m_szDir, board.m_szLevelDir) == 0 ||
                (std::strcmp(board.m_szLevelDir, kDefaultLevelDir) == 0 &&
                 std::strcmp(board.m_level.m_szDir, "./default/") == 0),
            "the level record holds the board's directory or its own default");

  WriteMapCfg(board);
  CBoard again;
  ReadMapCfg(again);
  FuzzCheck(std::strcmp(again.m_szLevelDir, board.m_szLevelDir) == 0,
            "a written directory reads back the same");
  return 0;
}
