/*
 * Defines the hooks through which the rules trace, show messages, play sounds and read the time;
 * all but the clock start null. The formatters build trace lines through PutInt, which returns the
 * text's new end for the next piece.
 */
#include "rules/seams.h"

#include <cstdio>
#include <initializer_list>

CTraceList* g_pDebugDlg = nullptr;
MessageBoxFn g_pfnMessageBox = nullptr;
PlaySoundFn g_pfnPlaySound = nullptr;
TimeFn g_pfnTime = [](std::time_t* t) { return std::time(t); };

namespace {

// Appends v in decimal; the search traces many cells, and this is what a
// trace line costs most.
char* PutInt(char* p, int v) {
  if (v >= 0 && v < 100) {  // every cell of the board and its ring
    if (v >= 10) *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
  }
  // Negating as unsigned keeps INT_MIN defined: it gives 2147483648, whose ten digits just fill
  // the array.
  unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
  if (v < 0) *p++ = '-';
  char digits[10];
  int n = 0;
  do {
    digits[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  while (n) *p++ = digits[--n];
  return p;
}

}  // namespace

// The longest line takes 2 + 11 + 5 + 11 characters plus the NUL, 30 in all, within kCellLineCap.
int FormatCellLine(char* line, int x, int y) {
  char* p = line;
  *p++ = 'x';
  *p++ = ':';
  p = PutInt(p, x);
  for (char c : {' ', '/', ' ', 'y', ':'}) *p++ = c;
  p = PutInt(p, y);
  *p = '\0';
  return int(p - line);
}

int FormatPathLine(char* line, int x, int y) {
  char* p = line;
  *p++ = '(';
  p = PutInt(p, x);
  *p++ = '/';
  p = PutInt(p, y);
  *p++ = ')';
  *p++ = ' ';
  *p = '\0';
  return int(p - line);
}

// The unnamed parameter gives this the two-number shape TraceFormattedLine calls.
int FormatToGoLine(char* line, int toGo, int) {
  char* p = line;
  for (char c : {'T', 'o', 'G', 'o', ':', ' '}) *p++ = c;
  p = PutInt(p, toGo);
  *p++ = ' ';
  *p = '\0';
  return int(p - line);
}

void CTraceList::AddCellLine(int x, int y) {
  char line[kCellLineCap];
  FormatCellLine(line, x, y);
  AddLine(line);
}

void GameMessageBox(const char* text) {
  if (g_pfnMessageBox) g_pfnMessageBox(text);
}
