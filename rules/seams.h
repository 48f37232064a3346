// The three narrow ways the game rules reach the outside world, plus the clock.
// The application installs the real ones; tests install recorders.
#pragma once
#include <ctime>

#include "platform/base/line_records.h"

// The trace list of the connection search ("Debug" window).
class CTraceList {
 public:
  virtual ~CTraceList() = default;
  virtual void ResetLines() = 0;
  virtual void AddLine(const char* text) = 0;
  // Formats "x:%d / y:%d" and appends it with AddLine.
  virtual void AddCellLine(int x, int y);

  // While these keep lines, the trace goes to them with no call: a hidden
  // list's, formatted when it is shown. Null: every line through the calls.
  CLineRecords* m_pRecords = nullptr;
};

// Writes "x:%d / y:%d" and its NUL into line (at least kCellLineCap chars);
// returns the length without the NUL.
constexpr int kCellLineCap = 32;
int FormatCellLine(char* line, int x, int y);
// "(%d/%d) ", a cell of the path found, and "ToGo: %d " (b unused), the same way.
int FormatPathLine(char* line, int x, int y);
int FormatToGoLine(char* line, int toGo, int);

// Set once at start-up; null means the trace is dropped.
extern CTraceList* g_pDebugDlg;

// Modal message box with an OK button and a fixed text.
using MessageBoxFn = void (*)(const char* text);
extern MessageBoxFn g_pfnMessageBox;
void GameMessageBox(const char* text);

// Play a wave file by name with the given flag word; see sound.h.
using PlaySoundFn = int (*)(const char* file, unsigned flags);
extern PlaySoundFn g_pfnPlaySound;

// The system clock as the C library's time() reads it.
using TimeFn = std::time_t (*)(std::time_t*);
extern TimeFn g_pfnTime;

// Trace helpers for the board: each does nothing while no trace list is set.
inline void TraceReset() {
  CTraceList* const t = g_pDebugDlg;
  if (!t) return;
  if (CLineRecords* r = t->m_pRecords; r && r->Keeping())
    r->Reset();
  else
    t->ResetLines();
}

// A hidden list that keeps records takes the line by keep, a shown one as text.
template <class Keep>
inline void TraceKept(const char* text, Keep keep) {
  CTraceList* const t = g_pDebugDlg;
  if (!t) return;
  if (CLineRecords* r = t->m_pRecords; r && r->Keeping())
    keep(*r);
  else
    t->AddLine(text);
}

inline void TraceLine(const char* text) {
  TraceKept(text, [text](CLineRecords& r) { r.AddText(text); });
}

// The same for a text that lasts as long as the program (a literal), which
// a hidden list keeps by its address.
inline void TraceFixedLine(const char* text) {
  TraceKept(text, [text](CLineRecords& r) { r.AddLiteral(text); });
}

// A line of format's, made into text only when a hidden list shows it.
inline void TraceFormattedLine(CLineRecords::LineFormat format, int a, int b) {
  CTraceList* const t = g_pDebugDlg;
  if (!t) return;
  if (CLineRecords* r = t->m_pRecords; r && r->Keeping()) {
    r->AddFormatted(format, a, b);
  } else {
    char line[kCellLineCap];
    format(line, a, b);
    t->AddLine(line);
  }
}

inline void TraceCell(int x, int y) {
  CTraceList* const t = g_pDebugDlg;
  if (!t) return;
  if (CLineRecords* r = t->m_pRecords; r && r->Keeping())
    r->AddFormatted(FormatCellLine, x, y);
  else
    t->AddCellLine(x, y);
}
