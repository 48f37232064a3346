// The main window's picture, composed in one place for the window, the board
// snapshot and the art preview.
#pragma once
#include <array>

#include "rules/board.h"

// What the status band shows: the strip in blink phase `phase`, or the counters.
struct StatusBand {
  bool strip;
  int phase;
};

// The band while editing (the strip, dim), before a game (the strip in its
// blink phase) and in play (the counters).
StatusBand BandFor(bool editing, bool attract, int blink);

// Draws the band into dc: the strip, or the score, time, level and best counters.
void DrawStatus(CBoard& board, CDC* dc, StatusBand band);
// What the counters show: time, score, best, level.
std::array<int, 4> CounterValues(const CBoard& board);
// The digit picture DrawNumber shows at place `place` (0 the leftmost) of a
// number of `digits` places.
int DigitPicture(int value, int digits, int place);
// Draws the counters whose value differs from before (time, score, best,
// level; all of them when before is null): a clock tick sends its digits only,
// and of a counter whose picture in the window is known, the places that change.
void DrawChangedCounters(CBoard& board, CDC* dc, const std::array<int, 4>* before);

// Composes the window into dc: the back buffer (brought up to date from the
// background and the layers first when rebuild is set, redrawing only what
// changed), its top rows with the path marks over them, and the band. False
// when there is no back buffer; dc then gets the band only.
bool ComposeWindow(CBoard& board, CDC* dc, bool rebuild, StatusBand band);
// The whole window composed afresh into out, a colour bitmap of the window's
// size (for the tools and the tests, which have no window); false as above.
bool ComposeWindowBitmap(CBoard& board, StatusBand band, CBitmap& out);
// ComposeWindow in two steps, for a picture shown in parts: the back buffer
// brought up to date (when rebuild is set), then copied into dc with the path
// marks and the band; dc serves the first step only as the reference. The
// second notes which marks dc's picture shows, for the board's ChangedRects.
void PrepareBackBuffer(CBoard& board, CDC* dc, bool rebuild);
bool ShowBackBuffer(CBoard& board, CDC* dc, StatusBand band);

// What of the band a change to the board draws again along with it.
enum class BandUpdate { None, Counters, Whole };
// Brings the window's picture in dc up to date with what changed since it was
// last drawn: the cells and marks the board's ChangedRects names (the back
// buffer redrawn there first), and of the band nothing, the counter places
// that show another digit now, or all of it. Leaves dc held to the rectangles
// drawn, which are those to show, and returns their number; -1 when what the
// window shows is not known and it must be composed whole.
int RefreshWindow(CBoard& board, CDC* dc, StatusBand band, BandUpdate update);
