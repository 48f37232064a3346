// What a game may show for the first time while it is played, readied in the
// idle time after it starts: the context menu and the game-over window.
#pragma once

#include <functional>

#include <memory>

class CGameOverDlg;
class CMenu;
class CWnd;

// At each game start. Once per program the menu is readied over pMain, the
// window it opens over, with the states menuStates gives it then; each game
// gets its game-over window built ahead.
void ReadyFirstShows(CWnd* pMain, std::function<void(CMenu&)> menuStates,
                     std::unique_ptr<CGameOverDlg>& gameOver);
// The game-over window built ahead for this game (in ahead), or a new one; its
// run leaves the window hidden for LetGoGameOverDlg.
std::unique_ptr<CGameOverDlg> TakeGameOverDlg(std::unique_ptr<CGameOverDlg>& ahead);
// Destroys the window that has ended, and returns its memory, once the
// repaints its end posted are done: the player waits for those, not for this.
void LetGoGameOverDlg(std::unique_ptr<CGameOverDlg> dlg);
