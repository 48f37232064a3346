// What the benchmarks share: the baseline copy, the shipped levels, the X server.
#pragma once
#include "rules/board.h"

// One copy of a 640 x 480 picture of 32-bit pixels: the unit the drawing goals
// are counted in.
constexpr int kCopyW = 640, kCopyH = 480;

// Loads shipped level `number` from the game directory (the working directory)
// and deals it with a fixed seed; false when the file is not there.
bool DealShippedLevel(CBoard& board, int number, unsigned seed = 15);

// The densest shipped level, by its stones and walls counted (the stones
// break a tie): the board the drawing cases deal. 0 when there is none.
int CrowdedLevel();

// Lets every repaint that is pending run, then waits until the X server has
// done what it was sent (the copy to the screen).
void FlushRepaints();
// Its two halves: the repaints, and the wait for the server.
void RunRepaints();
void WaitForServer();
