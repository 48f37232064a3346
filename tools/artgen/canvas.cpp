/*
 * Draws into an Image with mostly integer arithmetic: colour mixing, rectangles, copies,
 * smooth-edged rings and bitmap text. Shapes reduce to single-pixel Set or Blend calls, with discs
 * going through FillRing and text through DrawGlyph and FillRect. TextWidth and DrawText compute
 * the same advance per character and must change together, or measured text will not match drawn
 * text.
 */
#include "tools/artgen/canvas.h"

#include <algorithm>
#include <cmath>

#include "render/font5x7.h"

namespace artgen {

Color Mix(Color a, Color b, int t) {
  // The weight runs from 0, all a, to 256, all b; channels 10 and 20 at 128 give 15.
  t = std::clamp(t, 0, 256);
  auto ch = [t](int x, int y) { return x + ((y - x) * t) / 256; };
  return Rgb(ch(Red(a), Red(b)), ch(Green(a), Green(b)), ch(Blue(a), Blue(b)));
}

Color Shade(Color c, int pct) {
  auto ch = [pct](int x) { return std::clamp(x * pct / 100, 0, 255); };
  return Rgb(ch(Red(c)), ch(Green(c)), ch(Blue(c)));
}

void FillRect(Image& img, int x, int y, int w, int h, Color c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) img.Set(i, j, c);
}

void Blit(Image& dst, int x, int y, const Image& src, int sx, int sy, int w, int h) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (src.Inside(sx + i, sy + j)) dst.Set(x + i, y + j, src.At(sx + i, sy + j));
}

namespace {

// Coverage in sixteenths of an annulus, from 4 x 4 samples per pixel. The
// geometry is held in eighths of a pixel so that the test stays integer.
int Coverage(int px, int py, long cx8, long cy8, long r0_8, long r1_8) {
  int n = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      // Samples sit at 1, 3, 5 and 7 eighths across the pixel, symmetric about its centre.
      long dx = 8L * px + 2 * sx + 1 - cx8;
      long dy = 8L * py + 2 * sy + 1 - cy8;
      long d2 = dx * dx + dy * dy;
      if (d2 <= r1_8 * r1_8 && d2 >= r0_8 * r0_8) ++n;
    }
  return n;
}

long Eighths(double v) { return std::lround(v * 8.0); }

}  // namespace

void FillRing(Image& img, double cx, double cy, double r0, double r1, Color c) {
  long cx8 = Eighths(cx), cy8 = Eighths(cy), b = Eighths(r1);
  // A negative inner radius must become 0: squared in Coverage, the -1.0 from FillDisc would cut a
  // hole one pixel in radius.
  long a = r0 <= 0 ? 0 : Eighths(r0);
  int x0 = int(std::floor(cx - r1)) - 1, x1 = int(std::ceil(cx + r1)) + 1;
  int y0 = int(std::floor(cy - r1)) - 1, y1 = int(std::ceil(cy + r1)) + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int n = Coverage(x, y, cx8, cy8, a, b);
      // Scales 16 samples to 256, so 8 hits give 128.
      if (n) img.Blend(x, y, c, n * 16);
    }
}

void FillDisc(Image& img, double cx, double cy, double r, Color c) { FillRing(img, cx, cy, -1.0, r, c); }

int TextWidth(std::string_view text, int scale, int spacing, bool bold) {
  if (text.empty()) return 0;
  // No spacing follows the last glyph: two at advance 12 with spacing 2 measure 22.
  int adv = (kGlyphW + (bold ? 1 : 0)) * scale + spacing;
  return int(text.size()) * adv - spacing;
}

void DrawGlyph(Image& img, int x, int y, char ch, Color c, int scale, bool bold) {
  const unsigned char* rows = font5x7::Rows(ch);
  // A character without rows draws nothing, yet DrawText still advances past it.
  if (!rows) return;
  for (int r = 0; r < kGlyphH; ++r)
    for (int col = 0; col < kGlyphW; ++col)
      if (rows[r] & (0x10 >> col)) {
        FillRect(img, x + col * scale, y + r * scale, scale, scale, c);
        // Bold repeats each dot one column to the right, hence the extra column in the advance.
        if (bold) FillRect(img, x + (col + 1) * scale, y + r * scale, scale, scale, c);
      }
}

void DrawText(Image& img, int x, int y, std::string_view text, Color c, int scale, int spacing, bool bold) {
  int adv = (kGlyphW + (bold ? 1 : 0)) * scale + spacing;
  for (char ch : text) {
    DrawGlyph(img, x, y, ch, c, scale, bold);
    x += adv;
  }
}

}  // namespace artgen
