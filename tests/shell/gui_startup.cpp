// Start-up, the blinking strip, the start-up sound and its policies, the
// dialog keys that end the program.
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include "gui_fixture.h"
#include "rules/ui/DebugDlg.h"

namespace gui {
namespace {

class StartupTest : public TwoStonesTest {};

TEST_F(StartupTest, WindowPlacedLevelOneDealtStripBlinking) {
  CProbeMainDlg& dlg = Start();
  CRect rc;
  dlg.GetWindowRect(&rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, 100);
  EXPECT_EQ(rc.Width(), 640);
  EXPECT_EQ(rc.Height(), 400);
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_TRUE(m_clockWasRunning) << "the clock runs from start-up on";

  EXPECT_EQ(dlg.m_board.m_nLevel, 1);
  EXPECT_EQ(dlg.m_board.m_nToGo, 2);
  EXPECT_EQ(dlg.m_board.GetCell(3, 2, 0), 1u);
  EXPECT_EQ(dlg.m_board.GetCell(4, 2, 0), 1u);
  EXPECT_EQ(dlg.m_bPlaying, 0);
  EXPECT_EQ(dlg.m_bAttract, 1);
  EXPECT_EQ(dlg.m_nBlink, 0);
  EXPECT_TRUE(m_messages.empty());

  // The strip, not the counters, and it stays so through a repaint.
  EXPECT_EQ(ShownStrip(), 0);
  dlg.InvalidateRect(nullptr, TRUE);
  Pump();
  EXPECT_EQ(ShownStrip(), 0);
  EXPECT_EQ(ShownNumber(geo::kTimeCounter), -1);

  // The first tick draws phase 0 again, then the phases alternate.
  for (int phase : {0, 1, 0, 1}) {
    Scribble();
    Tick();
    EXPECT_EQ(ShownStrip(), phase);
    EXPECT_EQ(dlg.m_nBlink, 1 - phase);
  }
  EXPECT_EQ(dlg.m_board.m_nTime, 90) << "the clock does not count between games";
}

TEST_F(StartupTest, WithoutLevelOneTheWindowStillOpens) {
  fs::remove("Default/1.lvl");
  CProbeMainDlg& dlg = Start();
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.m_board.m_nLevel, 0);
  EXPECT_EQ(dlg.m_bAttract, 1);
  EXPECT_EQ(ShownStrip(), 0);
}

// A broken install keeps its in-window behaviour and names each missing game
// file on the console, with the folder the game looked in; a whole one is quiet.
TEST_F(StartupTest, MissingGameFilesAreNamedOnTheConsole) {
  const std::string folder = fs::canonical(".").string() + "/";
  testing::internal::CaptureStderr();
  Start();
  m_dlg.reset();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing is wrong";

  fs::remove("Stone2.bmp");
  fs::remove("Default/1.lvl");
  testing::internal::CaptureStderr();
  CProbeMainDlg& dlg = Start();
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  dlg.OnStartNewGame();  // a new game without level 1 ends at once, and says why again
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string stone = "tessik: cannot read the game file \"Stone2.bmp\" in " + folder +
                            ": No such file or directory\n";
  const std::string level = "tessik: cannot read the game file \"1.lvl\" in " + folder +
                            "Default/: No such file or directory\n";
  EXPECT_EQ(err, stone + level + level);
}

// A sound file that is missing is named once, however often its cue comes.
TEST_F(StartupTest, AMissingSoundIsNamedOnce) {
  fs::remove("Sounds/gong.wav");
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  dlg.m_board.m_nTime = 21;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 12; ++i) Tick();  // the gong at 20, 15 and 10
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tessik: cannot read the game file \"gong.wav\" in " + fs::canonical("Sounds").string() +
                "/: No such file or directory\n");
}

// Something that is not a regular file in place of a game file would block the
// start: each counts as missing.
TEST_F(StartupTest, FifosInPlaceOfGameFilesCountAsMissing) {
  for (const char* name : {"Back1.bmp", "map.cfg", "Default/score.dat", "Default/1.lvl", "Sounds/hey.wav"}) {
    fs::remove(name);
    ASSERT_EQ(mkfifo(name, 0644), 0) << name;
  }
  alarm(30);  // a blocked open would hang the start
  CProbeMainDlg& dlg = Start();
  alarm(0);
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  EXPECT_EQ(std::string(dlg.m_board.m_szLevelDir), "./Default/");
  EXPECT_TRUE(dlg.m_board.m_bmBack.IsEmpty());
  EXPECT_FALSE(dlg.m_board.m_bmStones.IsEmpty());
}

// Saves killed half-way leave temporary files; the start clears them from the
// folders the game writes to, and leaves everything else.
TEST_F(StartupTest, TheStartRemovesTemporaryFilesOfKilledSaves) {
  WriteFile(".map.cfg.tessik-Ab12Cd", "./Else/\n");
  WriteFile("Default/.score.dat.tessik-Q1w2E3", "Ann\n5\n");
  WriteFile("Default/.7.lvl.tessik-zzzzzz", "Test\n");
  WriteFile("Default/notes.txt", "mine");
  Start();
  EXPECT_FALSE(fs::exists(".map.cfg.tessik-Ab12Cd"));
  EXPECT_FALSE(fs::exists("Default/.score.dat.tessik-Q1w2E3"));
  EXPECT_FALSE(fs::exists("Default/.7.lvl.tessik-zzzzzz"));
  EXPECT_TRUE(fs::exists("Default/notes.txt"));
}

TEST_F(StartupTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
  CProbeMainDlg& dlg = Start();
  const struct {
    UINT id;
    bool about;
  } cases[] = {{16, true}, {17, true}, {31, true}, {15, false}, {32, false}, {0xF120, false}};
  for (const auto& c : cases) {
    m_dialogs.clear();
    dlg.OnSysCommand(c.id, 0);
    EXPECT_EQ(m_dialogs, c.about ? std::vector<UINT>{IDD_ABOUTBOX} : std::vector<UINT>{}) << c.id;
  }
  m_dialogs.clear();
  dlg.OnCommand(ID_ABOUT);
  EXPECT_EQ(m_dialogs, std::vector<UINT>{IDD_ABOUTBOX});
}

TEST_F(StartupTest, ToolWindowsCreatedHidden) {
  CProbeMainDlg& dlg = Start();
  auto* debug = dynamic_cast<CDebugDlg*>(g_pDebugDlg);
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(debug->HasWindow());
  EXPECT_FALSE(debug->IsWindowVisible());
  EXPECT_EQ(debug->GetWindowText(), "Debug");
  EXPECT_TRUE(debug->m_lbTrace.HasWindow());
  EXPECT_EQ(debug->GetDlgItem(IDC_TRACE)->GetSafeWidget(), debug->m_lbTrace.GetSafeWidget());
  EXPECT_EQ(debug->GetSafeWidget()->parentWidget(), dlg.GetSafeWidget()) << "owned by the main window";

  ASSERT_NE(dlg.m_pHighScoreDlg, nullptr);
  EXPECT_TRUE(dlg.m_pHighScoreDlg->HasWindow());
  EXPECT_FALSE(dlg.m_pHighScoreDlg->IsWindowVisible());
  EXPECT_EQ(dlg.m_pHighScoreDlg->m_bShown, 0);
  EXPECT_EQ(dlg.m_pHighScoreDlg->GetSafeWidget()->parentWidget(), dlg.GetSafeWidget());
}

TEST_F(StartupTest, ClosingClearsTheTraceSeamOnlyWhileItIsStillTheWindowsOwn) {
  Start();
  ASSERT_NE(dynamic_cast<CDebugDlg*>(g_pDebugDlg), nullptr);
  m_dlg.reset();
  AfxGetApp()->m_pMainWnd = nullptr;
  EXPECT_EQ(g_pDebugDlg, nullptr) << "its own trace window went with it";

  struct : CTraceList {
    void ResetLines() override {}
    void AddLine(const char*) override {}
  } other;
  Start();
  g_pDebugDlg = &other;
  m_dlg.reset();
  AfxGetApp()->m_pMainWnd = nullptr;
  EXPECT_EQ(g_pDebugDlg, &other) << "a trace list installed since stays, and is not deleted";
  g_pDebugDlg = nullptr;
}

TEST_F(StartupTest, StartupSoundFallsBackToTheDefault) {
  struct Case {
    bool fileThere;
    bool otherPlaying;
    std::vector<std::string> heard;
  } cases[] = {
      {true, false, {"play ./Sounds/blub2.wav"}},
      {true, true, {"play ./Sounds/blub2.wav"}},  // it cuts off, never yields
      {false, false, {"default"}},
  };
  for (const Case& c : cases) {
    if (!c.fileThere) fs::remove("Sounds/blub2.wav");
    g_sounds.clear();
    m_rec.log.clear();
    m_rec.playing = c.otherPlaying;
    Start();
    EXPECT_EQ(g_sounds, (std::vector<SoundCall>{{"./Sounds/blub2.wav", 0x20001}}));
    EXPECT_EQ(m_rec.log, c.heard) << c.fileThere << c.otherPlaying;
    m_dlg.reset();
  }
}

// Enter and Escape end the main window's modal run like "Exit"; quitting a
// running game asks first, and then shows no "Game Over" and writes nothing.
TEST_F(StartupTest, EnterAndEscapeEndTheProgram) {
  struct Case {
    Qt::Key key;
    INT_PTR result;
    bool midGame;
  } cases[] = {{Qt::Key_Return, IDOK, false},
               {Qt::Key_Escape, IDCANCEL, false},
               {Qt::Key_Escape, IDCANCEL, true},
               {Qt::Key_Enter, IDOK, true}};
  for (const Case& c : cases) {
    CMainDlg dlg;
    AfxGetApp()->m_pMainWnd = &dlg;
    m_dialogs.clear();
    m_messages.clear();
    m_onMessage = [](const std::string&) { return IDYES; };
    m_onDialog = [&](CModalRun& run) {
      if (run.pWnd != &dlg) return IDOK;
      if (c.midGame) {
        dlg.OnStartNewGame();
        dlg.m_board.m_nScore = 77;
      }
      QTimer::singleShot(0, [&] { QTest::keyClick(dlg.GetSafeWidget(), c.key); });
      return kModalRunReal;
    };
    EXPECT_EQ(dlg.DoModal(), c.result) << c.key;
    EXPECT_FALSE(dlg.HasWindow());
    EXPECT_EQ(m_dialogs, std::vector<UINT>{IDD_TESSIK_DIALOG}) << "no Game Over on the way out";
    // Between games they quit at once; a running game is ended only when the player says so.
    EXPECT_EQ(m_messages.size(), c.midGame ? 1u : 0u) << c.key;
    if (c.midGame && !m_messages.empty()) {
      EXPECT_EQ(m_messages[0], kEndGameQuestion);
    }
    AfxGetApp()->m_pMainWnd = nullptr;
  }
  m_onDialog = nullptr;
  m_onMessage = nullptr;
  EXPECT_FALSE(fs::exists("Default/score.dat"));
  EXPECT_FALSE(fs::exists("map.cfg"));
}

// The cues go through the platform's policies with the cue flags.
TEST_F(StartupTest, CuesYieldAndStaySilentWithoutTheirFile) {
  CProbeMainDlg& dlg = Start();
  dlg.OnStartNewGame();
  g_sounds.clear();
  m_rec.log.clear();

  m_rec.playing = true;  // the start-up sound is still playing
  PressCell(3, 2);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0].flags, 0x20013u);
  EXPECT_TRUE(g_sounds[0].file == "./Sounds/blub1.wav" || g_sounds[0].file == "./Sounds/blub2.wav")
      << g_sounds[0];
  EXPECT_TRUE(m_rec.log.empty()) << "dropped, not queued";

  m_rec.playing = false;
  dlg.m_board.m_nTime = 21;
  Tick();  // 20 seconds left: the gong
  EXPECT_EQ(m_rec.log, std::vector<std::string>{"play ./Sounds/gong.wav"});

  fs::remove("Sounds/gong.wav");
  m_rec.log.clear();
  dlg.m_board.m_nTime = 16;
  Tick();
  EXPECT_EQ(g_sounds.back(), (SoundCall{"./Sounds/gong.wav", 0x20013}));
  EXPECT_TRUE(m_rec.log.empty()) << "a missing cue is silent, no default sound";
}

}  // namespace
}  // namespace gui
