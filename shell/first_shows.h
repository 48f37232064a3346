// What a game may show for the first time while it is played, readied in the
// idle time after it starts: the context menu and the game-over window.
#pragma once

class CWnd;

// Once per program; the menu is readied over pMain, the window it opens over.
void ReadyFirstShows(CWnd* pMain);
