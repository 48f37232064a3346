#include "render/overlay.h"

#include <cstdio>
#include <cstring>

namespace overlay {
namespace {

constexpr int kGlyphW = 5, kGlyphH = 7, kAdvance = 6;

// Rows of a 5 x 7 glyph, bit 4 the leftmost pixel.
struct Glyph {
  char c;
  unsigned char rows[kGlyphH];
};
constexpr Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'-', {0, 0, 0, 31, 0, 0, 0}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'.', {0, 0, 0, 0, 0, 12, 12}},
    {',', {0, 0, 0, 0, 12, 4, 8}},       {'!', {4, 4, 4, 4, 4, 0, 4}},
    {'?', {14, 17, 1, 2, 4, 0, 4}},      {'=', {0, 0, 31, 0, 31, 0, 0}},
    {'/', {1, 1, 2, 4, 8, 16, 16}},      {'(', {2, 4, 8, 8, 8, 4, 2}},
    {')', {8, 4, 2, 2, 2, 4, 8}},
};

const Glyph* Find(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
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

int TextWidth(const char* text, int scale) {
  const int n = int(std::strlen(text));
  return n == 0 ? 0 : (n * kAdvance - (kAdvance - kGlyphW)) * scale;
}

int DrawBlockText(CDC* dc, int x, int y, const char* text, int scale, COLORREF colour) {
  int at = x;
  for (const char* p = text; *p; ++p, at += kAdvance * scale) {
    const Glyph* g = Find(*p);
    if (!g) continue;
    for (int row = 0; row < kGlyphH; ++row)
      for (int col = 0; col < kGlyphW; ++col)
        if (g->rows[row] & (16 >> col))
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
  std::snprintf(line, sizeof line, "+%d SECONDS TO THE SCORE", secondsAdded);
  DrawCentred(dc, cx, cy + 16, line, 2, kTextColour);
}

void DrawDeadNotice(CDC* dc) {
  dc->FillSolidRect(kNotice.left, kNotice.top, kNotice.Width(), kNotice.Height(), kNoticeColour);
  DrawCentred(dc, (kNotice.left + kNotice.right) / 2, kNotice.top + 4, "NO MOVES: PRESS R", 1, kTextColour);
}

}  // namespace overlay
