#include "platform/base/files.h"

#include <climits>
#include <cstdlib>
#include <cstring>

void ReadLine(std::FILE* f, char* buf, int size) {
  if (!std::fgets(buf, size, f)) {
    buf[0] = '\0';
    return;
  }
  const size_t len = std::strlen(buf);
  if (len >= 2 && buf[len - 2] == '\r' && buf[len - 1] == '\n') {
    buf[len - 2] = '\n';
    buf[len - 1] = '\0';
  }
}

int StripLineEnd(char* line) {
  int removed = 0;
  size_t len = std::strlen(line);
  while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) {
    line[--len] = '\0';
    ++removed;
  }
  return removed;
}

bool ParseInt(const char* p, int& out) {
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  out = static_cast<int>(v);
  return true;
}

int LeadingInt(const char* text) {
  int v = 0;
  return ParseInt(text, v) ? v : 0;
}
