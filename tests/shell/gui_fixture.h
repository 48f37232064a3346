// The main window run offscreen in a scratch working directory, with recorders
// on the sound seam, a settable clock and a script answering every modal run.
#pragma once
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/play_sound.h"
#include "platform/ui/ui.h"
#include "rules/seams.h"
#include "rules/sound.h"
#include "scores/ui/HighScoreDlg.h"
#include "shell/GameApp.h"
#include "shell/GameOverDlg.h"
#include "shell/MainDlg.h"
#include "tests/common/bmp.h"
#include "tests/common/level_text.h"
#include "tests/common/scratch.h"

namespace gui {

namespace fs = std::filesystem;

// Colours of the sprite sheet the tests write, as the surface holds them (0x00RRGGBB).
constexpr std::uint32_t kSheetGrey = 0x808080;
constexpr std::uint32_t kStrip0 = 0x1040C0;  // strip picture of phase 0, at (0, 314)
constexpr std::uint32_t kStrip1 = 0xC03010;  // strip picture of phase 1, at (0, 272)
constexpr std::uint32_t kScribble = 0x00FF00;
constexpr std::uint32_t kNoStone = 0x204060;  // the background picture WriteBackground writes
inline std::uint32_t DigitColour(int d) { return 0xF00000u | std::uint32_t(d * 16 + 8); }

// The window pixel in the middle of board cell (x, y).
inline CPoint CellPoint(int x, int y) {
  return CPoint{geo::CellX(x) + geo::kCellW / 2, geo::CellY(y) + geo::kCellH / 2};
}

// A 640 x 400 sheet: grey, the two strip pictures and the digit row in colours
// of their own, so that what the window shows can be read back.
inline void WriteSheet(const char* name) {
  const auto in = [](geo::Rect r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
  dibtest::DibShape shape;
  shape.width = 640;
  shape.height = 400;
  const std::vector<std::uint8_t> dib = dibtest::MakeDib(shape, [&](int x, int y) {
    std::uint32_t c = kSheetGrey;
    if (in(geo::kStripLit, x, y)) c = kStrip1;
    if (in(geo::kStripDim, x, y)) c = kStrip0;
    if (in({0, geo::kDigitSheetY, 10 * geo::kDigitW, geo::kDigitH}, x, y)) c = DigitColour(x / geo::kDigitW);
    return c;
  });
  const std::vector<std::uint8_t> file = dibtest::MakeBmpFile(dib);
  testcommon::WriteFile(name, std::string(file.begin(), file.end()));
}

// A 640 x 480 background of one colour, kNoStone.
inline void WriteBackground(const char* name) {
  dibtest::DibShape shape;
  shape.width = 640;
  shape.height = 480;
  const std::vector<std::uint8_t> file = dibtest::MakeBmpFile(dibtest::MakeDib(shape, [](int, int) { return kNoStone; }));
  testcommon::WriteFile(name, std::string(file.begin(), file.end()));
}

using testcommon::Grid;
using testcommon::LevelText;
using testcommon::ReadFile;
using testcommon::WriteFile;

struct SoundCall {
  std::string file;
  unsigned flags;
  bool operator==(const SoundCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SoundCall& c) {
  return os << c.file << " 0x" << std::hex << c.flags << std::dec;
}

// Stands in for the audio device.
class CSoundRecorder : public CSoundBackend {
 public:
  bool playing = false;
  std::vector<std::string> log;
  bool IsPlaying() override { return playing; }
  bool Play(const char* file) override {
    log.push_back(std::string("play ") + file);
    return true;
  }
  void PlayDefault() override { log.push_back("default"); }
  void Stop() override {}
};

inline std::vector<SoundCall> g_sounds;
inline std::time_t g_now = 1000;

// Records the call on the seam, then takes the real policy path.
inline int RecordSound(const char* file, unsigned flags) {
  g_sounds.push_back({file ? file : "", flags});
  return PlatformPlaySound(file, flags);
}

inline std::time_t FakeTime(std::time_t* t) {
  if (t) *t = g_now;
  return g_now;
}

// What the player saw in a "Game Over" dialog.
struct GameOverSeen {
  std::string time, pairs, score;
  bool nameEnabled = false;
};

// The main window keeps its own behaviour; the probe only notes where menus open.
class CProbeMainDlg : public CMainDlg {
 public:
  std::vector<CPoint> menuPoints;
  void OnContextMenu(CWnd* pWnd, CPoint point) override {
    menuPoints.push_back(point);
    CMainDlg::OnContextMenu(pWnd, point);
  }
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.emplace("tessik-gui", testcommon::ScratchDir::kEnter);
    // As in the shipped game directory: both spellings reach one level set.
    fs::create_directory("Default");
    fs::create_directory_symlink("Default", "default");
    fs::create_directory("Sounds");
    for (const char* name : {"blub1", "blub2", "cork", "cork1", "harhar", "woohh", "bayernpunk",
                             "gong", "hey"})
      WriteFile(fs::path("Sounds") / (std::string(name) + ".wav"), std::string("RIFF\0\0\0\0WAVE", 12));
    WriteSheet("Stone2.bmp");
    WriteSheet("Back1.bmp");

    InstallPlatformSeams();
    g_pfnPlaySound = RecordSound;
    g_sounds.clear();
    g_now = 1000;
    g_pfnTime = FakeTime;
    m_prevBackend = SetSoundBackend(&m_rec);
    m_prevHook = SetModalHook([this](CModalRun& run) { return Answer(run); });
  }

  void TearDown() override {
    m_dlg.reset();
    if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
    SetModalHook(std::move(m_prevHook));
    SetSoundBackend(m_prevBackend);
    g_pfnPlaySound = nullptr;
    g_pfnMessageBox = nullptr;
    g_pfnTime = [](std::time_t* t) { return std::time(t); };
    m_scratch.reset();
  }

  // Creates the main window modelessly, so its handlers can be driven one by one.
  // The clock is stopped afterwards: the tests deliver its ticks themselves.
  CProbeMainDlg& Start() {
    m_dlg = std::make_unique<CProbeMainDlg>();
    AfxGetApp()->m_pMainWnd = m_dlg.get();
    EXPECT_TRUE(m_dlg->Create(IDD_TESSIK_DIALOG));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg->GetSafeWidget()));
    m_clockWasRunning = m_dlg->KillTimer(kClockTimer);
    Pump();
    return *m_dlg;
  }

  // Lets pending repaints run.
  static void Pump() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  void Press(CPoint p) { m_dlg->OnLButtonDown(MK_LBUTTON, p); }
  void PressCell(int x, int y) { Press(CellPoint(x, y)); }
  void Tick() { m_dlg->OnTimer(kClockTimer); }

  std::uint32_t Shown(int x, int y) {
    CBitmap* s = m_dlg->GetSurface();
    if (!s || x >= s->Width() || y >= s->Height()) return 0xFFFFFFFF;
    return s->RawPixel(x, y);
  }

  // A pixel of the stone picture in cell p that no shadow, marker or path mark
  // covers: kSheetGrey while a stone is there, kNoStone once the cell is empty
  // (with WriteBackground's picture).
  std::uint32_t ShownStone(CPoint p) { return Shown(geo::CellX(p.x) + geo::kCellW - 4, geo::CellY(p.y) + 4); }

  // 0 or 1 when the whole strip band shows that picture, else -1.
  int ShownStrip() {
    const int top = geo::kStripY, bottom = geo::kStripY + geo::kStripLit.h - 1;
    const std::uint32_t want = Shown(0, top);
    if (want != kStrip0 && want != kStrip1) return -1;
    for (int y : {top, (top + bottom) / 2, bottom})
      for (int x : {0, 253, 320, 639})
        if (Shown(x, y) != want) return -1;
    return want == kStrip0 ? 0 : 1;
  }

  // The value the counter's digit pictures show, or -1 when they are not digits.
  int ShownNumber(geo::Counter at) {
    int v = 0;
    for (int i = 0; i < at.digits; ++i) {
      const std::uint32_t c =
          Shown(at.x + geo::kDigitW * i + geo::kDigitW / 2, geo::kCounterY + geo::kDigitH / 2);
      int d = 0;
      while (d < 10 && DigitColour(d) != c) ++d;
      if (d == 10) return -1;
      v = v * 10 + d;
    }
    return v;
  }

  void Scribble() {
    CClientDC dc(m_dlg.get());
    dc.FillSolidRect(0, geo::kStripY, geo::kWindowW, geo::kStripLit.h, RGB(0, 255, 0));
  }

  // Cells of the layer holding stones of the kind.
  std::vector<CPoint> CellsOfKind(int layer, unsigned kind) const {
    std::vector<CPoint> out;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 16; ++x)
        if (m_dlg->m_board.GetCell(x, y, layer) == kind) out.push_back(CPoint{x, y});
    return out;
  }

  std::vector<std::string> SoundFiles() const {
    std::vector<std::string> out;
    for (const SoundCall& c : g_sounds) out.push_back(c.file);
    return out;
  }

  // The script: records message boxes and dialogs, answers "Game Over" and menus.
  int Answer(CModalRun& run) {
    switch (run.kind) {
      case ModalKind::MessageBox:
        m_messages.push_back(run.text);
        return m_onMessage ? m_onMessage(run.text) : IDOK;
      case ModalKind::PopupMenu:
        return m_onMenu ? m_onMenu(*run.pMenu) : 0;
      case ModalKind::Dialog: {
        auto* dlg = dynamic_cast<CDialog*>(run.pWnd);
        m_dialogs.push_back(dlg ? dlg->GetTemplateId() : 0);
        if (m_onDialog) return m_onDialog(run);
        if (auto* over = dynamic_cast<CGameOverDlg*>(run.pWnd)) {
          GameOverSeen seen;
          seen.time = over->GetDlgItem(IDC_MATCHTIME)->GetWindowText();
          seen.pairs = over->GetDlgItem(IDC_PAIRSFOUND)->GetWindowText();
          seen.score = over->GetDlgItem(IDC_SCORE)->GetWindowText();
          CWnd* name = over->GetDlgItem(IDC_PLAYERNAME);
          seen.nameEnabled = name->IsWindowEnabled();
          m_gameOvers.push_back(seen);
          if (!m_typedName.empty()) QTest::keyClicks(name->GetSafeWidget(), m_typedName.c_str());
          return IDOK;
        }
        return IDOK;
      }
      default:
        return IDCANCEL;
    }
  }

  std::optional<testcommon::ScratchDir> m_scratch;
  CSoundRecorder m_rec;
  CSoundBackend* m_prevBackend = nullptr;
  ModalHook m_prevHook;
  std::unique_ptr<CProbeMainDlg> m_dlg;
  BOOL m_clockWasRunning = FALSE;

  std::vector<std::string> m_messages;
  std::vector<UINT> m_dialogs;
  std::vector<GameOverSeen> m_gameOvers;
  std::string m_typedName;
  std::function<int(CMenu&)> m_onMenu;
  std::function<int(CModalRun&)> m_onDialog;
  std::function<int(const std::string&)> m_onMessage;
};

// Level 1 is one pair side by side, with 90 seconds.
inline const Grid kTwoStones = {"................", "................", "...oo..........."};
class TwoStonesTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    WriteFile("Default/1.lvl", LevelText(90, kTwoStones));
  }
};

}  // namespace gui
