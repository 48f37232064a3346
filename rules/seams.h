// The three narrow ways the game rules reach the outside world, plus the clock.
// The application installs the real ones; tests install recorders.
#pragma once
#include <ctime>

// The trace list of the connection search ("Debug" window).
class CTraceList {
 public:
  virtual ~CTraceList() = default;
  virtual void ResetLines() = 0;
  virtual void AddLine(const char* text) = 0;
  // Formats "x:%d / y:%d" and appends it with AddLine.
  virtual void AddCellLine(int x, int y);
};

// Writes "x:%d / y:%d" and its NUL into line (at least kCellLineCap chars);
// returns the length without the NUL.
constexpr int kCellLineCap = 32;
int FormatCellLine(char* line, int x, int y);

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
void TraceReset();
void TraceLine(const char* text);
void TraceCell(int x, int y);
