// What the window shows after partial redraws and dirty-rectangle presents is
// what composing the whole window afresh draws, on random play with the
// shipped art: on the window's surface, on the screen and in a grab. Run
// offscreen, and on an X server, where the window goes to the server from its
// surface and Qt keeps no image of its own.
#include <QBackingStore>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <filesystem>
#include <random>

#include "gui_fixture.h"
#include "platform/ui/ui_internal.h"
#include "render/compose.h"

namespace gui {
namespace {

// Whether p lies in a shared mapping of this process.
bool InSharedMapping(const void* p) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::string line;
  while (std::getline(maps, line)) {
    std::uintptr_t lo = 0, hi = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &lo, &hi, perms) == 3 && at >= lo && at < hi)
      return perms[3] == 's';
  }
  return false;
}

class PresentTest : public GuiTest {
 protected:
  // The picture a full compose of the game's state draws.
  CBitmap Reference(CProbeMainDlg& dlg) {
    CBoard ref;
    ref.LoadBitmaps();
    const CBoard& b = dlg.m_board;
    for (int l = 0; l < 3; ++l) std::memcpy(ref.m_pLayer[l], b.m_pLayer[l], 96);
    ref.m_ptMark = b.m_ptMark;
    ref.m_nPathLen = b.m_nPathLen;
    std::memcpy(ref.m_path, b.m_path, sizeof b.m_path);
    ref.m_nTime = b.m_nTime;
    ref.m_nScore = b.m_nScore;
    ref.m_nBest = b.m_nBest;
    ref.m_nLevelCount = b.m_nLevelCount;
    CBitmap out;
    ComposeWindowBitmap(ref, BandFor(b.m_bEditMode, dlg.m_bAttract, dlg.m_nBlink), out);
    CDC dc;
    dc.AttachBitmap(&out);
    // What shows over the board at its moments, as the window's paint draws it.
    dlg.DrawEditorOverlay(&dc);
    dlg.DrawComforts(&dc);
    return out;
  }

  // The window, its picture on screen and a grab of it show what a full compose draws.
  void ExpectPixels(CProbeMainDlg& dlg, int step) {
    const CBitmap want = Reference(dlg);
    CBitmap* surface = dlg.GetSurface();
    ASSERT_NE(surface, nullptr);
    QWidget* w = dlg.GetSafeWidget();
    const QImage screen = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // A grab paints the window into a picture of its own, on screen or not.
    const QImage grabbed = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.width(), geo::kWindowW);
    ASSERT_EQ(grabbed.size(), screen.size());
    for (int y = 0; y < geo::kWindowH; ++y)
      for (int x = 0; x < geo::kWindowW; ++x) {
        ASSERT_EQ(surface->RawPixel(x, y), want.RawPixel(x, y)) << "surface, step " << step << " at " << x << "," << y;
        ASSERT_EQ(screen.pixel(x, y) & 0xFFFFFFu, want.RawPixel(x, y)) << "screen, step " << step << " at " << x << "," << y;
        ASSERT_EQ(grabbed.pixel(x, y) & 0xFFFFFFu, want.RawPixel(x, y)) << "grab, step " << step << " at " << x << "," << y;
      }
  }

  void ExpectShown(CProbeMainDlg& dlg, int step) {
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(dlg, step));
    QWidget* w = dlg.GetSafeWidget();
    CBitmap* surface = dlg.GetSurface();
    // On X the window goes to the server from its surface: Qt keeps no second
    // picture of it (its store never gets a size, so never an image), and the
    // surface is memory shared with the server.
    if (QGuiApplication::platformName() == "xcb") {
      ASSERT_TRUE(w->testAttribute(Qt::WA_PaintOnScreen)) << "step " << step;
      ASSERT_NE(w->backingStore(), nullptr);
      ASSERT_TRUE(w->backingStore()->size().isEmpty()) << "step " << step;
      ASSERT_TRUE(InSharedMapping(surface->Pixels().data())) << "step " << step;
    }
  }

  // The game's own art and first levels in the working directory; false without them.
  static bool UseShippedArt() {
    namespace fs = std::filesystem;
    const fs::path art = TESSIK_ART_DIR;
    if (!fs::exists(art / "Stone2.bmp") || !fs::exists(art / "Back1.bmp") || !fs::exists(art / "Default/1.lvl"))
      return false;
    for (const char* f : {"Stone2.bmp", "Back1.bmp"}) fs::copy_file(art / f, f, fs::copy_options::overwrite_existing);
    for (int level = 1; level <= 3; ++level) {
      const std::string name = "Default/" + std::to_string(level) + ".lvl";
      fs::copy_file(art / name, name, fs::copy_options::overwrite_existing);
    }
    return true;
  }

  // Starts a game and plays `steps` random steps (clock and path ticks, presses,
  // pairs, another window passing over), calling expect(step) after each one
  // and after the first stone of a pair.
  void PlayRandomly(int steps, const std::function<void(CProbeMainDlg&, int)>& expect) {
    CProbeMainDlg& dlg = Start();
    Press(CPoint{5, 4});  // start a game
    ASSERT_EQ(dlg.m_bPlaying, 1);
    dlg.m_board.m_nTime = 5000;  // no game over in the middle
    Tick();  // the clock shows the time set behind its back
    Pump();
    ASSERT_NO_FATAL_FAILURE(expect(dlg, -1));

    std::mt19937 rng(3);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int step = 0; step < steps; ++step) {
      switch (pick(0, 6)) {
        case 0:
          Tick();
          break;
        case 1:
          dlg.OnTimer(kPathTimer);
          break;
        case 2: {  // a stone, then another of its kind: mostly a match
          CBoard& b = dlg.m_board;
          std::vector<CPoint> tops;
          for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 16; ++x)
              if (b.TopLayer(x, y) >= 0 && b.GetCell(x, y, b.TopLayer(x, y)) != 255) tops.push_back({x, y});
          if (tops.empty()) break;
          const CPoint a = tops[std::size_t(pick(0, int(tops.size()) - 1))];
          const unsigned kind = b.GetCell(a.x, a.y, b.TopLayer(a.x, a.y));
          PressCell(a.x, a.y);
          Pump();
          ASSERT_NO_FATAL_FAILURE(expect(dlg, step));
          for (CPoint c : tops)
            if ((c.x != a.x || c.y != a.y) && b.GetCell(c.x, c.y, b.TopLayer(c.x, c.y)) == kind) {
              PressCell(c.x, c.y);
              break;
            }
          break;
        }
        case 3: {  // another window over part of it and away: the window system asks for a repaint
          QWidget cover;
          cover.setWindowFlags(Qt::FramelessWindowHint);
          // Over the band and a random part of the board.
          const QPoint at = dlg.GetSafeWidget()->mapToGlobal(QPoint(pick(0, 400), pick(0, 300)));
          cover.setGeometry(at.x(), at.y(), 240, geo::kWindowH);
          cover.show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
          Pump();
          cover.hide();
          Pump();
          QTest::qWait(20);
          break;
        }
        default:
          PressCell(pick(0, 15), pick(0, 5));
          break;
      }
      Pump();
      ASSERT_NO_FATAL_FAILURE(expect(dlg, step));
    }
    EXPECT_GT(dlg.m_board.m_nScore + dlg.m_board.m_nLevelCount, 0) << "some pairs matched";
  }
};

TEST_F(PresentTest, RandomPlayShowsWhatAFullComposeDraws) {
  if (!UseShippedArt()) GTEST_SKIP() << "the generated art is not built";
  PlayRandomly(150, [&](CProbeMainDlg& dlg, int step) { ExpectShown(dlg, step); });
}

// Each way a surface can take to the screen shows the same pixels: Qt's
// image, our own puts of its rows, and puts from memory the server shares.
class PresentWayTest : public PresentTest, public ::testing::WithParamInterface<PresentWay> {
 protected:
  void TearDown() override {
    PresentTest::TearDown();
    LimitPresentWay(PresentWay::SharedPut);
  }
};

TEST_P(PresentWayTest, ShowsWhatAFullComposeDraws) {
  const PresentWay way = GetParam();
  const bool onX = QGuiApplication::platformName() == "xcb";
  if (way != PresentWay::Qt && !onX) GTEST_SKIP() << "on X only";
  if (!UseShippedArt()) GTEST_SKIP() << "the generated art is not built";
  LimitPresentWay(way);
  PlayRandomly(60, [&](CProbeMainDlg& dlg, int step) {
    ASSERT_NO_FATAL_FAILURE(ExpectPixels(dlg, step));
    QWidget* w = dlg.GetSafeWidget();
    CBitmap* surface = dlg.GetSurface();
    ASSERT_EQ(PresentWayOf(w, surface), way) << "step " << step;
    if (!onX) return;
    // Qt keeps an image of the window only when it shows it.
    ASSERT_EQ(w->testAttribute(Qt::WA_PaintOnScreen), way != PresentWay::Qt) << "step " << step;
    ASSERT_EQ(w->backingStore()->size().isEmpty(), way != PresentWay::Qt) << "step " << step;
    ASSERT_EQ(InSharedMapping(surface->Pixels().data()), way == PresentWay::SharedPut) << "step " << step;
  });
}

INSTANTIATE_TEST_SUITE_P(Ways, PresentWayTest,
                         ::testing::Values(PresentWay::Qt, PresentWay::Put, PresentWay::SharedPut),
                         [](const ::testing::TestParamInfo<PresentWay>& i) {
                           return std::string(i.param == PresentWay::Qt    ? "Qt"
                                              : i.param == PresentWay::Put ? "Put"
                                                                           : "SharedPut");
                         });

// A window painted by handlers of its own, in one colour.
struct CFilledWindow : CDialog {
  CFilledWindow() : CDialog(IDD_TESSIK_DIALOG) {}
  bool paints = true;
  void OnPaint() override {
    if (!paints) return;  // the handler of a window that draws nothing
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(0, 0, r.Width(), r.Height(), RGB(10, 200, 30));
  }
};

// Qt's image of a window stays where the surface is not all of it: child
// widgets, or handlers that never paint into the surface.
TEST_F(PresentTest, OnlyAWindowOfOneSurfacePaintsOnScreen) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "on X only: shell_present_on_x plays it on an X server of its own";
  const auto shown = [](QWidget* w, int x, int y) {
    return w->screen()->grabWindow(w->winId()).toImage().pixel(x, y) & 0xFFFFFFu;
  };
  const auto stored = [](QWidget* w) { return !w->backingStore()->size().isEmpty(); };

  CFilledWindow filled;
  ASSERT_TRUE(filled.Create(IDD_TESSIK_DIALOG));
  QWidget* fw = filled.GetSafeWidget();
  filled.ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw));
  Pump();
  EXPECT_TRUE(fw->testAttribute(Qt::WA_PaintOnScreen));
  EXPECT_FALSE(stored(fw));
  EXPECT_EQ(shown(fw, 200, 200), 0x0AC81Eu);
  // A child widget comes later: from then on Qt's image shows the window.
  auto* child = new QWidget(fw);
  child->setGeometry(0, 0, 20, 20);
  child->setAutoFillBackground(true);
  child->setPalette(QPalette(QColor(200, 10, 30)));
  child->show();
  Pump();
  QTest::qWait(20);
  EXPECT_FALSE(fw->testAttribute(Qt::WA_PaintOnScreen));
  EXPECT_TRUE(stored(fw));
  EXPECT_EQ(shown(fw, 10, 10), 0xC80A1Eu);
  EXPECT_EQ(shown(fw, 200, 200), 0x0AC81Eu);

  CFilledWindow blank;
  blank.paints = false;
  ASSERT_TRUE(blank.Create(IDD_TESSIK_DIALOG));
  QWidget* bw = blank.GetSafeWidget();
  blank.ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(bw));
  Pump();
  QTest::qWait(20);
  EXPECT_FALSE(bw->testAttribute(Qt::WA_PaintOnScreen));
  EXPECT_EQ(shown(bw, 200, 200), bw->palette().color(QPalette::Window).rgb() & 0xFFFFFFu);
}

}  // namespace
}  // namespace gui
