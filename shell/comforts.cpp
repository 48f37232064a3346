#include "shell/comforts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "platform/ui/play_sound.h"
#include "render/overlay.h"
#include "res/resource.h"
#include "rules/seams.h"
#include "scores/ui/HighScoreDlg.h"
#include "shell/MainDlg.h"
#include "shell/SaveNotices.h"

// ---------------------------------------------------------------------------
// Sound switch

namespace {
bool g_bSoundOn = true;
}  // namespace

int (*g_pfnSwitchedSound)(const char* file, unsigned flags) = PlatformPlaySound;

bool SoundOn() { return g_bSoundOn; }
void SetSoundOn(bool on) { g_bSoundOn = on; }

int SwitchedPlaySound(const char* file, unsigned flags) {
  if (!g_bSoundOn || !g_pfnSwitchedSound) return 0;
  return g_pfnSwitchedSound(file, flags);
}

void ReadSoundSetting() {
  std::FILE* f = OpenRegularFile(kSoundCfgFile, "r");
  char line[32];
  const bool got = f && ReadLine(f, line, int(sizeof line));
  if (f) std::fclose(f);
  // Anything but a plain "off" keeps the sound on.
  g_bSoundOn = !(got && std::strncmp(line, "off", 3) == 0);
}

int WriteSoundSetting() {
  CSafeFile file(kSoundCfgFile);
  std::FILE* f = file.Get();
  if (!f) return file.Error();
  std::fprintf(f, "%s\n", g_bSoundOn ? "on" : "off");
  return file.Commit() ? 0 : file.Error();
}

// ---------------------------------------------------------------------------
// Command line

const char* const kUsageText =
    "Usage: tessik [--scale N]\n"
    "A tile-matching puzzle: join two stones of a kind by a line of at most\n"
    "three straight segments before the clock runs out.\n"
    "\n"
    "  --scale N    show every window N times as large (N from 1 to 10)\n"
    "  --help       print this and exit\n"
    "  --version    print the version and exit\n";

namespace {
// What was printed must have arrived: a full disk or a closed output is an error.
int PrintedStatus() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "tessik: cannot write to standard output: %s\n", std::strerror(errno ? errno : EIO));
  return 1;
}
}  // namespace

int HandleInfoOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsageText, stdout);
      return PrintedStatus();
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tessik %s\n", TESSIK_VERSION);
      return PrintedStatus();
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The main window's side

namespace {
class CHelpDlg : public CDialog {
 public:
  CHelpDlg() : CDialog(IDD_HELP) {}
};

void ClampedTake(int& time, int cost) { time = std::max(0, time - cost); }
}  // namespace

bool CMainDlg::InGame() const { return m_bPlaying && !m_bAttract && !m_board.m_bEditMode; }

bool CMainDlg::MayEndGame() {
  // A game left for the editor ends there anyway; only a game being played has a score at stake.
  if (!InGame()) return true;
  // The clock waits for the answer: "No" goes back to the same game. The board
  // is covered meanwhile, or the question would be a pause that shows the stones.
  m_comforts.asking = m_comforts.quitAsked = true;
  InvalidateRect(nullptr, TRUE);
  const bool yes = AfxMessageBox(kEndGameQuestion, MB_YESNO) == IDYES;
  m_comforts.asking = m_comforts.quitAsked = false;
  if (!yes) InvalidateRect(nullptr, TRUE);
  return yes;
}

bool CMainDlg::ClockHeld() const {
  return m_comforts.asking || (m_comforts.paused && InGame());
}

void CMainDlg::SetPaused(bool paused) {
  if (paused && !InGame()) return;
  if (m_comforts.paused == paused) return;
  m_comforts.paused = paused;
  InvalidateRect(nullptr, TRUE);
}

void CMainDlg::OnActivateApp(BOOL bActive) {
  // Left for another program: the clock stops until the player comes back and asks.
  if (!bActive) SetPaused(true);
  CDialog::OnActivateApp(bActive);
}

void CMainDlg::OnSize(UINT nType, int cx, int cy) {
  if (nType == SIZE_MINIMIZED) SetPaused(true);
  CDialog::OnSize(nType, cx, cy);
}

bool CMainDlg::OnComfortKey(UINT nChar, bool down) {
  if (nChar == VK_CONTROL) m_comforts.ctrlDown = down;
  if (!down || nChar == VK_CONTROL || nChar == VK_SHIFT || nChar == 18) return false;
  if (m_comforts.paused && InGame()) {
    SetPaused(false);  // any key plays on
    return true;
  }
  if (nChar == kVkF1) return OnComfortCommand(ID_HELP);
  // Out of a game the keys are the editor's (Ctrl+Z undoes painting there).
  if (!InGame()) return false;
  // The level-cleared moment takes none of the game's commands, as its menu items say.
  if (m_comforts.clearing) return false;
  if (nChar == kVkP) return OnComfortCommand(ID_PAUSE);
  if (nChar == kVkH) return OnComfortCommand(ID_HINT);
  if (nChar == kVkR) return OnComfortCommand(ID_RESHUFFLE);
  if (nChar == kVkZ && m_comforts.ctrlDown) return OnComfortCommand(ID_UNDO);
  return false;
}

bool CMainDlg::OnAnswerKey(UINT) {
  // Enter and Escape are keys like any other to a paused game: they play on.
  // A test-play keeps its way back to the editor.
  if (!m_comforts.paused || !InGame() || IsTestPlaying()) return false;
  SetPaused(false);
  return true;
}

bool CMainDlg::OnComfortPress() {
  if (m_comforts.paused && InGame()) {
    SetPaused(false);
    return true;
  }
  // A press during the level-cleared moment only ends it: the next board
  // takes no pick the player did not aim at it.
  if (!m_comforts.clearing) return false;
  EndLevelCleared();
  return true;
}

bool CMainDlg::OnComfortCommand(UINT nID) {
  switch (nID) {
    case ID_PAUSE:
      SetPaused(!m_comforts.paused);
      return true;
    case ID_HINT:
      ShowHint();
      return true;
    case ID_UNDO:
      UndoMatch();
      return true;
    case ID_RESHUFFLE:
      Reshuffle();
      return true;
    case ID_SOUND:
      SetSoundOn(!SoundOn());
      // Once, as for "map.cfg": the switch still holds for this run.
      if (const int err = WriteSoundSetting(); err != 0 && !m_comforts.soundCfgTold) {
        m_comforts.soundCfgTold = true;
        // Reading it costs no seconds of a game.
        const bool asking = m_comforts.asking;
        m_comforts.asking = true;
        TellFailedSoundCfg(err);
        m_comforts.asking = asking;
      }
      return true;
    case ID_HELP: {
      // Reading the rules costs no seconds.
      SetPaused(true);
      CHelpDlg dlg;
      dlg.DoModal();
      return true;
    }
    default:
      return false;
  }
}

void CMainDlg::UpdateComfortItems(CMenu& popup) const {
  const bool game = InGame() && !m_comforts.clearing;
  const bool paused = m_comforts.paused && InGame();
  popup.CheckMenuItem(ID_PAUSE, MF_BYCOMMAND | (paused ? MF_CHECKED : MF_UNCHECKED));
  popup.EnableMenuItem(ID_PAUSE, MF_BYCOMMAND | (game ? MF_ENABLED : MF_GRAYED));
  popup.EnableMenuItem(ID_HINT, MF_BYCOMMAND | (game && !paused && !m_comforts.dead ? MF_ENABLED : MF_GRAYED));
  popup.EnableMenuItem(ID_UNDO,
                       MF_BYCOMMAND | (game && !paused && m_comforts.undo.CanUndo(m_board) ? MF_ENABLED : MF_GRAYED));
  popup.EnableMenuItem(ID_RESHUFFLE, MF_BYCOMMAND | (game && !paused && m_comforts.dead ? MF_ENABLED : MF_GRAYED));
  popup.CheckMenuItem(ID_SOUND, MF_BYCOMMAND | (SoundOn() ? MF_CHECKED : MF_UNCHECKED));
}

void CMainDlg::DrawComforts(CDC* pDC) {
  if ((m_comforts.paused || m_comforts.quitAsked) && InGame()) return overlay::DrawPauseCover(pDC);
  if (m_comforts.clearing) overlay::DrawClearedBanner(pDC, m_comforts.clearedSeconds);
  if (m_comforts.dead && InGame() && !m_comforts.clearing) overlay::DrawDeadNotice(pDC);
}

void CMainDlg::CheckDeadBoard() {
  // Two stones are all that matter here.
  int stones = 0;
  for (int y = 0; y < geo::kRows && stones < 2; ++y)
    for (int x = 0; x < geo::kCols && stones < 2; ++x) {
      const int t = m_board.TopLayer(x, y);
      const unsigned k = t < 0 ? 0 : m_board.GetCell(x, y, t);
      if (k != 0 && k != unsigned(geo::kWallCode)) ++stones;
    }
  std::memcpy(m_comforts.checked, m_board.m_pLayer, sizeof m_comforts.checked);
  const bool dead = m_bPlaying && !m_board.m_bEditMode && stones >= 2 && !FindJoinablePair(m_board);
  if (dead == m_comforts.dead) return;
  m_comforts.dead = dead;
  CRect notice = overlay::kNotice;
  InvalidateRect(&notice, TRUE);
}

void CMainDlg::AfterPlayClick() {
  const int pairs = m_board.m_nPairs;
  m_comforts.undo.After(m_board);
  if (m_board.m_nToGo == 0) BeginLevelCleared();
  // A new deal is checked as every board after a match is.
  if (pairs != m_comforts.pairsBefore) CheckDeadBoard();
}

void CMainDlg::BeginLevelCleared() {
  m_comforts.clearedSeconds = std::max(0, m_board.m_nTime);
  m_comforts.clearing = true;
  m_comforts.dead = false;
  m_comforts.undo.Forget();
  // The next level's clock starts after the moment: its first tick waits for it.
  if (KillTimer(kClockTimer)) {
    SetTimer(kClockTimer, kClearedMs);
    m_comforts.clockDelayed = true;
  }
  SetTimer(kClearedTimer, kClearedMs);
  InvalidateRect(nullptr, TRUE);
  // "There Is No Next Level." is answered before the clock may end the game.
  m_comforts.asking = true;
  m_board.CompleteLevel();
  m_comforts.asking = false;
}

void CMainDlg::EndLevelCleared() {
  KillTimer(kClearedTimer);
  if (!m_comforts.clearing) return;
  m_comforts.clearing = false;
  // The last line of the old level never shows over the new one.
  m_board.ClearPath();
  m_bRebuild = 1;
  InvalidateRect(nullptr, TRUE);
}

bool CMainDlg::OnComfortTimer(UINT nIDEvent) {
  if (nIDEvent == kClockTimer && InGame() &&
      std::memcmp(m_comforts.checked, m_board.m_pLayer, sizeof m_comforts.checked) != 0)
    CheckDeadBoard();
  if (nIDEvent == kClockTimer && m_comforts.clockDelayed) {
    m_comforts.clockDelayed = false;
    SetTimer(kClockTimer, 1000);
  }
  if (nIDEvent != kClearedTimer) return false;
  // Behind "There Is No Next Level." the news stays until it is answered.
  if (!m_comforts.asking) EndLevelCleared();
  return true;
}

void CMainDlg::EndComforts() {
  KillTimer(kClearedTimer);
  const bool shown = m_comforts.paused || m_comforts.dead || m_comforts.clearing;
  m_comforts.paused = m_comforts.clearing = m_comforts.dead = false;
  m_comforts.undo.Forget();
  if (shown) InvalidateRect(nullptr, TRUE);
}

void CMainDlg::OnGameLeftForEditor() {
  // Its running row is no high score, as when a switch of sets ends a game.
  if (m_pHighScoreDlg) m_pHighScoreDlg->WithdrawCurrentEntry();
}

void CMainDlg::OnTestPlaySwitched() {
  EndComforts();
  CheckDeadBoard();
}

void CMainDlg::ShowHint() {
  if (!InGame() || m_comforts.paused || m_comforts.clearing || m_comforts.dead) return;
  CJoinablePair pair;
  if (!FindJoinablePair(m_board, &pair)) return CheckDeadBoard();
  const std::array<int, 4> before = Counters();
  ClampedTake(m_board.m_nTime, kHintCost);
  // The line shows as a match's line does, a little longer.
  m_board.ClearPath();
  for (int i = 0; i < pair.pathLen; ++i) m_board.PushPath(pair.path[i].x, pair.path[i].y);
  // A line with a leg leaves its first stone out of the record; a hint marks both.
  for (const CPoint end : {CPoint{pair.x1, pair.y1}, CPoint{pair.x2, pair.y2}})
    if (std::none_of(pair.path, pair.path + pair.pathLen, [&](CPoint p) { return p.x == end.x && p.y == end.y; }))
      m_board.PushPath(end.x, end.y);
  SetTimer(kPathTimer, kHintMs);
  RefreshBoard(Counters() == before ? Band::None : Band::Counters);
}

void CMainDlg::UndoMatch() {
  if (!InGame() || m_comforts.paused || m_comforts.clearing) return;
  if (!m_comforts.undo.Undo(m_board)) return;
  KillTimer(kPathTimer);
  // The running row must not keep the points taken back, which a full table's
  // bar may no longer let in: it is entered afresh, where the score still reaches.
  if (CHighScoreDlg* table = m_pHighScoreDlg.get(); table && table->m_bCurrentListed && !IsTestPlaying()) {
    table->WithdrawCurrentEntry();
    table->m_nLastEntered = -1;
    table->EnterScore(m_board.m_nScore, kCurrentGame);
  }
  CheckDeadBoard();
  RefreshBoard(Band::Counters);
}

void CMainDlg::Reshuffle() {
  if (!InGame() || m_comforts.paused || m_comforts.clearing || !m_comforts.dead) return;
  // Stones that no deal can pair (walled in alone) cost nothing to try.
  if (!ReshuffleStones(m_board)) return RefreshBoard(Band::None);
  ClampedTake(m_board.m_nTime, kReshuffleCost);
  m_comforts.undo.Forget();
  m_comforts.dead = true;  // the notice goes with the repaint below when a pair is found
  CheckDeadBoard();
  m_bRebuild = 1;
  InvalidateRect(nullptr, TRUE);
}
