/*
 * Draws block-letter text and the board's notices with nothing but solid rectangles, so no font
 * object or bitmap is needed. Each notice paints its background first, then centres its lines on
 * it, with TextWidth giving the width to halve. No state is kept between calls and the pixels
 * underneath are overwritten, so removing a notice means drawing that area again.
 */
#include "render/overlay.h"

#include "render/font5x7.h"

#include <cstdio>
#include <cstring>

namespace overlay {
namespace {

using font5x7::kGlyphH;
using font5x7::kGlyphW;
constexpr int kAdvance = kGlyphW + 1;

// Rows is case-sensitive, so small letters are folded to capitals first; null still comes back for
// a character the font lacks.
const unsigned char* Find(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return font5x7::Rows(c);
}

// Text centred on x over a box of the cover colour with a light rim.
void DrawBox(CDC* dc, const CRect& r) {
  dc->FillSolidRect(r.left, r.top, r.Width(), r.Height(), kTextColour);
  dc->FillSolidRect(r.left + 2, r.top + 2, r.Width() - 4, r.Height() - 4, kCoverColour);
}

void DrawCentred(CDC* dc, int cx, int y, const char* text, int scale, COLORREF colour) {
  DrawBlockText(dc, cx - TextWidth(text, scale) / 2, y, text, scale, colour);
}

}  // namespace

// The blank column after the last letter is not counted, which keeps centring exact: "PAUSED" at
// scale 4 is (6 * 6 - 1) * 4 = 140 pixels.
int TextWidth(const char* text, int scale) {
  const int n = int(std::strlen(text));
  return n == 0 ? 0 : (n * kAdvance - (kAdvance - kGlyphW)) * scale;
}

int DrawBlockText(CDC* dc, int x, int y, const char* text, int scale, COLORREF colour) {
  int at = x;
  for (const char* p = text; *p; ++p, at += kAdvance * scale) {
    const unsigned char* rows = Find(*p);
    // The loop header still advances, so an unknown character leaves a gap as wide as a letter.
    if (!rows) continue;
    for (int row = 0; row < kGlyphH; ++row)
      for (int col = 0; col < kGlyphW; ++col)
        if (rows[row] & (16 >> col))
          dc->FillSolidRect(at + col * scale, y + row * scale, scale, scale, colour);
  }
  return TextWidth(text, scale);
}

void DrawPauseCover(CDC* dc) {
  DrawBox(dc, kCover);
  const int cx = (kCover.left + kCover.right) / 2, cy = (kCover.top + kCover.bottom) / 2;
  DrawCentred(dc, cx, cy - 30, "PAUSED", 4, kTextColour);
  DrawCentred(dc, cx, cy + 16, "CLICK OR PRESS A KEY TO PLAY ON", 2, kTextColour);
}

void DrawClearedBanner(CDC* dc, int secondsAdded) {
  // The whole board: the new level shows only when the moment is over.
  DrawBox(dc, kCover);
  const int cx = (kCover.left + kCover.right) / 2, cy = (kCover.top + kCover.bottom) / 2;
  DrawCentred(dc, cx, cy - 34, "LEVEL CLEARED", 4, kTextColour);
  char line[48];
  std::snprintf(line, sizeof line, "+%d %s TO THE SCORE", secondsAdded, secondsAdded == 1 ? "SECOND" : "SECONDS");
  DrawCentred(dc, cx, cy + 16, line, 2, kTextColour);
}

void DrawDeadNotice(CDC* dc) {
  dc->FillSolidRect(kNotice.left, kNotice.top, kNotice.Width(), kNotice.Height(), kNoticeColour);
  DrawCentred(dc, (kNotice.left + kNotice.right) / 2, kNotice.top + 4, "NO MOVES: PRESS R", 1, kTextColour);
}

}  // namespace overlay
