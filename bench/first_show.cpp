// The game's first clock tick that enters a score, the one that shows the
// high-score window for the first time. Run under callgrind, it counts that
// tick alone (with the repaints and the events of the window it shows):
//   valgrind --tool=callgrind --collect-atstart=no tessik_first_show
// from the game directory, on an X server; without valgrind it prints the
// tick's wall time.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <valgrind/callgrind.h>

#include "platform/ui/ui.h"
#include "rules/seams.h"
#include "shell/GameApp.h"
#include "shell/MainDlg.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  CWinApp theApp;
  InstallPlatformSeams();
  SetModalHook([](CModalRun&) { return IDOK; });
  CMainDlg dlg;
  AfxGetApp()->m_pMainWnd = &dlg;
  dlg.Create(IDD_TESSIK_DIALOG);
  dlg.ShowWindow(SW_SHOW);
  if (!QTest::qWaitForWindowExposed(dlg.GetSafeWidget())) return 1;
  dlg.KillTimer(kClockTimer);  // this program drives the clock
  // The idle time after the first paint, as a player takes to start a game.
  QTest::qWait(1000);
  dlg.OnStartNewGame();
  QTest::qWait(200);
  dlg.m_board.m_nScore = 10;  // a first match: the tick enters it in the table

  QElapsedTimer clock;
  clock.start();
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  dlg.OnTimer(kClockTimer);
  QWidget* scores = nullptr;  // the window the tick showed
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QStringLiteral("High Score")) scores = w;
  const bool shown = scores && QTest::qWaitForWindowExposed(scores);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("first tick");
  const qint64 ns = clock.nsecsElapsed();
  if (!shown) {
    std::fprintf(stderr, "the tick did not show the high scores\n");
    return 1;
  }
  std::printf("first tick with the high scores shown: %.2f ms\n", double(ns) / 1e6);
  std::fflush(nullptr);
  std::_Exit(0);  // the windows outlive nothing worth tearing down here
}
