#include "rules/level_verdict.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/files.h"

namespace {

constexpr int kLines = 28;  // line 29, the closing empty line, is never read
constexpr int kLineBuf = 254;  // the pieces the reader takes a line in

bool IsGridLine(int n) { return (n >= 9 && n <= 14) || (n >= 16 && n <= 21) || (n >= 23 && n <= 28); }
// The empty lines that end the Lo and Mid grids.
bool IsGridEnd(int n) { return n == 15 || n == 22; }

int Fail(CLevelVerdict& v, int line, const char* fmt, int a = 0, int b = 0) {
  v.line = line;
  std::snprintf(v.what, sizeof v.what, fmt, a, b);
  return 0;
}

// The fields of a grid line: 16 numbers, each but the last followed by a comma.
int CheckGrid(CLevelVerdict& v, int n, const char* line) {
  const char* p = line;
  for (int x = 0; x < 16; ++x) {
    int value = 0;
    if (!ParseInt(p, value)) {
      if (*p == '\0' || *p == '\n')
        return Fail(v, n, x == 0 ? "line %d holds no grid row" : "line %d ends after field %d of 16", n, x);
      return Fail(v, n, "line %d: field %d is no number", n, x + 1);
    }
    if (x == 15) {
      // The reader takes 16 fields and drops the rest: the next save would
      // lose what lies beyond them. A comma that ends the row is no field.
      const char* rest = std::strchr(p, ',');
      int more = 0;
      if (rest && ParseInt(rest + 1, more))
        return Fail(v, n, "line %d holds more than 16 fields: a board wider than 16 cells", n);
      break;
    }
    p = std::strchr(p, ',');
    if (!p) return Fail(v, n, "line %d ends after field %d of 16", n, x + 1);
    ++p;
  }
  return 1;
}

}  // namespace

int CheckLevelFile(const char* path, CLevelVerdict& v) {
  v = CLevelVerdict{};
  errno = 0;
  std::FILE* f = OpenRegularFile(path, "r");
  if (!f) {
    v.err = errno ? errno : ENOENT;
    std::snprintf(v.what, sizeof v.what, "%s", std::strerror(v.err));
    return 0;
  }
  char line[kLineBuf];
  int ok = 1;
  int n = 0;
  for (n = 1; ok && n <= kLines; ++n) {
    if (!ReadLine(f, line, kLineBuf)) {
      if (std::ferror(f)) {
        v.err = errno ? errno : EIO;
        std::snprintf(v.what, sizeof v.what, "%s", std::strerror(v.err));
        ok = 0;
      } else if (n == 1) {
        ok = Fail(v, 1, "the file is empty");
      } else {
        ok = Fail(v, n - 1, "it ends after line %d of %d", n - 1, kLines);
      }
      break;
    }
    int value = 0;
    if (n >= 2 && n <= 5 && !ParseInt(line, value))
      ok = Fail(v, n, n == 2 ? "line %d, the time, is no number" : "line %d, a difficulty, is no number", n);
    else if (IsGridLine(n))
      ok = CheckGrid(v, n, line);
    else if (IsGridEnd(n) && ParseInt(line, value))
      // A seventh row: the rows after it would be read into the wrong layers.
      ok = Fail(v, n, "line %d holds a grid row where an empty line belongs: a board of more than 6 rows", n);
  }
  std::fclose(f);
  return ok;
}
