// A small integer-only raster for the generated art, so every build writes
// the same bytes on every machine.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/font5x7.h"

namespace artgen {

using Color = std::uint32_t;  // 0x00RRGGBB

constexpr Color Rgb(int r, int g, int b) {
  return (Color(r & 0xFF) << 16) | (Color(g & 0xFF) << 8) | Color(b & 0xFF);
}
constexpr int Red(Color c) { return int((c >> 16) & 0xFF); }
constexpr int Green(Color c) { return int((c >> 8) & 0xFF); }
constexpr int Blue(Color c) { return int(c & 0xFF); }

// a + (b - a) * t / 256, per channel.
Color Mix(Color a, Color b, int t);
// Scales each channel by pct / 100, clamped.
Color Shade(Color c, int pct);

struct Image {
  int w = 0, h = 0;
  std::vector<Color> px;

  Image() = default;
  Image(int width, int height, Color fill) : w(width), h(height), px(std::size_t(width) * height, fill) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  Color At(int x, int y) const { return px[std::size_t(y) * w + x]; }
  void Set(int x, int y, Color c) {
    if (Inside(x, y)) px[std::size_t(y) * w + x] = c;
  }
  // Blends c over the pixel with weight t of 256.
  void Blend(int x, int y, Color c, int t) {
    if (Inside(x, y)) Set(x, y, Mix(At(x, y), c, t));
  }
};

void FillRect(Image& img, int x, int y, int w, int h, Color c);
// Copies a w x h block of src at (sx, sy) to (x, y).
void Blit(Image& dst, int x, int y, const Image& src, int sx, int sy, int w, int h);

// Anti-aliased disc; centre and radius in pixels (pixel centres at +0.5).
void FillDisc(Image& img, double cx, double cy, double r, Color c);
// Anti-aliased ring between radii r0 < r1.
void FillRing(Image& img, double cx, double cy, double r0, double r1, Color c);

// The built-in 5 x 7 font: upper-case letters, digits and a little punctuation.
constexpr int kGlyphW = font5x7::kGlyphW;
constexpr int kGlyphH = font5x7::kGlyphH;
// Advance of one character at the given scale and letter spacing.
int TextWidth(std::string_view text, int scale = 1, int spacing = 1, bool bold = false);
// Draws text with its top-left at (x, y); bold doubles each stroke one pixel right.
void DrawText(Image& img, int x, int y, std::string_view text, Color c, int scale = 1, int spacing = 1,
              bool bold = false);
// Draws one glyph's bit rows (bit 4 leftmost) scaled.
void DrawGlyph(Image& img, int x, int y, char ch, Color c, int scale = 1, bool bold = false);

}  // namespace artgen
