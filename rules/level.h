// The level record and the level file format.
#pragma once
#include <cstdio>

// Reads the comma-separated integer fields of level file lines.
class CFieldParser {
 public:
  explicit CFieldParser(char sep) : m_chSep(sep) {}
  // The integer after the n-th separator (n = 0: at the start), or -1.
  int GetField(const char* line, int n);

  char m_chSep;
  int m_nError = 0;
};


class CLevel {
 public:
  CLevel();

  void SetDir(const char* dir);
  int LoadNumber(int n);
  // "%s%d.lvl" of the directory and n, cut to the buffer.
  void NumberedName(int n, char* out, int cap) const;
  static constexpr int kNameCap = 255 + 32;
  int Load(const char* path);
  int Read(std::FILE* f);
  // 0 when written; -1 with errno (a CSafeFile error) when the old file stays.
  int Write(const char* path, const unsigned char* lo, const unsigned char* mid,
            const unsigned char* hi);
  void WriteGrid(std::FILE* f, const unsigned char* map);

  unsigned char m_cells[3][96];
  int m_nDifficulty[3];
  int m_nTime;
  char m_szDir[255];
  char m_szName[257];
};
