#include "rules/level.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "rules/geometry.h"

namespace {

// Lines are read at most 253 characters at a time; a longer line comes in pieces.
constexpr int kLineBuf = 254;

// A line past the end of the file reads as empty, so numbers read 0 and grid
// fields follow GetField's rules.
void ReadLine(std::FILE* f, char* buf) { ::ReadLine(f, buf, kLineBuf); }

}  // namespace

int CFieldParser::GetField(const char* line, int n) {
  const char* p = line;
  for (int i = 0; i < n; ++i) {
    // strchr would find the terminator for a NUL separator and run past it.
    p = m_chSep ? std::strchr(p, m_chSep) : nullptr;
    if (!p) {
      m_nError = -1;
      return -1;
    }
    ++p;
  }
  // After the first bad field the rest of the file reads as 0.
  if (m_nError == -1) return 0;
  int v = 0;
  if (!ParseInt(p, v)) {
    m_nError = -1;
    return -1;
  }
  return v;
}


CLevel::CLevel() : m_nDifficulty{0, 0, 0}, m_nTime(0) {
  std::memset(m_cells, 0, sizeof m_cells);
  SetDir("./default/");
  m_szName[0] = '\0';
}

void CLevel::SetDir(const char* dir) {
  // A longer directory is cut to what the field holds.
  std::strncpy(m_szDir, dir, sizeof m_szDir - 1);
  m_szDir[sizeof m_szDir - 1] = '\0';
}

void CLevel::NumberedName(int n, char* out, int cap) const {
  std::snprintf(out, std::size_t(cap), "%s%d.lvl", m_szDir, n);
}

int CLevel::LoadNumber(int n) {
  char name[kNameCap];
  NumberedName(n, name, kNameCap);
  return Load(name);
}

int CLevel::Load(const char* path) {
  std::FILE* f = OpenRegularFile(path, "r");
  if (!f) return -1;
  Read(f);
  std::fclose(f);
  return 0;
}

int CLevel::Read(std::FILE* f) {
  CFieldParser parser(',');
  char line[kLineBuf];

  ReadLine(f, m_szName);
  ReadLine(f, line);
  m_nTime = LeadingInt(line);
  for (int& d : m_nDifficulty) {
    ReadLine(f, line);
    d = LeadingInt(line);
  }
  for (int i = 0; i < 3; ++i) ReadLine(f, line);  // reserved

  for (int layer = 0; layer < 3; ++layer) {
    if (layer > 0) ReadLine(f, line);  // the empty line between grids
    for (int y = 0; y < 6; ++y) {
      ReadLine(f, line);
      for (int x = 0; x < 16; ++x)
        m_cells[layer][x + 16 * y] = static_cast<unsigned char>(parser.GetField(line, x) & 0xFF);
    }
  }
  return 0;
}

void CLevel::WriteGrid(std::FILE* f, const unsigned char* map) {
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 16; ++x) {
      const unsigned char c = map[x + 16 * y];
      // A wall, nothing, or a stone's slot whatever its kind.
      std::fputs(c == geo::kWallCode ? "2" : c == geo::kNoStone ? "0" : "1", f);
      std::fputs(x < 15 ? ", " : "\n", f);
    }
  }
}

int CLevel::Write(const char* path, const unsigned char* lo, const unsigned char* mid,
                  const unsigned char* hi) {
  int err = 0;
  {
    // The old file is replaced only once the new one is complete.
    CSafeFile file(path);
    if (std::FILE* f = file.Get()) {
      std::fputs("Test\n", f);
      std::fprintf(f, "%d\n", m_nTime);
      for (int d : m_nDifficulty) std::fprintf(f, "%d\n", d);
      std::fputs("0\n0\n0\n", f);
      WriteGrid(f, lo);
      std::fputs("\n", f);
      WriteGrid(f, mid);
      std::fputs("\n", f);
      WriteGrid(f, hi);
      std::fputs("\n", f);
      if (file.Commit()) return 0;
    }
    err = file.Error();
  }
  // Set once the writer has let go of the folder, so that nothing resets it.
  errno = err ? err : EIO;
  return -1;
}
