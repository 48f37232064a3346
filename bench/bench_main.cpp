// One application object on the X server of DISPLAY for the whole run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/ui.h"

int main(int argc, char** argv) {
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
