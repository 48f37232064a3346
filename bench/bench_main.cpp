// One application object on the X server of DISPLAY for the whole run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/ui.h"

// The scripted game of the costliest-event case, run in a program of its own.
int RunEventScript(int argc, char** argv, const char* out);

int main(int argc, char** argv) {
  if (const char* out = std::getenv("TESSIK_EVENT_SCRIPT")) return RunEventScript(argc, argv, out);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  CWinApp theApp;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The game's window lives in a function-local static that would outlive the
  // application object; the figures are out, so leave without destructors.
  std::fflush(nullptr);
  std::_Exit(0);
}
