// The costliest single event of a scripted game. Each run starts the program
// afresh (this binary again, in a copy of the game directory with no scores),
// so that every first event (a first menu, a first window shown) happens once
// per run as it does for a player. There the game is played at a player's
// pace on the real X server, its own clock ticking, and each event is charged
// the game thread's processor time from its start until the next one starts:
// the handler, the repaints it posts and the replies of the server, until the
// loop is idle and beyond, as long as nothing else began.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include "platform/ui/ui.h"
#include "rules/geometry.h"
#include "rules/moves.h"
#include "shell/GameApp.h"
#include "shell/MainDlg.h"

namespace {

double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Labels in parentheses are the script's own or start-up, not events of play.
bool IsPlayEvent(const std::string& label) { return !label.empty() && label[0] != '('; }
constexpr const char* kIdleWork = "idle work the game queued";

std::set<std::string> VisibleWindows(const QWidget* main) {
  std::set<std::string> shown;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w == main) continue;
    shown.insert(qobject_cast<QMenu*>(w) ? std::string("menu") : w->windowTitle().toStdString());
  }
  return shown;
}

// Each event is charged from its start to the next one's, and named by its kind,
// the windows it showed and its place among its kind. Under callgrind, the
// events labelled as TESSIK_EVENT_COLLECT names are counted, each in a dump
// of its own.
class CEventClock {
 public:
  const QWidget* main = nullptr;

  void Begin(std::string label) {
    const double now = ThreadCpuNs();
    if (!m_label.empty()) Close(now);
    if (m_collecting) {
      CALLGRIND_TOGGLE_COLLECT;
      CALLGRIND_DUMP_STATS_AT(m_label.c_str());
      m_collecting = false;
    }
    m_label = std::move(label);
    m_shown = VisibleWindows(main);
    ++m_begun;
    if (const char* want = std::getenv("TESSIK_EVENT_COLLECT"); want && m_label == want) {
      m_collecting = true;
      CALLGRIND_ZERO_STATS;
      CALLGRIND_TOGGLE_COLLECT;
    }
    m_start = ThreadCpuNs();  // the bookkeeping above is nobody's
  }
  // Time the script itself spent, left out of the event running.
  void Exclude(double ns) { m_start += ns; }
  int Begun() const { return m_begun; }
  const std::vector<std::pair<std::string, double>>& Charges() const { return m_charges; }

 private:
  void Close(double now) {
    std::string label = m_label;
    if (IsPlayEvent(label)) {
      for (const std::string& w : VisibleWindows(main))
        if (!m_shown.count(w)) label += w == "menu" ? " (shows the menu)" : " (shows \"" + w + "\")";
      // Each by its place among its kind: the same event of every run is compared.
      const int n = ++m_kinds[label];
      if (label != kIdleWork) label = n == 1 ? "first " + label : label + " #" + std::to_string(n);
    }
    m_charges.emplace_back(label, now - m_start);
  }

  std::string m_label;
  std::set<std::string> m_shown;
  std::map<std::string, int> m_kinds;
  double m_start = 0;
  int m_begun = 0;
  bool m_collecting = false;
  std::vector<std::pair<std::string, double>> m_charges;
};

// Every event of the game thread passes here. A game timer's tick only queues
// a call on its timer, which does the work: that call begins the tick's event.
// A toolkit timer begins one of its own, and so does the work the game queues
// on the application for idle time; the script's own timers are left out.
class CScriptApp : public QApplication {
 public:
  using QApplication::QApplication;
  CEventClock clock;
  std::set<QObject*> scriptTimers;
  std::function<std::string(QTimer*)> timerLabel;

  // Checked after each event while set, at no event's cost: the script waits
  // for a window this way, with no timer waking the loop to look.
  std::function<void()> watch, waitWatch;

  bool notify(QObject* o, QEvent* e) override {
    auto* timer = qobject_cast<QTimer*>(o);
    const bool script = scriptTimers.count(o) > 0;
    const bool gameTimer = timer && !timer->parent() && !script;
    if (e->type() == QEvent::Timer && !script && !gameTimer) {
      clock.Begin("toolkit timer of " + std::string(o->metaObject()->className()));
    } else if (e->type() == QEvent::MetaCall) {
      if (gameTimer && timerLabel) clock.Begin(timerLabel(timer));
      if (o == this) clock.Begin(kIdleWork);
    }
    const bool mine = script && e->type() == QEvent::Timer;
    const int begun = clock.Begun();
    const double t0 = mine ? ThreadCpuNs() : 0;
    const bool r = QApplication::notify(o, e);
    if (mine && clock.Begun() == begun) clock.Exclude(ThreadCpuNs() - t0);
    if (watch || waitWatch) {
      const int before = clock.Begun();
      const double t1 = ThreadCpuNs();
      if (waitWatch) waitWatch();
      if (auto w = watch) w();
      if (clock.Begun() == before) clock.Exclude(ThreadCpuNs() - t1);
    }
    return r;
  }
};

CScriptApp* App() { return static_cast<CScriptApp*>(qApp); }

// An input begins: what is queued belongs to the event before, as a window
// system delivers input after it.
void BeginInput(const std::string& label) {
  QCoreApplication::sendPostedEvents();
  App()->clock.Begin(label);
}

// The player: presses, keys and pauses, and answers to menus and dialogs
// through timers of its own while their loops run.
class CPlayer {
 public:
  explicit CPlayer(CMainDlg& dlg) : m_dlg(dlg), m_w(dlg.GetSafeWidget()) {
    App()->scriptTimers.insert(&m_step);
    m_step.setSingleShot(true);
    QObject::connect(&m_step, &QTimer::timeout, [this] {
      auto then = std::move(m_after);
      if (then) then();
    });
  }

  // Each wait wakes the loop once, at its end; waits may nest (a key typed
  // into a dialog that a tick showed while the script waited).
  void Pause(int ms) {
    PauseUntil([] { return false; }, ms);
  }
  // Waits while cond is false, at most ms; true when it came.
  bool PauseUntil(const std::function<bool()>& cond, int ms) {
    if (cond()) return true;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    App()->scriptTimers.insert(&end);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto outer = std::move(App()->waitWatch);
    App()->waitWatch = [&] {
      if (outer) outer();
      if (cond()) loop.quit();
    };
    end.start(ms);
    loop.exec();
    App()->waitWatch = std::move(outer);
    App()->scriptTimers.erase(&end);
    return cond();
  }

  // Runs then once cond holds after some event (menus and dialogs run loops of their own).
  void When(std::function<bool()> cond, std::function<void()> then) {
    App()->watch = [cond = std::move(cond), then = std::move(then)] {
      if (!cond()) return;
      auto keep = std::move(App()->watch);  // this lambda lives on until it returns
      App()->watch = nullptr;
      then();
    };
  }
  // then, ms after now, from inside whatever loop runs.
  void After(int ms, std::function<void()> then) {
    m_after = std::move(then);
    m_step.start(ms);
  }

  void Press(CPoint at, const std::string& label) {
    BeginInput(label);
    const QPoint p(at.x, at.y), g = m_w->mapToGlobal(p);
    QMouseEvent down(QEvent::MouseButtonPress, p, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, p, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_w, &up);
  }
  void PressCell(int x, int y, const std::string& label) {
    Press(CPoint{geo::CellX(x) + geo::kCellW / 2, geo::CellY(y) + geo::kCellH / 2}, label);
  }
  // A key pressed and let go; held, only pressed, or only let go.
  enum Stroke { kTap, kDown, kUp };
  void Key(QWidget* to, int key, const QString& text, Qt::KeyboardModifiers mods, const std::string& label,
           Stroke stroke = kTap) {
    BeginInput(label);
    if (stroke != kUp) {
      QKeyEvent down(QEvent::KeyPress, key, mods, text);
      QCoreApplication::sendEvent(to, &down);
    }
    if (stroke != kDown) {
      QKeyEvent up(QEvent::KeyRelease, key, mods, text);
      QCoreApplication::sendEvent(to, &up);
    }
  }
  void Key(int key, const QString& text, const std::string& label) { Key(m_w, key, text, Qt::NoModifier, label); }

  // A right press on the board; choose runs on the menu once it has shown a moment.
  void ContextMenu(std::function<void(QMenu*)> choose) {
    When([] { return Exposed(QApplication::activePopupWidget()); },
         [this, choose] {
           After(150, [choose] {
             if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) choose(menu);
           });
         });
    BeginInput("right press: the context menu");
    const QPoint p(geo::CellX(8), geo::CellY(3));
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, m_w->mapToGlobal(p));
    QCoreApplication::sendEvent(m_w, &e);  // back once the menu has closed
  }

  static bool Exposed(QWidget* w) { return w && w->windowHandle() && w->windowHandle()->isExposed(); }

  CMainDlg& m_dlg;
  QWidget* m_w;

 private:
  QTimer m_step;
  std::function<void()> m_after;
};

void ChooseItem(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) != text) continue;
    BeginInput("menu item \"" + text.toStdString() + "\"");
    menu->setActiveAction(a);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &enter);
    return;
  }
}

// A top stone of another kind than the one at (x, y), or none.
bool OtherKind(CBoard& b, int x, int y, CPoint* out) {
  const unsigned kind = b.GetCell(x, y, b.TopLayer(x, y));
  for (int cy = 0; cy < geo::kRows; ++cy)
    for (int cx = 0; cx < geo::kCols; ++cx) {
      const int l = b.TopLayer(cx, cy);
      const unsigned k = l < 0 ? 0 : b.GetCell(cx, cy, l);
      if (k != 0 && k != unsigned(geo::kWallCode) && k != kind) {
        *out = CPoint{cx, cy};
        return true;
      }
    }
  return false;
}

// One pair matched as a player finds it; a mismatch first when asked. False
// when the board has no pair to join.
bool PlayPair(CPlayer& p, bool mismatch) {
  CBoard& b = p.m_dlg.m_board;
  CJoinablePair pair;
  if (!FindJoinablePair(b, &pair)) return false;
  CPoint other;
  if (mismatch && OtherKind(b, pair.x1, pair.y1, &other)) {
    p.PressCell(pair.x1, pair.y1, "press: a stone taken");
    p.Pause(100);
    p.PressCell(other.x, other.y, "press: a stone of another kind");
    p.Pause(100);
  }
  p.PressCell(pair.x1, pair.y1, "press: a stone taken");
  p.Pause(100);
  p.PressCell(pair.x2, pair.y2, b.m_nToGo == 2 ? "press: the level's last pair" : "press: a pair matched");
  p.Pause(100);
  return true;
}

const char* Script(CPlayer& p) {
  CMainDlg& dlg = p.m_dlg;
  CBoard& b = dlg.m_board;
  p.Pause(1000);  // the start screen a moment, as a player takes
  p.Press(CPoint{geo::kStartCorner.x + 5, geo::kStartCorner.y + 4}, "press: the start corner");
  p.Pause(600);
  if (!dlg.m_bPlaying) return "the game did not start";

  // The first level played out, a mismatch now and then, the clock ticking.
  for (int n = 0; !dlg.m_comforts.clearing && n < 100; ++n) {
    if (!PlayPair(p, n % 4 == 0)) {
      p.Key(Qt::Key_R, "r", "key R: the stones dealt anew");
      p.Pause(300);
    }
  }
  if (!dlg.m_comforts.clearing) return "the first level was not cleared";
  p.Pause(2200);  // the cleared moment, then the next level's clock
  for (int n = 0; n < 3; ++n) PlayPair(p, n == 1);

  // The menu, opened and closed; then the high scores from it.
  p.ContextMenu([&p](QMenu* menu) { p.Key(menu, Qt::Key_Escape, {}, Qt::NoModifier, "Escape: the menu closed"); });
  p.Pause(400);
  p.ContextMenu([](QMenu* menu) { ChooseItem(menu, QStringLiteral("High Scores...")); });
  p.Pause(400);

  // Pause and play on; a hint until its line goes; a match taken back.
  p.Key(Qt::Key_P, "p", "key P: paused");
  p.Pause(400);
  p.Key(Qt::Key_Space, " ", "key: played on");
  p.Pause(400);
  p.Key(Qt::Key_H, "h", "key H: a hint");
  p.Pause(1800);
  PlayPair(p, false);
  p.Key(p.m_w, Qt::Key_Control, {}, Qt::ControlModifier, "key Ctrl held", CPlayer::kDown);
  p.Key(p.m_w, Qt::Key_Z, "\x1a", Qt::ControlModifier, "key Ctrl+Z: the match taken back");
  p.Key(p.m_w, Qt::Key_Control, {}, Qt::NoModifier, "key Ctrl let go", CPlayer::kUp);
  p.Pause(400);

  // The clock runs out: the name typed in the game-over window, then OK.
  bool named = false;
  p.When([] { return CPlayer::Exposed(QApplication::activeModalWidget()); },
         [&p, &named] {
           p.After(300, [&p, &named] {
             QWidget* box = QApplication::activeModalWidget();
             QWidget* field = box ? box->focusWidget() : nullptr;
             if (!field) return;
             for (QChar c : QStringLiteral("Bench")) {
               p.Key(field, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c),
                     c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, "key in the name field");
               p.Pause(120);
             }
             for (QAbstractButton* ok : box->findChildren<QAbstractButton*>())
               if (ok->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) {
                 BeginInput("OK: the name entered");
                 ok->click();
                 named = true;
                 break;
               }
           });
         });
  b.m_nTime = 1;
  if (!p.PauseUntil([&] { return named && !QApplication::activeModalWidget(); }, 10000)) return "no name was entered";
  p.Pause(600);
  App()->clock.Begin("(end)");
  return nullptr;
}

}  // namespace

// The child's side: plays the script once and writes "nanoseconds<TAB>event"
// lines to out. Returns the program's status.
int RunEventScript(int argc, char** argv, const char* out) {
  alarm(120);  // a window nobody answers ends the run, not the benchmark
  qputenv("QT_QPA_PLATFORM", "xcb");
  CScriptApp app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessik"));
  CWinApp theApp;
  app.clock.Begin("(start-up)");
  InstallPlatformSeams();
  CMainDlg dlg;
  AfxGetApp()->m_pMainWnd = &dlg;
  app.timerLabel = [&dlg](QTimer* t) -> std::string {
    switch (t->interval()) {
      case 1000: return dlg.m_bAttract ? "start-screen blink" : "clock tick";
      case 500: return "path line cleared";
      case 1500: return "hint line cleared";
      case 1200: return "tick after the cleared moment";
      default: return "timer of " + std::to_string(t->interval()) + " ms";
    }
  };
  dlg.Create(IDD_TESSIK_DIALOG);
  dlg.ShowWindow(SW_SHOW);
  app.clock.main = dlg.GetSafeWidget();
  const char* failed = QTest::qWaitForWindowExposed(dlg.GetSafeWidget()) ? nullptr : "the window was not shown";
  if (!failed) {
    CPlayer player(dlg);
    failed = Script(player);
  }
  std::ofstream file(out);
  if (failed) file << "failed\t" << failed << "\n";
  for (const auto& [label, ns] : app.clock.Charges()) file << ns << "\t" << label << "\n";
  file.close();
  std::fflush(nullptr);
  std::_Exit(failed ? 1 : 0);
}

namespace {

// The scripted game in a fresh program, each round: its events' processor
// times as counters ("event ..." those of play, "idle ..." the most of the work
// the game queued for idle time), and the costliest event as the label.
void BM_CostliestEvent(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path game = fs::current_path(ec);
  if (!fs::exists(game / "Default" / "1.lvl")) return state.SkipWithError("run in the game directory");
  const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  std::map<std::string, double> most;
  for (auto _ : state) {
    state.PauseTiming();
    char tmpl[] = "/tmp/tessik-event-XXXXXX";
    if (!mkdtemp(tmpl)) return state.SkipWithError("no scratch folder");
    const fs::path dir = tmpl, copy = dir / "game", out = dir / "events.txt";
    // The game folder as installed: no scores, no settings of an earlier run.
    fs::copy(game, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    for (const char* f : {"Default/score.dat", "map.cfg", "sound.cfg"}) fs::remove(copy / f, ec);
    std::vector<std::string> vars{"TESSIK_EVENT_SCRIPT=" + out.string()};
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    state.ResumeTiming();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(copy.c_str()) == 0) execle(self.c_str(), self.c_str(), static_cast<char*>(nullptr), env.data());
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) status = -1;
    state.PauseTiming();
    std::ifstream in(out);
    std::string line, why;
    while (std::getline(in, line)) {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string label = line.substr(tab + 1);
      if (line.compare(0, tab, "failed") == 0) {
        why = label;
        continue;
      }
      const double ns = std::atof(line.substr(0, tab).c_str());
      const std::string key = label == kIdleWork ? "idle " + label : IsPlayEvent(label) ? "event " + label : "";
      if (!key.empty()) most[key] = std::max(most[key], ns);
    }
    fs::remove_all(dir, ec);
    state.ResumeTiming();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError(("the scripted game failed: " + (why.empty() ? "it died" : why)).c_str());
  }
  std::string worst;
  for (const auto& [key, ns] : most) {
    state.counters[key] = ns;
    if (key.rfind("event ", 0) == 0 && (worst.empty() || ns > most[worst])) worst = key;
  }
  state.SetLabel(worst);
}
BENCHMARK(BM_CostliestEvent)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
