// What the window shows over the board at moments of its own: the cover of a
// paused game, the level-cleared banner and the dead-board notice in the band.
#pragma once
#include "platform/raster/raster.h"

namespace overlay {

// The rectangle the pause cover hides: the board with its shadows and marks.
constexpr CRect kCover{48, 56, 592, 330};
// Where the dead-board notice goes: the band between the time and level counters.
constexpr CRect kNotice{308, 385, 420, 399};

constexpr COLORREF kCoverColour = RGB(16, 24, 40);
constexpr COLORREF kTextColour = RGB(250, 236, 190);
constexpr COLORREF kNoticeColour = RGB(120, 16, 16);

// Width of a text in the blocky font at a scale (each font pixel scale x scale).
int TextWidth(const char* text, int scale);
// Draws text in the font with its top-left corner at (x, y); returns the width.
// Letters, digits, space and + - : . , ! ? = / ( ) are drawn; others as a space.
int DrawBlockText(CDC* dc, int x, int y, const char* text, int scale, COLORREF colour);

// The paused board: nothing of the stones shows.
void DrawPauseCover(CDC* dc);
// The level-cleared moment: the board covered by the news and the seconds added.
void DrawClearedBanner(CDC* dc, int secondsAdded);
// "No more moves" in the band.
void DrawDeadNotice(CDC* dc);

}  // namespace overlay
