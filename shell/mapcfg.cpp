#include "shell/mapcfg.h"

#include <cstdio>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "rules/board.h"

void ReadMapCfg(CBoard& board) {
  std::FILE* f = OpenRegularFile(kMapCfgFile, "r");
  char line[256];
  // A file without any line says nothing, so it counts as a missing one.
  bool got = f && ReadLine(f, line, 254);
  if (f) std::fclose(f);
  if (!got) {
    // Only the board's copy: the level record keeps the directory it was built with.
    std::snprintf(board.m_szLevelDir, sizeof board.m_szLevelDir, "%s", kDefaultLevelDir);
    return;
  }
  StripLineEnd(line);
  // A hand-written line may lack the separator that file names are appended to.
  const size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] != '/') std::strcpy(line + len, "/");
  board.SetLevelDir(line);
}

int WriteMapCfg(CBoard& board) {
  CSafeFile file(kMapCfgFile);
  std::FILE* f = file.Get();
  if (!f) return file.Error();
  std::fprintf(f, "%s\n", board.m_szLevelDir);
  return file.Commit() ? 0 : file.Error();
}
