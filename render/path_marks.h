// The path mark drawn from its runs (the pixels its masked picture changes),
// and the mark places of a window brought up to date one by one.
#pragma once
#include "rules/board.h"

class CMaskRuns;

// The path mark's runs for a drawing into a bitmap of format f, made again
// when the sheet or its mask changed; null where they cannot be kept.
const CMaskRuns* PathMarkRuns(CBoard& board, PixelFormat f);
// One path mark with its picture's top-left corner at (x, y), as a masked
// transfer of the sheet's mark draws it: from runs, those of PathMarkRuns for
// dc's bitmap, where not null.
void DrawPathMarkAt(CBoard& board, CDC* dc, int x, int y, const CMaskRuns* runs);
// Draws the marks of the places set in places (ring cells: [row + 1][col + 1])
// of dc's window, which show the back buffer alone there, as composing the
// window afresh would: only the mark's own pixels. Notes that they show it.
void DrawMarksOver(CBoard& board, CDC* dc, const bool (&places)[CBoard::kRows + 2][CBoard::kCols + 2]);
