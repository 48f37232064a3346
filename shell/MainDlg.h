// The main window: a borderless 640 x 400 dialog that owns the board, paints it
// from the back buffer, runs the clock and takes every input of the game.
#pragma once
#include <array>
#include <memory>

#include "editor/LevelEditor.h"
#include "platform/ui/ui.h"
#include "res/resource.h"
#include "rules/board.h"
#include "shell/comforts.h"
#include "shell/early_pictures.h"

class CDebugDlg;
class CGameOverDlg;
class CHighScoreDlg;

constexpr UINT kPathTimer = 1234;
constexpr UINT kClockTimer = 1235;
constexpr const char* kCurrentGame = "Current Game";

class CMainDlg : public CDialog, public CLevelEditor {
 public:
  explicit CMainDlg(CWnd* pParent = nullptr);
  ~CMainDlg() override;

  // Starts reading the pictures before the window system is up; the window's
  // start then takes them (shell/early_pictures.h).
  void ReadPicturesEarly() { m_earlyPictures.Start(m_board); }

  BOOL OnInitDialog() override;
  void OnSysCommand(UINT nID, long lParam) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* pDC) override;
  void OnMove(int x, int y) override;
  void OnContextMenu(CWnd* pWnd, CPoint point) override;
  void OnLButtonDown(UINT nFlags, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnTimer(UINT nIDEvent) override;
  void OnCommand(UINT nID) override;
  void OnKillFocus(CWnd* pNewWnd) override;
  void OnOK() override;
  void OnCancel() override;
  void OnActivateApp(BOOL bActive) override;
  void OnSize(UINT nType, int cx, int cy) override;
  void OnMouseMove(UINT, CPoint point) override { OnEditorMouseMove(point); }
  void OnMouseLeave() override { OnEditorMouseMove(CPoint{-1, -1}); }

  void ShowStatus(CDC* pDC);
  void OnStartNewGame();
  void GameOver();
  void OnHighScores();
  void OnAbout();
  void OnSetLevel();
  HICON OnQueryDragIcon() const { return m_hIcon; }

  // The player's comforts (shell/comforts.cpp).
  // The quit question: true when no game runs or the player ends it.
  bool MayEndGame();
  bool InGame() const;
  bool ClockHeld() const;
  void SetPaused(bool paused);
  // Each true when it took the key, press, command or tick.
  bool OnComfortKey(UINT nChar, bool down);
  bool OnComfortPress();
  bool OnAnswerKey(UINT nChar) override;
  bool OnComfortCommand(UINT nID);
  bool OnComfortTimer(UINT nIDEvent);
  void UpdateComfortItems(CMenu& popup) const;
  // The context menu's checks and grayed items as the game stands.
  void SetPopupStates(CMenu& popup) const;
  // The pause cover, the cleared banner and the dead-board notice over what dc shows.
  void DrawComforts(CDC* pDC);
  void CheckDeadBoard();
  // After a click the board took in play: the level-cleared moment or the dead-board check.
  void AfterPlayClick();
  void BeginLevelCleared();
  void EndLevelCleared();
  void EndComforts();
  // A pause, a dead board or an undo of a test-play stays in it.
  void OnTestPlaySwitched() override;
  void OnGameLeftForEditor() override;
  void ShowHint();
  void UndoMatch();
  void Reshuffle();

  HICON m_hIcon;
  std::unique_ptr<CHighScoreDlg> m_pHighScoreDlg;
  // This game's "Game Over" window, built ahead in the idle time after it starts.
  std::unique_ptr<CGameOverDlg> m_pGameOverAhead;
  CBoard m_board;
  // After the board: it goes first, and waits for a read into the board still going.
  CEarlyPictures m_earlyPictures;
  CBoard* m_pBoard;
  int m_bRebuild;
  int m_bPlaying;
  int m_bAttract;
  int m_nBlink;
  // The player heard that "map.cfg" cannot be written; once is enough.
  int m_bMapCfgTold = 0;
  CComforts m_comforts;
  // The trace window behind the trace seam; declared last, it goes first.
  std::unique_ptr<CDebugDlg> m_pDebugDlg;

 private:
  // A press the board does not take drags the borderless window.
  void MoveByCaption(CPoint point);
  // How much of the band a change of the board draws again.
  enum class Band { None, Counters, Whole };
  // Draws what changed on the board, and the band's counters when they
  // changed, or all of the band when the strip gave way to them.
  void RefreshBoard(Band band);
  // Time, score, best and levels: what the band shows in a game.
  std::array<int, 4> Counters() const;
};
