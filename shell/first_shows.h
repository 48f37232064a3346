// What a game may show for the first time while it is played, readied in the
// idle time after it starts: the context menu and the game-over window.
#pragma once

#include <functional>

class CMenu;
class CWnd;

// Once per program; the menu is readied over pMain, the window it opens over,
// with the states menuStates gives it then.
void ReadyFirstShows(CWnd* pMain, std::function<void(CMenu&)> menuStates);
