#include "rules/seams.h"

#include <cstdio>

CTraceList* g_pDebugDlg = nullptr;
MessageBoxFn g_pfnMessageBox = nullptr;
PlaySoundFn g_pfnPlaySound = nullptr;
TimeFn g_pfnTime = [](std::time_t* t) { return std::time(t); };

void CTraceList::AddCellLine(int x, int y) {
  char line[32];
  std::snprintf(line, sizeof line, "x:%d / y:%d", x, y);
  AddLine(line);
}

void GameMessageBox(const char* text) {
  if (g_pfnMessageBox) g_pfnMessageBox(text);
}

void TraceReset() {
  if (g_pDebugDlg) g_pDebugDlg->ResetLines();
}

void TraceLine(const char* text) {
  if (g_pDebugDlg) g_pDebugDlg->AddLine(text);
}

void TraceCell(int x, int y) {
  if (g_pDebugDlg) g_pDebugDlg->AddCellLine(x, y);
}
