// The main window at scale 1, 2 and 3 with the shipped art. The toolkit takes
// its scale once per process, so each scale runs in a child process of its own
// that starts through the program's own entry (command line and environment as
// a player would give them): its picture must be the scale-1 one with every
// pixel an N x N block, and a press anywhere on a pixel's block must reach that
// pixel of the game.
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"
#include "rules/seams.h"
#include "shell/GameApp.h"
#include "shell/MainDlg.h"
#include "tests/common/scratch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Game pixels pressed in edit mode: the first one of cell (0, 0), the last ones
// of cells (2, 1), (5, 2) and (15, 5), and the one before the board's corner. A
// press rounded to the nearest pixel instead of the one it falls in lands a
// cell further or on the board.
constexpr CPoint kPresses[] = {{64, 70}, {159, 149}, {255, 189}, {575, 309}, {63, 69}};
// What those presses leave, each pressed at the first and at the last screen
// pixel of its block: stones stacked per cell, then the window drags asked for.
const char* const kPressed =
    "2000000000000000\n"
    "0020000000000000\n"
    "0000020000000000\n"
    "0000000000000000\n"
    "0000000000000000\n"
    "0000000000000002\n"
    "moves 2\n";

// The child: the window as the program shows it, its picture to <out>.png and
// what the presses did to <out>.txt.
class CScaledApp : public CWinApp {
 public:
  explicit CScaledApp(std::string out) : m_out(std::move(out)) {}

  BOOL InitInstance() override {
    InstallPlatformSeams();
    g_pfnTime = [](std::time_t* t) {  // the same deal in every process
      if (t) *t = 1000;
      return std::time_t(1000);
    };
    g_pfnPlaySound = [](const char*, unsigned) { return 1; };
    SetModalHook([](CModalRun&) { return 0; });
    CMainDlg dlg;
    m_pMainWnd = &dlg;
    if (!dlg.Create(IDD_TESSIK_DIALOG)) return FALSE;
    dlg.KillTimer(kClockTimer);  // nothing may change between the processes' pictures
    QWidget* w = dlg.GetSafeWidget();
    if (!QTest::qWaitForWindowExposed(w)) return FALSE;
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(m_out + ".png"));

    dlg.OnCommand(ID_EDIT_MODE);
    const int n = int(w->devicePixelRatioF());
    QWindow* window = w->windowHandle();
    for (CPoint g : kPresses)
      for (int d : {0, n - 1}) {
        // The window system reports screen pixel g * n + d; the toolkit hands it
        // to the window in game pixels, as a fraction.
        const QPointF at((g.x * n + d) / double(n), (g.y * n + d) / double(n));
        const QPointF global = window->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
      }
    std::ofstream out(m_out + ".txt");
    for (int y = 0; y < geo::kRows; ++y) {
      for (int x = 0; x < geo::kCols; ++x) out << dlg.m_board.TopLayer(x, y) + 1;
      out << '\n';
    }
    out << "moves " << dlg.GetWindowMoveRequests() << '\n';
    // Menus and message boxes write in the toolkit's font, sized in points.
    std::ofstream(m_out + ".font") << QFontInfo(QApplication::font()).pixelSize();
    dlg.DestroyWindow();
    m_pMainWnd = nullptr;
    return FALSE;
  }

 private:
  std::string m_out;
};

const char* g_self = nullptr;

// Runs this program as a child in dir: "--child out", then args, with the scale
// settings of the environment replaced by env. Returns its exit status.
int RunChild(const fs::path& dir, const std::string& out, const std::vector<std::string>& args,
             const std::vector<std::string>& env) {
  std::vector<std::string> argv = {g_self, "--child", out};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (kv.rfind("QT_", 0) != 0) envp.push_back(kv);
  }
  envp.push_back("QT_QPA_PLATFORM=offscreen");
  envp.insert(envp.end(), env.begin(), env.end());
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> a = pointers(argv), e = pointers(envp);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) == 0) execve("/proc/self/exe", a.data(), e.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct ScaleCase {
  const char* name;
  std::vector<std::string> args, env;
  int scale;
};

TEST(ScaledWindow, EveryPixelIsABlockAndEveryPressReachesItsPixel) {
  const fs::path art = TESSIK_ART_DIR;
  if (!fs::exists(art / "Stone2.bmp") || !fs::exists(art / "Back1.bmp") || !fs::exists(art / "Default/1.lvl"))
    GTEST_SKIP() << "the generated art is not built";
  testcommon::ScratchDir dir("tessik-scale");
  for (const char* f : {"Stone2.bmp", "Back1.bmp"}) fs::copy_file(art / f, dir.path / f);
  fs::create_directory(dir.path / "Default");
  fs::copy_file(art / "Default/1.lvl", dir.path / "Default/1.lvl");
  fs::create_directory_symlink("Default", dir.path / "default");

  const ScaleCase cases[] = {
      {"plain", {}, {}, 1},
      {"option", {"--scale", "2"}, {}, 2},
      // The option wins over what the desktop says.
      {"option over the desktop", {"--scale=3"}, {"QT_SCALE_FACTOR=2", "QT_SCREEN_SCALE_FACTORS=1.5", "QT_FONT_DPI=144"}, 3},
      // Without it, the desktop's factor rounded to a whole one.
      {"desktop factor", {}, {"QT_SCALE_FACTOR=1.6"}, 2},
      {"screen factor", {}, {"QT_SCREEN_SCALE_FACTORS=2.5"}, 3},
      {"small factor", {}, {"QT_SCALE_FACTOR=1.4"}, 1},
  };
  QImage base;
  std::string baseFont;
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.File(std::string("shot-") + std::to_string(&c - cases));
    ASSERT_EQ(RunChild(dir.path, out, c.args, c.env), 0);
    const QImage shot = QImage(QString::fromStdString(out + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.width(), geo::kWindowW * c.scale);
    ASSERT_EQ(shot.height(), geo::kWindowH * c.scale);
    const std::string font = testcommon::ReadFile(out + ".font");
    if (base.isNull()) {
      base = shot;
      baseFont = font;
    }
    // In game pixels a font is as large at every scale: the scale alone grows it.
    EXPECT_EQ(font, baseFont);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < shot.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      const auto* from = reinterpret_cast<const QRgb*>(base.constScanLine(y / c.scale));
      for (int x = 0; x < shot.width(); ++x)
        if (line[x] != from[x / c.scale] && wrong++ == 0)
          first = std::to_string(x) + "," + std::to_string(y);
    }
    EXPECT_EQ(wrong, 0) << "screen pixels not their game pixel's colour, the first at " << first;
    EXPECT_EQ(testcommon::ReadFile(out + ".txt"), kPressed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    static CScaledApp app(argv[2]);
    // The program's command line is what follows the child's own two arguments.
    argv[2] = argv[0];
    return AfxWinMain(argc - 2, argv + 2);
  }
  g_self = argv[0];
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
