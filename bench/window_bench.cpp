// The game's window on a real X server against a bare Qt window of the same
// size: whole paints, a matched pair as played, the clock tick, and the search
// with the game's own hidden trace window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <xcb/xcb.h>

#include "bench/bare_picture.h"
#include "bench/bench_util.h"
#include "platform/ui/play_sound.h"
#include "platform/ui/ui_internal.h"
#include "rules/ui/DebugDlg.h"
#include "rules/seams.h"
#include "shell/GameApp.h"
#include "shell/MainDlg.h"

void RunRepaints() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, 0);
}

void WaitForServer() {
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
}

void FlushRepaints() {
  RunRepaints();
  WaitForServer();
}

namespace {

using namespace geo;

// The game's main window as the program opens it, in the game directory.
struct Game {
  CMainDlg dlg;
  Game() {
    InstallPlatformSeams();
    // Nothing modal may wait for a user here (a game over, a message).
    SetModalHook([](CModalRun&) { return IDOK; });
    AfxGetApp()->m_pMainWnd = &dlg;
    dlg.Create(IDD_TESSIK_DIALOG);
    dlg.ShowWindow(SW_SHOW);
    (void)QTest::qWaitForWindowExposed(dlg.GetSafeWidget());
    dlg.KillTimer(kClockTimer);  // the benchmarks drive the clock
    FlushRepaints();
    // The sound back end loads once after the first paint: start-up work, not
    // the cost of whichever case happens to run first.
    LoadSoundBackend();
  }
  bool Ready() const { return !dlg.m_board.m_bmStones.IsEmpty() && !dlg.m_board.m_bmBack.IsEmpty(); }
  // A game in progress on the crowded shipped level, with time enough never to end.
  void Play() {
    if (!dlg.m_bPlaying) dlg.OnStartNewGame();
    DealShippedLevel(dlg.m_board, CrowdedLevel());
    dlg.m_board.m_nToGo = 200;
    dlg.m_board.m_nTime = 100000;
    dlg.InvalidateRect(nullptr, TRUE);
    dlg.m_bRebuild = 1;
    FlushRepaints();
  }
};

Game& TheGame() {
  static Game game;
  return game;
}

CPoint CellPoint(int x, int y) { return CPoint{CellX(x) + kCellW / 2, CellY(y) + kCellH / 2}; }

void BM_BareWindowRepaint(benchmark::State& state) {
  static CBareWindow* bare = [] {
    auto* w = new CBareWindow(760, 100);
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    return w;
  }();
  FlushRepaints();
  for (auto _ : state) {
    bare->update();
    FlushRepaints();
  }
}
BENCHMARK(BM_BareWindowRepaint);

void BM_MainWindowPaint(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.Ready()) return state.SkipWithError("run in the game directory");
  g.Play();
  for (auto _ : state) {
    g.dlg.InvalidateRect(nullptr, TRUE);
    FlushRepaints();
  }
}
BENCHMARK(BM_MainWindowPaint);

// The paint that follows a deal: the whole back buffer rebuilt from the
// pictures and the new board, then shown. The deal itself is not counted.
void BM_PaintAfterDeal(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.Ready()) return state.SkipWithError("run in the game directory");
  g.Play();
  unsigned seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    DealShippedLevel(g.dlg.m_board, CrowdedLevel(), seed++);
    g.dlg.m_board.m_nToGo = 200;
    state.ResumeTiming();
    g.dlg.m_bRebuild = 1;
    g.dlg.InvalidateRect(nullptr, TRUE);
    FlushRepaints();
  }
}
BENCHMARK(BM_PaintAfterDeal);

// A, B of one kind on Lo, walls between them on their row and the row above
// open: the line goes up, across and down.
constexpr CPoint kA{3, 3}, kB{10, 3};
void SetUpPair(CBoard& b) {
  for (int x = kA.x; x <= kB.x; ++x)
    for (int l = 0; l < 3; ++l) {
      b.SetCell(x, kA.y - 1, l, 0);
      b.SetCell(x, kA.y, l, 0);
    }
  for (int l = 1; l < 3; ++l) {
    b.SetCell(kA.x, kA.y, l, 0);
    b.SetCell(kB.x, kB.y, l, 0);
  }
  b.SetCell(kA.x + 1, kA.y, 0, 255);
  b.SetCell(kB.x - 1, kB.y, 0, 255);
  b.SetCell(kA.x, kA.y, 0, 7);
  b.SetCell(kB.x, kB.y, 0, 7);
}

// One pair as the game plays it: a press on one stone, a press on its partner
// (the search, the line shown), the path tick (the stones and the line go).
// Between the events a player's pause: the server has drawn what came before.
// paced: each event runs from an idle server and the waits for it are the
// benchmark's, not timed; else the three run back to back and the pair ends
// when the server has drawn the last, which is timed.
void PlayPairs(benchmark::State& state, bool paced) {
  Game& g = TheGame();
  if (!g.Ready()) return state.SkipWithError("run in the game directory");
  g.Play();
  CBoard& b = g.dlg.m_board;
  SetUpPair(b);
  g.dlg.InvalidateRect(nullptr, TRUE);
  g.dlg.m_bRebuild = 1;
  FlushRepaints();
  auto between = [&] {
    RunRepaints();
    if (!paced) return;
    state.PauseTiming();
    WaitForServer();
    state.ResumeTiming();
  };
  int segments = 0;
  for (auto _ : state) {
    g.dlg.OnLButtonDown(MK_LBUTTON, CellPoint(kA.x, kA.y));
    between();
    g.dlg.OnLButtonDown(MK_LBUTTON, CellPoint(kB.x, kB.y));
    between();
    segments = b.m_nPathLen;
    g.dlg.OnTimer(kPathTimer);
    between();
    if (!paced) WaitForServer();

    state.PauseTiming();
    if (b.GetCell(kA.x, kA.y, 0) != 0) state.SkipWithError("the pair did not match");
    b.SetCell(kA.x, kA.y, 0, 7);
    b.SetCell(kB.x, kB.y, 0, 7);
    b.m_nToGo += 2;
    g.dlg.m_bRebuild = 1;
    g.dlg.InvalidateRect(nullptr, TRUE);
    FlushRepaints();
    state.ResumeTiming();
  }
  state.counters["path_cells"] = segments;
}

// The game thread's processor time of a pair.
void BM_MatchedPair(benchmark::State& state) { PlayPairs(state, true); }
BENCHMARK(BM_MatchedPair);

// The wall time of a pair until the server has drawn all of it.
void BM_MatchedPairSynced(benchmark::State& state) { PlayPairs(state, false); }
BENCHMARK(BM_MatchedPairSynced);

void BM_ClockTick(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.Ready()) return state.SkipWithError("run in the game directory");
  g.Play();
  for (auto _ : state) {
    g.dlg.m_board.m_nIdle = 0;  // no idle cue
    g.dlg.OnTimer(kClockTimer);
    RunRepaints();
    // The game never waits for the server after a tick; the benchmark does, so
    // that each tick starts from an idle server, and that wait is not the tick's.
    state.PauseTiming();
    WaitForServer();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClockTick);

// Nanoseconds Qt's thread that reads the X connection has run; -1 without it.
long long ReaderThreadNs() {
  static const std::string path = [] {
    std::error_code e;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", e)) {
      std::ifstream comm(t.path() / "comm");
      std::string name;
      if (std::getline(comm, name) && name == "QXcbEventQueue") return (t.path() / "schedstat").string();
    }
    return std::string();
  }();
  std::ifstream f(path);
  long long ns = -1;
  return f >> ns ? ns : -1;
}

// A tick as the game makes it, with every wait it makes for the server. The
// server's answer to the request after the put comes in on Qt's reader thread
// in the time until the next tick, which the game spends asleep: that time is
// not counted, what the reader thread spends in it is (reader_ns).
void BM_ClockTickWithWaits(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.Ready()) return state.SkipWithError("run in the game directory");
  g.Play();
  if (ReaderThreadNs() < 0) return state.SkipWithError("no reader thread of the X connection");
  double reader = 0;
  for (auto _ : state) {
    g.dlg.m_board.m_nIdle = 0;  // no idle cue
    g.dlg.OnTimer(kClockTimer);
    RunRepaints();
    state.PauseTiming();
    const long long before = ReaderThreadNs();
    for (const auto start = std::chrono::steady_clock::now(); SurfaceReadsPending();) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
        return state.SkipWithError("the server never answered");
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    reader += double(ReaderThreadNs() - before);
    state.ResumeTiming();
  }
  state.counters["reader_ns"] = benchmark::Counter(reader, benchmark::Counter::kAvgIterations);
}
// Processor time of every thread: the tick's waits are met on the reader thread too.
BENCHMARK(BM_ClockTickWithWaits)->MeasureProcessCPUTime();

// The least any program pays to change a pixel on an idle X server: one
// one-pixel image request and its flush, measured as the tick is. Shown beside
// the tick's ratio, not a goal.
void BM_OnePixelRequest(benchmark::State& state) {
  Game& g = TheGame();
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  QWidget* w = g.dlg.GetSafeWidget();
  if (!x11 || !w) return state.SkipWithError("no X server");
  xcb_connection_t* c = x11->connection();
  const auto win = xcb_window_t(w->winId());
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, win, 0, nullptr);
  const std::uint32_t pixel = 0;
  for (auto _ : state) {
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, 1, 1, 0, 0, 0, 24, 4,
                  reinterpret_cast<const std::uint8_t*>(&pixel));
    xcb_flush(c);
    state.PauseTiming();
    WaitForServer();
    state.ResumeTiming();
  }
  xcb_free_gc(c, gc);
  g.dlg.InvalidateRect(nullptr, TRUE);
  FlushRepaints();
}
// On the tick's clock.
BENCHMARK(BM_OnePixelRequest)->MeasureProcessCPUTime();

// Counts the lines a search writes.
struct CLineCounter : CTraceList {
  int lines = 0;
  void ResetLines() override { lines = 0; }
  void AddLine(const char*) override { ++lines; }
};

// The pair of one kind whose search writes the most trace lines over the
// shipped levels as dealt: the worst case for the trace.
struct WorstSearch {
  int level = 0;
  CPoint a, b;
  unsigned char layers[3][96];
};

const WorstSearch& Worst() {
  static const WorstSearch worst = [] {
    WorstSearch w;
    CTraceList* trace = g_pDebugDlg;
    CLineCounter counter;
    g_pDebugDlg = &counter;
    int most = -1;
    for (int level = 1; level <= 99; ++level) {
      CBoard board;
      if (!DealShippedLevel(board, level)) continue;
      unsigned char saved[3][96];
      for (int l = 0; l < 3; ++l) std::memcpy(saved[l], board.m_pLayer[l], 96);
      for (int i = 0; i < 96; ++i)
        for (int j = i + 1; j < 96; ++j) {
          const CPoint a{i % 16, i / 16}, c{j % 16, j / 16};
          const int la = board.TopLayer(a.x, a.y), lc = board.TopLayer(c.x, c.y);
          if (la < 0 || lc < 0) continue;
          const unsigned k = board.GetCell(a.x, a.y, la);
          if (k == 0 || k == 255 || k != board.GetCell(c.x, c.y, lc)) continue;
          for (int l = 0; l < 3; ++l) std::memcpy(board.m_pLayer[l], saved[l], 96);
          board.CanConnect(a.x, a.y, c.x, c.y);
          if (counter.lines > most) {
            most = counter.lines;
            w.level = level;
            w.a = a;
            w.b = c;
            std::memcpy(w.layers, saved, sizeof saved);
          }
        }
    }
    g_pDebugDlg = trace;
    return w;
  }();
  return worst;
}

void Search(benchmark::State& state, bool traced) {
  Game& g = TheGame();
  const WorstSearch& w = Worst();
  if (!w.level) return state.SkipWithError("run in the game directory");
  CTraceList* trace = g_pDebugDlg;
  if (!dynamic_cast<CDebugDlg*>(trace) || static_cast<CDebugDlg*>(trace)->IsWindowVisible())
    return state.SkipWithError("no hidden trace window");
  CBoard board;
  g_pDebugDlg = traced ? trace : nullptr;
  for (auto _ : state) {
    for (int l = 0; l < 3; ++l) std::memcpy(board.m_pLayer[l], w.layers[l], 96);
    benchmark::DoNotOptimize(board.CanConnect(w.a.x, w.a.y, w.b.x, w.b.y));
  }
  g_pDebugDlg = trace;
  state.counters["level"] = w.level;
  if (traced) state.counters["lines"] = static_cast<CDebugDlg*>(trace)->m_lbTrace.GetCount();
  (void)g;
}

void BM_CanConnectWorstUntraced(benchmark::State& state) { Search(state, false); }
void BM_CanConnectWorstTraced(benchmark::State& state) { Search(state, true); }
BENCHMARK(BM_CanConnectWorstUntraced);
BENCHMARK(BM_CanConnectWorstTraced);

}  // namespace

