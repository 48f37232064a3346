#include "shell/MainDlg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "platform/base/safe_file.h"
#include "platform/ui/window_scale.h"
#include "render/compose.h"
#include "rules/ui/DebugDlg.h"
#include "rules/sound.h"
#include "scores/ui/HighScoreDlg.h"
#include "shell/AboutDlg.h"
#include "shell/GameOverDlg.h"
#include "shell/first_shows.h"
#include "shell/SaveNotices.h"
#include "shell/dock.h"
#include "shell/mapcfg.h"

namespace {
constexpr UINT kVkS = 83;

// The board's cells and marks end above the band: a change to them leaves it.
static_assert(geo::CellY(geo::kRows) + geo::kMarkDY + geo::kPathMark.h <= geo::kStripY);
}  // namespace

CMainDlg::CMainDlg(CWnd* pParent)
    : CDialog(IDD_TESSIK_DIALOG, pParent),
      CLevelEditor(m_board, *this, m_bRebuild, m_bAttract, m_bPlaying),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : AfxFindImage(IDR_MAINFRAME)),
      m_pBoard(nullptr),
      m_bRebuild(1),
      m_bPlaying(0),
      m_bAttract(0),
      m_nBlink(0) {}

CMainDlg::~CMainDlg() {
  // The tool windows go with the main window. The trace seam is cleared only while
  // it still points at this window's trace window; another one stays installed.
  if (m_pDebugDlg && g_pDebugDlg == m_pDebugDlg.get()) g_pDebugDlg = nullptr;
  // Scores that no save could write yet get a last chance; a running game's does not.
  if (m_pHighScoreDlg) m_pHighScoreDlg->SaveUnsaved(m_board.m_szLevelDir);
}

BOOL CMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (CMenu* sys = GetSystemMenu(FALSE)) {
    sys->AppendMenu(MF_SEPARATOR);
    sys->AppendMenu(MF_STRING, IDM_ABOUTBOX, FindStringResource(IDS_ABOUTBOX));
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_pBoard = &m_board;
  ReadMapCfg(m_board);
  ReadSoundSetting();
  // Saves killed half-way leave temporary files; clear them from the folders we write.
  RemoveStaleTempFiles(".");
  RemoveStaleTempFiles(m_board.m_szLevelDir);

  m_pHighScoreDlg = std::make_unique<CHighScoreDlg>();
  m_pHighScoreDlg->Create(IDD_HIGHSCORE);
  m_pHighScoreDlg->LoadScores(m_board.m_szLevelDir);

  if (!m_earlyPictures.Take()) m_board.LoadBitmaps();
  m_board.NextLevel();

  // On the screen's usable area wherever it fits there.
  int x = 100, y = 100;
  CRect work;
  GetWorkArea(&work);
  if (!work.IsRectEmpty()) PlaceOnArea(&x, &y, geo::kWindowW, geo::kWindowH, work.left, work.top, work.right, work.bottom);
  SetWindowPos(nullptr, x, y, geo::kWindowW, geo::kWindowH, 0);

  m_pDebugDlg = std::make_unique<CDebugDlg>();
  g_pDebugDlg = m_pDebugDlg.get();
  m_pDebugDlg->Create(IDD_DEBUG, this);

  m_bPlaying = 0;
  PlaySound(kStartupSound, kStartupFlags);
  SetTimer(kClockTimer, 1000);
  m_bAttract = 1;
  m_nBlink = 0;
  {
    CClientDC dc(this);
    m_board.DrawStrip(&dc, 0);
  }
  return TRUE;
}

void CMainDlg::OnSysCommand(UINT nID, long lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX)
    OnAbout();
  else
    CDialog::OnSysCommand(nID, lParam);
}

void CMainDlg::OnAbout() {
  CAboutDlg dlg;
  dlg.DoModal();
}

BOOL CMainDlg::OnEraseBkgnd(CDC*) { return FALSE; }

void CMainDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    int x = (rc.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rc.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(&dc, x, y, m_hIcon);
  }
  CPaintDC dc(this);
  if (!dc.HasDC()) return;
  const bool rebuild = m_bRebuild == 1;
  ComposeWindow(m_board, &dc, rebuild, BandFor(m_pBoard->m_bEditMode, m_bAttract, m_nBlink));
  DrawEditorOverlay(&dc);
  DrawComforts(&dc);
  if (rebuild) m_bRebuild = 0;
}

void CMainDlg::ShowStatus(CDC* pDC) {
  DrawStatus(m_board, pDC, BandFor(m_pBoard->m_bEditMode, m_bAttract, m_nBlink));
}

void CMainDlg::RefreshBoard(Band band) {
  // Only the cells that changed, the marks that came or went and the band's
  // part that did need drawing again, and they are drawn now: a click is
  // answered without a repaint. One context draws them all, held to the
  // rectangles; each goes to the screen by itself (the box around a cell and
  // the band would hold most of the window), all in one flush.
  CClientDC dc(this);
  const BandUpdate update = band == Band::Whole ? BandUpdate::Whole
                            : band == Band::Counters ? BandUpdate::Counters
                                                     : BandUpdate::None;
  const int n = RefreshWindow(m_board, &dc, BandFor(m_pBoard->m_bEditMode, m_bAttract, m_nBlink), update);
  if (n < 0) {
    m_bRebuild = 1;
    return InvalidateRect(nullptr, TRUE);
  }
  if (n > 0) DrawComforts(&dc);  // no rectangle would mean no limit
}

std::array<int, 4> CMainDlg::Counters() const { return CounterValues(m_board); }

void CMainDlg::MoveByCaption(CPoint) { StartWindowMove(); }

void CMainDlg::OnContextMenu(CWnd*, CPoint point) {
  CMenu menu;
  if (!menu.LoadMenu(IDR_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  SetPopupStates(*popup);
  popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
  menu.DestroyMenu();
}

void CMainDlg::SetPopupStates(CMenu& popup) const {
  if (CMenu* editor = popup.GetSubMenu(0)) {
    const bool edit = m_pBoard && m_pBoard->m_bEditMode;
    editor->CheckMenuItem(ID_EDIT_MODE, MF_BYCOMMAND | (edit ? MF_CHECKED : MF_UNCHECKED));
    for (UINT id : {ID_NEXT_LEVEL, ID_PREV_LEVEL, ID_SAVE_LEVEL, ID_LOAD_LEVEL, ID_CLEAR_LEVEL,
                    ID_SAVE_LEVEL_AS})
      editor->EnableMenuItem(id, MF_BYCOMMAND | (edit ? MF_ENABLED : MF_GRAYED));
    EnableEditorItems(*editor);
  }
  UpdateComfortItems(popup);
}

void CMainDlg::OnLButtonDown(UINT, CPoint point) {
  if (m_bPlaying || m_board.m_bEditMode) {
    if (OnComfortPress()) return;
    const std::array<int, 4> before = Counters();
    m_comforts.undo.Before(m_board);
    m_comforts.pairsBefore = m_board.m_nPairs;
    if (!ClickBoard(point.x, point.y)) {
      MoveByCaption(point);
      return;
    }
    // Painting never clears a level, whatever the counter says from before.
    if (!m_board.m_bEditMode) AfterPlayClick();
    SetTimer(kPathTimer, 500);
    RefreshBoard(Counters() == before ? Band::None : Band::Counters);
    ShowEditorOverlay();
    return;
  }
  if (point.y >= geo::kTopStrip.y + geo::kTopStrip.h) {
    MoveByCaption(point);
  } else if (point.x < geo::kStartCorner.x + geo::kStartCorner.w) {
    OnStartNewGame();
  } else {
    CPoint screen = point;
    ClientToScreen(&screen);
    OnContextMenu(this, screen);
  }
}

void CMainDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Held in every state: an S that plays on from a pause is still down at its key-up.
  if (nChar == VK_SHIFT) m_board.m_bShiftDown = 1;
  if (nChar == kVkS) m_board.m_bWallKey = 1;
  if (OnComfortKey(nChar, true)) return;
  if (m_board.m_bEditMode && nChar == VK_ADD) OnNextLevel();
  if (m_board.m_bEditMode && nChar == VK_SUBTRACT) OnPrevLevel();
  OnEditorKeyDown(nChar);
  CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMainDlg::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  OnComfortKey(nChar, false);
  if (nChar == VK_SHIFT) m_board.m_bShiftDown = 0;
  if (nChar == kVkS) m_board.m_bWallKey = 0;
  OnEditorKeyUp(nChar);
  CDialog::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CMainDlg::OnKillFocus(CWnd* pNewWnd) {
  // The key-ups now go elsewhere: held keys would paint walls or erase unasked.
  m_board.m_bShiftDown = 0;
  m_board.m_bWallKey = 0;
  m_comforts.ctrlDown = false;
  ReleaseEditorKeys();
  CDialog::OnKillFocus(pNewWnd);
}

void CMainDlg::OnTimer(UINT nIDEvent) {
  if (OnComfortTimer(nIDEvent)) return;
  if (nIDEvent == kClockTimer) {
    if (m_pBoard->m_bEditMode) return;
    if (m_bAttract) {
      CClientDC dc(this);
      m_board.DrawStrip(&dc, m_nBlink);
      m_nBlink = m_nBlink == 0 ? 1 : 0;
      return;
    }
    if (ClockHeld()) return;
    const std::array<int, 4> before = Counters();
    if (!m_board.TickClock()) {
      GameOver();
      return;
    }
    if (!IsTestPlaying() && m_pHighScoreDlg->EnterScore(m_board.m_nScore, kCurrentGame)) OnHighScores();
    // On a board with no move left the reminder would only nag.
    if (!m_comforts.dead && m_board.m_nIdle > 9 && m_board.m_nTime > 20 && m_board.m_nIdle % 8 == 0)
      PlayHeySound();
    if (m_board.m_nTime <= 20 && m_board.m_nTime % 5 == 0) PlayGongSound();
    CClientDC dc(this);
    DrawChangedCounters(m_board, &dc, &before);
  } else if (nIDEvent == kPathTimer) {
    m_board.ClearPath();
    RefreshBoard(Band::None);
    KillTimer(kPathTimer);
  }
  CDialog::OnTimer(nIDEvent);
}

void CMainDlg::OnCommand(UINT nID) {
  switch (nID) {
    case ID_START_NEW_GAME:
      OnStartNewGame();
      break;
    case ID_HIGH_SCORES:
      OnHighScores();
      break;
    case ID_ABOUT:
      OnAbout();
      break;
    case ID_EXIT:
      OnOK();
      break;
    case ID_SET_LEVEL:
      OnSetLevel();
      break;
    case ID_EDIT_MODE:
      OnEditMode();
      break;
    case ID_NEXT_LEVEL:
      OnNextLevel();
      break;
    case ID_PREV_LEVEL:
      OnPrevLevel();
      break;
    case ID_CLEAR_LEVEL:
      OnClearLevel();
      break;
    case ID_SAVE_LEVEL:
      OnSaveLevel();
      break;
    case ID_SAVE_LEVEL_AS:
      OnSaveLevelAs();
      break;
    case ID_LOAD_LEVEL:
      OnLoadLevel();
      break;
    default:
      if (!OnComfortCommand(nID) && !OnEditorCommand(nID)) CDialog::OnCommand(nID);
      break;
  }
}

void CMainDlg::OnStartNewGame() {
  if (!MayLeaveLayout()) return;
  if (m_bPlaying) GameOver();
  // A game left for the editor may have been paused; a new game never starts so.
  EndComforts();
  m_board.m_bEditMode = 0;
  m_bAttract = 0;
  m_board.NewGame();
  m_board.m_nBest = m_pHighScoreDlg->m_nMax;
  m_bPlaying = 1;
  m_board.m_nScore = 0;
  m_board.m_nLevelCount = 0;
  m_board.m_nPairs = 0;
  RefreshBoard(Band::Whole);
  CheckDeadBoard();
  // A tick of this game may show the high scores: they are readied in the idle
  // time now, not on that tick, and not at start, where they would only take memory.
  m_pHighScoreDlg->PrepareAfterFirstPaint();
  ReadyFirstShows(this, [this](CMenu& popup) { SetPopupStates(popup); }, m_pGameOverAhead);
}

void CMainDlg::GameOver() {
  if (OnTestPlayTimeUp()) return;
  m_bPlaying = 0;
  m_bAttract = 1;
  EndComforts();
  std::unique_ptr<CGameOverDlg> shown = TakeGameOverDlg(m_pGameOverAhead);
  CGameOverDlg& dlg = *shown;
  CHighScoreDlg& table = *m_pHighScoreDlg;
  const int q = table.Qualifies(m_board.m_nScore);
  dlg.SetResults(m_board.m_nPairs, m_board.MatchTime(), m_board.m_nScore,
                 q);
  dlg.DoModal();
  if (q == 1) {
    table.m_nLastEntered = -1;
    table.EnterScore(m_board.m_nScore, dlg.m_szPlayerName);
    table.SwitchScoreDirectory(m_board.m_szLevelDir, m_board.m_szLevelDir);
    TellFailedScoreSave(table);
  }
  LetGoGameOverDlg(std::move(shown));
}

void CMainDlg::OnHighScores() {
  if (!m_pHighScoreDlg) return;
  CRect rc, work;
  GetWindowRect(&rc);
  GetWorkArea(&work);
  // Never over the board: beside, above or below, smaller, or this window moves.
  const CDockPlace at = DockBeside(rc, work, geo::kScoreWindowSize);
  if (!(at.main == rc)) MoveWindow(at.main.left, at.main.top, rc.Width(), rc.Height(), FALSE);
  m_pHighScoreDlg->MoveWindow(at.dock.left, at.dock.top, at.dock.Width(), at.dock.Height(), TRUE);
  m_pHighScoreDlg->ShowWindow(SW_SHOW);
  m_pHighScoreDlg->m_bShown = 1;
}

void CMainDlg::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  if (m_pHighScoreDlg && m_pHighScoreDlg->m_bShown) OnHighScores();
}

// Enter and Exit, Escape and the close box: a changed layout, then a running
// game, is asked about first.
void CMainDlg::OnOK() {
  if (MayLeaveLayout() && MayEndGame()) CDialog::OnOK();
}

void CMainDlg::OnCancel() {
  if (MayLeaveLayout() && MayEndGame()) CDialog::OnCancel();
}
