#include "tools/artgen/art.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace artgen {

namespace {

// Stable per-pixel variation for textures; no library generator, so the
// pictures do not depend on the machine.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t salt = 0) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

Color Jitter(Color c, std::uint32_t h, int amount) {
  int d = int(h % unsigned(2 * amount + 1)) - amount;
  return Rgb(std::clamp(Red(c) + d, 0, 255), std::clamp(Green(c) + d, 0, 255), std::clamp(Blue(c) + d, 0, 255));
}

// ---- tile bodies ----------------------------------------------------------

// Lo sits lowest and deepest in shade: thinnest side, shallow bevel, darkest
// face and body. Each layer up is clearly lighter, so that a glance tells the
// heights apart, which matters because a line runs on the higher layer.
constexpr int kThick[kLayers] = {2, 3, 4};
constexpr int kBevel[kLayers] = {1, 2, 3};
constexpr int kOutline[kLayers] = {32, 32, 45};  // per cent of the body colour
constexpr int kGloss[kLayers] = {130, 200, 200};  // the bevel's highlight, of 256
constexpr Color kIvory[kLayers] = {Rgb(178, 160, 132), Rgb(224, 214, 186), Rgb(255, 253, 244)};
constexpr Color kJade[kLayers] = {Rgb(12, 40, 38), Rgb(36, 112, 98), Rgb(140, 232, 210)};
constexpr Color kStoneGrey[kLayers] = {Rgb(92, 88, 84), Rgb(124, 119, 111), Rgb(160, 154, 143)};

struct Face {
  int x0, y0, x1, y1;  // inclusive, in tile coordinates
};

// Face rectangle of a tile whose sides show t pixels at the right and bottom.
Face FaceOf(int t) { return {1, 1, 30 - t, 38 - t}; }

// Outline, the sides swept down-right from the face, and the gaps of the
// corners. Everything of the 32 x 40 rectangle gets a colour.
void DrawBody(Image& img, int ox, int oy, int t, Color side, Color body, Color outline) {
  Face f = FaceOf(t);
  for (int y = 0; y < kStoneH; ++y)
    for (int x = 0; x < kStoneW; ++x) {
      Color c = outline;
      int dx = x - f.x1, dy = y - f.y1;
      bool edge = x == 0 || y == 0 || x == kStoneW - 1 || y == kStoneH - 1;
      int depth = std::max(dx, dy);
      if (!edge && depth > 0 && depth <= std::min({x - 1, y - 1, t})) {
        bool right = dx >= dy;
        if (depth <= t - 2)  // the ivory layer of the stone, under the face
          c = right ? Shade(side, 82 - 6 * depth) : Shade(side, 72 - 6 * depth);
        else
          c = right ? Shade(body, 100 - 10 * (depth - t + 1)) : Shade(body, 80 - 10 * (depth - t + 1));
      }
      img.Set(ox + x, oy + y, c);
    }
}

// The face with its bevel: light along the top and left, shaded along the
// bottom and right; a faint fall of light from top to bottom.
void DrawFace(Image& img, int ox, int oy, Face f, int bevel, Color face, int gloss) {
  for (int y = f.y0; y <= f.y1; ++y)
    for (int x = f.x0; x <= f.x1; ++x) {
      int e1 = std::min(x - f.x0, y - f.y0), e2 = std::min(f.x1 - x, f.y1 - y);
      Color c = Mix(face, Shade(face, 95), (y - f.y0) * 256 / (f.y1 - f.y0 + 1));
      if (e1 < bevel && e1 <= e2)
        c = Mix(face, Rgb(255, 255, 255), gloss - 60 * e1);
      else if (e2 < bevel)
        c = Shade(face, 80 + 5 * e2);
      img.Set(ox + x, oy + y, c);
    }
}

// ---- symbols --------------------------------------------------------------
// Every symbol fits a 20 x 28 box that sits at the same place of the face on
// every layer (one pixel lower and righter on Lo, whose face is larger).

constexpr int kBoxW = 20, kBoxH = 28;

constexpr Color kDotDark = Rgb(20, 56, 146), kDotMid = Rgb(46, 108, 206), kDotLight = Rgb(178, 208, 252);
constexpr Color kBambooDark = Rgb(14, 82, 34), kBamboo = Rgb(36, 142, 62), kBambooLight = Rgb(130, 210, 126);
constexpr Color kNumeral = Rgb(196, 26, 30), kNumeralMark = Rgb(126, 16, 20);
constexpr Color kWind = Rgb(26, 28, 44);
constexpr Color kDragon = Rgb(226, 112, 12);
constexpr Color kPetal = Rgb(168, 48, 172), kPetalLight = Rgb(224, 130, 226), kPistil = Rgb(250, 196, 36);
constexpr Color kStem = Rgb(40, 138, 58);

void Dot(Image& img, double x, double y, double r, Color face) {
  FillDisc(img, x, y, r, kDotDark);
  if (r >= 4.0) {
    FillDisc(img, x, y, r - 1.2, face);
    FillDisc(img, x, y, r - 2.1, kDotMid);
  } else {
    FillDisc(img, x, y, r - 0.9, kDotMid);
  }
  FillDisc(img, x - r * 0.3, y - r * 0.3, std::max(0.9, r * 0.28), kDotLight);
}

struct P {
  double x, y;
};

void DrawDots(Image& img, int bx, int by, int n, Color face) {
  static const std::vector<P> kLayouts[10] = {
      {},
      {{10, 14}},
      {{10, 7.5}, {10, 20.5}},
      {{4.5, 5}, {10, 14}, {15.5, 23}},
      {{5, 8}, {15, 8}, {5, 20}, {15, 20}},
      {{4.5, 5}, {15.5, 5}, {10, 14}, {4.5, 23}, {15.5, 23}},
      {{5, 5}, {15, 5}, {5, 14}, {15, 14}, {5, 23}, {15, 23}},
      {{3.5, 3.5}, {10, 7}, {16.5, 10.5}, {5, 17.5}, {15, 17.5}, {5, 24.5}, {15, 24.5}},
      {{5, 3.5}, {15, 3.5}, {5, 10.5}, {15, 10.5}, {5, 17.5}, {15, 17.5}, {5, 24.5}, {15, 24.5}},
      {{3.5, 4.5}, {10, 4.5}, {16.5, 4.5}, {3.5, 14}, {10, 14}, {16.5, 14}, {3.5, 23.5}, {10, 23.5}, {16.5, 23.5}},
  };
  static constexpr double kRadius[10] = {0, 8.5, 5.5, 4.2, 4.5, 4.2, 4.2, 3.3, 3.4, 3.3};
  if (n == 1) {
    // The single circle is the suit's emblem: rings in rings.
    FillDisc(img, bx + 10, by + 14, 9.0, kDotDark);
    FillDisc(img, bx + 10, by + 14, 7.8, face);
    FillDisc(img, bx + 10, by + 14, 6.6, kDotMid);
    FillDisc(img, bx + 10, by + 14, 4.4, face);
    FillDisc(img, bx + 10, by + 14, 3.2, kDotDark);
    FillDisc(img, bx + 9, by + 13, 1.2, kDotLight);
    return;
  }
  for (P p : kLayouts[n]) Dot(img, bx + p.x, by + p.y, kRadius[n], face);
}

void Stick(Image& img, int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j) {
    bool node = j == 0 || j == h - 1 || (h < 20 ? j == h / 2 : (j == h / 3 || j == 2 * h / 3));
    for (int i = 0; i < w; ++i) {
      Color c = kBamboo;
      if (i == 0) c = kBambooLight;
      if (i == w - 1) c = kBambooDark;
      if (node) c = kBambooDark;
      img.Set(x + i, y + j, c);
    }
  }
}

void DrawBamboo(Image& img, int bx, int by, int n) {
  struct S {
    int x, y, w, h;
  };
  static const std::vector<S> kLayouts[10] = {
      {},
      {{7, 1, 6, 26}},
      {{8, 1, 4, 12}, {8, 15, 4, 12}},
      {{8, 1, 4, 12}, {3, 15, 4, 12}, {13, 15, 4, 12}},
      {{3, 1, 4, 12}, {13, 1, 4, 12}, {3, 15, 4, 12}, {13, 15, 4, 12}},
      {{2, 1, 4, 12}, {14, 1, 4, 12}, {8, 8, 4, 12}, {2, 15, 4, 12}, {14, 15, 4, 12}},
      {{2, 1, 4, 12}, {8, 1, 4, 12}, {14, 1, 4, 12}, {2, 15, 4, 12}, {8, 15, 4, 12}, {14, 15, 4, 12}},
      {{8, 0, 4, 8}, {2, 10, 4, 8}, {8, 10, 4, 8}, {14, 10, 4, 8}, {2, 20, 4, 8}, {8, 20, 4, 8}, {14, 20, 4, 8}},
      {{1, 1, 3, 12}, {6, 1, 3, 12}, {11, 1, 3, 12}, {16, 1, 3, 12},
       {1, 15, 3, 12}, {6, 15, 3, 12}, {11, 15, 3, 12}, {16, 15, 3, 12}},
      {{2, 0, 4, 8}, {8, 0, 4, 8}, {14, 0, 4, 8}, {2, 10, 4, 8}, {8, 10, 4, 8}, {14, 10, 4, 8},
       {2, 20, 4, 8}, {8, 20, 4, 8}, {14, 20, 4, 8}},
  };
  if (n == 1) {  // the lone stick sprouts, so that it never reads as a two
    FillDisc(img, bx + 4.5, by + 6, 2.6, kBamboo);
    FillDisc(img, bx + 15.5, by + 9, 2.6, kBamboo);
    FillDisc(img, bx + 4, by + 5.5, 1.0, kBambooLight);
    FillDisc(img, bx + 15, by + 8.5, 1.0, kBambooLight);
  }
  for (S s : kLayouts[n]) Stick(img, bx + s.x, by + s.y, s.w, s.h);
}

// The numerals' own bold figures, 12 x 16: the 5 x 7 font is too thin on a
// face, and its flat-topped 3 and closed 6 and 9 read alike at a glance.
constexpr int kFigureW = 12, kFigureH = 16;
// Three figures side by side in each block of rows: 1 2 3, 4 5 6, 7 8 9.
constexpr const char* kFigures[3 * kFigureH] = {
    ".....###....  ...######...  ..#######...",
    "...#####....  .##########.  .#########..",
    "..######....  ###......###  ###.....###.",
    "..##.###....  ###......###  ........###.",
    ".....###....  .........###  ........###.",
    ".....###....  ........###.  ........###.",
    ".....###....  ......####..  .....#####..",
    ".....###....  ....####....  .....######.",
    ".....###....  ..####......  .........###",
    ".....###....  .###........  .........###",
    ".....###....  ###.........  .........###",
    ".....###....  ###.........  .........###",
    ".....###....  ###.........  ###......###",
    ".....###....  ###.........  ###......###",
    "..########..  ############  .##########.",
    "..########..  ############  ..########..",

    "......####..  ############  .......###..",
    ".....#####..  ############  ......###...",
    "....######..  ###.........  .....###....",
    "...###.###..  ###.........  ....###.....",
    "..###..###..  ###.........  ...###......",
    ".###...###..  #########...  ..###.......",
    "###....###..  ##########..  .#########..",
    "###....###..  ........###.  ###########.",
    "############  .........###  ###.....####",
    "############  .........###  ###......###",
    ".......###..  .........###  ###......###",
    ".......###..  .........###  ###......###",
    ".......###..  ###......###  ###......###",
    ".......###..  ###.....###.  .###....###.",
    ".......###..  .#########..  .##########.",
    ".......###..  ..#######...  ...######...",

    "############  ...######...  ...######...",
    "############  .##########.  .##########.",
    ".........###  ###......###  .###....###.",
    "........###.  ###......###  ###......###",
    "........###.  ###......###  ###......###",
    ".......###..  .###....###.  ###......###",
    ".......###..  ..########..  ###......###",
    "......###...  ..########..  ####.....###",
    "......###...  .###....###.  .###########",
    ".....###....  ###......###  ..#########.",
    ".....###....  ###......###  .......###..",
    ".....###....  ###......###  ......###...",
    "....###.....  ###......###  .....###....",
    "....###.....  .###....###.  ....###.....",
    "....###.....  .##########.  ...###......",
    "....###.....  ...######...  ..###.......",
};

// The figure above, the mark under each numeral: a character-like sign that names the suit.
void DrawNumeral(Image& img, int bx, int by, int n) {
  const int block = (n - 1) / 3, column = (n - 1) % 3 * (kFigureW + 2);
  for (int j = 0; j < kFigureH; ++j)
    for (int i = 0; i < kFigureW; ++i)
      if (kFigures[block * kFigureH + j][column + i] == '#') img.Set(bx + 4 + i, by + j, kNumeral);
  static const char* kMark[] = {
      "...X....X...", "XXXXXXXXXXXX", "...X....X...", ".XXXXXXXXXX.", ".X...XX...X.",
      ".XXXXXXXXXX.", ".....XX.....", "XXXXXXXXXXXX", "X.X..XX..X.X", "X..X.XX.X..X",
  };
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 12; ++i)
      if (kMark[j][i] == 'X') img.Set(bx + 4 + i, by + 18 + j, kNumeralMark);
}

void DrawWind(Image& img, int bx, int by) {
  DrawGlyph(img, bx + 3, by + 4, 'E', kWind, 3);
}

void DrawDragon(Image& img, int bx, int by, Color face) {
  FillRect(img, bx + 2, by + 8, 16, 12, kDragon);
  FillRect(img, bx + 4, by + 10, 12, 8, face);
  FillRect(img, bx + 9, by + 1, 3, 26, kDragon);
}

void DrawFlower(Image& img, int bx, int by) {
  FillRect(img, bx + 9, by + 15, 2, 12, kStem);
  FillDisc(img, bx + 13.5, by + 21, 2.4, kStem);
  FillDisc(img, bx + 6.5, by + 23.5, 2.2, kStem);
  static constexpr P kPetals[] = {{0, -5}, {4.76, -1.55}, {2.94, 4.05}, {-2.94, 4.05}, {-4.76, -1.55}};
  for (P p : kPetals) FillDisc(img, bx + 10 + p.x, by + 10.5 + p.y, 3.7, kPetal);
  for (P p : kPetals) FillDisc(img, bx + 10 + p.x * 0.9 - 0.8, by + 10.5 + p.y * 0.9 - 0.8, 1.2, kPetalLight);
  FillDisc(img, bx + 10, by + 10.5, 2.6, kPistil);
}

void DrawSymbol(Image& img, int bx, int by, int kind, Color face) {
  if (kind >= 1 && kind <= 9)
    DrawDots(img, bx, by, kind, face);
  else if (kind >= 10 && kind <= 18)
    DrawBamboo(img, bx, by, kind - 9);
  else if (kind >= 19 && kind <= 27)
    DrawNumeral(img, bx, by, kind - 18);
  else if (kind == 29)
    DrawWind(img, bx, by);
  else if (kind == 30)
    DrawDragon(img, bx, by, face);
  else if (kind == 31)
    DrawFlower(img, bx, by);
}

// ---- sprites on the key colour --------------------------------------------

// Pixel centre inside a rounded rectangle [x0, x1] x [y0, y1] with corner radius r.
bool InRounded(int x, int y, int x0, int y0, int x1, int y1, int r) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  int cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

void DrawMarker(Image& img, Rect at) {
  const Color dark = Rgb(46, 22, 0), top = Rgb(255, 246, 150), mid = Rgb(255, 214, 0), low = Rgb(236, 150, 0);
  for (int y = 0; y < at.h; ++y)
    for (int x = 0; x < at.w; ++x) {
      auto in = [&](int k) { return InRounded(x, y, k, k, at.w - 1 - k, at.h - 1 - k, std::max(6 - k, 1)); };
      Color c = kKey;
      if (in(0)) c = dark;
      if (in(1)) c = y < at.h / 3 ? Mix(top, mid, y * 256 * 3 / at.h) : Mix(mid, low, (y - at.h / 3) * 384 / at.h);
      if (in(4)) c = dark;
      if (in(5)) c = kKey;
      img.Set(at.x + x, at.y + y, c);
    }
}

void DrawPathMarkAt(Image& img, Rect at) {
  const Color dark = Rgb(0, 34, 70), fill = Rgb(40, 214, 255), core = Rgb(210, 252, 255);
  for (int y = 0; y < at.h; ++y)
    for (int x = 0; x < at.w; ++x) {
      int dx = 2 * x + 1 - at.w, dy = 2 * y + 1 - at.h;  // half pixels from the centre
      int d2 = dx * dx + dy * dy;
      Color c = kKey;
      if (d2 <= 17 * 17) c = dark;
      if (d2 <= 14 * 14) c = fill;
      int hx = dx + 4, hy = dy + 4;
      if (hx * hx + hy * hy <= 6 * 6) c = core;
      img.Set(at.x + x, at.y + y, c);
    }
}

// Drop shadow three pixels down-right of a tile; denser nearer the tile.
// The stipple lets the picture below show through.
Color ShadowPixel(int x, int y) {
  int d = std::max(x - (kStoneW - 1), y - (kStoneH - 1));
  if (x < 3 || y < 3 || d < 1 || d > 3) return kKey;
  if (d == 1) return Rgb(6, 8, 12);
  if (d == 2) return ((x + y) & 1) ? Rgb(10, 12, 18) : kKey;
  return ((x & 1) && (y & 1)) ? Rgb(14, 16, 22) : kKey;
}

void DrawShadows(Image& img) {
  for (int j = 0; j < kBottomShadow.h; ++j)
    for (int i = 0; i < kBottomShadow.w; ++i)
      img.Set(kBottomShadow.x + i, kBottomShadow.y + j, ShadowPixel(i, kStoneH + j));
  for (int j = 0; j < kRightShadow.h; ++j)
    for (int i = 0; i < kRightShadow.w; ++i)
      img.Set(kRightShadow.x + i, kRightShadow.y + j, ShadowPixel(kStoneW + i, j));
}

// ---- strip and digits -----------------------------------------------------

constexpr Color kBandTop = Rgb(34, 38, 46), kBandBottom = Rgb(16, 18, 24), kBandLine = Rgb(66, 72, 84);

void FillBand(Image& img, int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j) {
    Color c = j == 0 ? kBandLine : Mix(kBandTop, kBandBottom, j * 256 / h);
    FillRect(img, x, y + j, w, 1, c);
  }
}

constexpr const char* kInvite = "CLICK THE TOP-LEFT CORNER TO START";
constexpr const char* kMenuHint = "RIGHT CLICK FOR THE MENU";

void DrawStripAt(Image& img, Rect at, bool lit) {
  FillBand(img, at.x, at.y, at.w, at.h);
  Color text = lit ? Rgb(255, 216, 92) : Rgb(104, 92, 62);
  // an arrow pointing up-left, towards the corner that starts a game
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7 - j; ++i) img.Set(at.x + 10 + i, at.y + 4 + j, text);
  FillRect(img, at.x + 13, at.y + 7, 1, 1, text);
  DrawText(img, at.x + 22, at.y + 4, kInvite, text, 1, 2, true);
  int w = TextWidth(kMenuHint, 1, 2, false);
  DrawText(img, at.x + at.w - 12 - w, at.y + 4, kMenuHint, Rgb(96, 104, 118), 1, 2, false);
}

constexpr Color kLcd = Rgb(12, 10, 8), kLcdOff = Rgb(40, 30, 18), kLcdOn = Rgb(255, 178, 52);

void DrawDigit(Image& img, Rect at, int d) {
  // seven segments a..g: bit 0 is a
  static constexpr int kSegs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  FillRect(img, at.x, at.y, at.w, at.h, kLcd);
  int x0 = at.x + 3, y0 = at.y + 1;
  const Rect seg[7] = {
      {x0 + 1, y0, 8, 2},      {x0 + 8, y0 + 1, 2, 5}, {x0 + 8, y0 + 6, 2, 5}, {x0 + 1, y0 + 10, 8, 2},
      {x0, y0 + 6, 2, 5},      {x0, y0 + 1, 2, 5},     {x0 + 1, y0 + 5, 8, 2},
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 7; ++s) {
      bool on = kSegs[d] & (1 << s);
      if (on != (pass == 1)) continue;
      FillRect(img, seg[s].x, seg[s].y, seg[s].w, seg[s].h, on ? kLcdOn : kLcdOff);
    }
}

}  // namespace

Image MakeStone(int kind, int layer) {
  Image img(kStoneW, kStoneH, 0);
  int t = kThick[layer];
  DrawBody(img, 0, 0, t, kIvory[layer], kJade[layer], Shade(kJade[layer], kOutline[layer]));
  Face f = FaceOf(t);
  DrawFace(img, 0, 0, f, kBevel[layer], kIvory[layer], kGloss[layer]);
  int b = kBevel[layer];
  int iw = f.x1 - f.x0 + 1 - 2 * b, ih = f.y1 - f.y0 + 1 - 2 * b;
  int bx = f.x0 + b + (iw - kBoxW) / 2, by = f.y0 + b + (ih - kBoxH) / 2;
  DrawSymbol(img, bx, by, kind, img.At(bx, by));
  return img;
}

Image MakeWall(int layer) {
  Image img(kStoneW, kStoneH, 0);
  int t = kThick[layer];
  Color grey = kStoneGrey[layer];
  DrawBody(img, 0, 0, t, grey, Shade(grey, 70), Shade(Shade(grey, 70), 32));
  Face f = FaceOf(t);
  Color mortar = Shade(grey, 52);
  const int rowH = 7, brickW = 10;
  for (int y = f.y0; y <= f.y1; ++y)
    for (int x = f.x0; x <= f.x1; ++x) {
      int ry = (y - f.y0) / rowH, jy = (y - f.y0) % rowH;
      int off = (ry & 1) ? brickW / 2 : 0;
      int bxIdx = (x - f.x0 + off) / brickW, jx = (x - f.x0 + off) % brickW;
      Color c;
      if (jy == rowH - 1 || jx == brickW - 1) {
        c = mortar;
      } else {
        Color brick = Jitter(grey, Hash(std::uint32_t(ry), std::uint32_t(bxIdx), std::uint32_t(layer)), 12);
        c = brick;
        if (jy == 0 || jx == 0) c = Mix(brick, Rgb(255, 255, 255), 70);
        if (jy == rowH - 2 || jx == brickW - 2) c = Shade(brick, 82);
        c = Jitter(c, Hash(std::uint32_t(x), std::uint32_t(y), 7u + std::uint32_t(layer)), 3);
      }
      img.Set(x, y, c);
    }
  return img;
}

Image MakeStoneSheet() {
  Image sheet(kSheetW, kSheetH, kKey);
  for (int layer = 0; layer < kLayers; ++layer) {
    for (int kind = 1; kind <= 31; ++kind) {
      if (kind == kWallSlotKind) continue;
      Rect r = StoneRect(kind, layer);
      Blit(sheet, r.x, r.y, MakeStone(kind, layer), 0, 0, r.w, r.h);
    }
    // The wall lies one pixel up-left of kind 28's slot; close the slot's last
    // column and row too, so that even that kind draws solid.
    Rect w = WallRect(layer);
    Image wall = MakeWall(layer);
    Blit(sheet, w.x, w.y, wall, 0, 0, w.w, w.h);
    Color edge = wall.At(0, 0);
    FillRect(sheet, w.x + w.w, w.y + 1, 1, w.h, edge);
    FillRect(sheet, w.x + 1, w.y + w.h, w.w, 1, edge);
  }
  DrawStripAt(sheet, kStripLit, true);
  DrawStripAt(sheet, kStripDim, false);
  DrawMarker(sheet, kMarker);
  DrawPathMarkAt(sheet, kPathMark);
  DrawShadows(sheet);
  for (int d = 0; d < 10; ++d) DrawDigit(sheet, DigitRect(d), d);
  return sheet;
}

Image MakeBackground() {
  Image img(kBackW, kBackH, 0);
  // calm slate, darker towards the bottom, with a faint grain
  for (int y = 0; y < kBackH; ++y)
    for (int x = 0; x < kBackW; ++x) {
      Color c = Mix(Rgb(30, 38, 52), Rgb(12, 16, 24), y * 256 / kBackH);
      img.Set(x, y, Jitter(c, Hash(std::uint32_t(x), std::uint32_t(y), 1u), 2));
    }

  // menu bar across the top; its left end is the start button
  for (int y = 0; y < kTopStrip.h; ++y)
    FillRect(img, 0, y, kTopStrip.w, 1, y == 0 ? Rgb(92, 100, 114) : Mix(Rgb(62, 68, 80), Rgb(40, 44, 54), y * 32));
  FillRect(img, 0, kTopStrip.h, kTopStrip.w, 1, Rgb(6, 8, 12));
  {
    Rect b = kStartCorner;
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        Color c = Mix(Rgb(64, 176, 96), Rgb(30, 116, 58), y * 256 / b.h);
        if (y == 0 || x == 0) c = Rgb(150, 226, 160);
        if (y == b.h - 1 || x == b.w - 1) c = Rgb(12, 56, 24);
        img.Set(b.x + x, b.y + y, c);
      }
    // a "play" triangle
    for (int j = 0; j < 7; ++j) FillRect(img, 8, 1 + j, 4 - std::abs(j - 3), 1, Rgb(250, 255, 240));
    DrawText(img, 27, 1, "MENU", Rgb(214, 220, 230), 1, 1);
    for (int j = 0; j < 3; ++j) FillRect(img, 54 + j, 3 + j, 5 - 2 * j, 1, Rgb(214, 220, 230));
  }

  // the title, gold with a soft drop shadow, between two rules
  {
    const char* title = "TESSIK";
    const int scale = 4, spacing = 6;
    int w = TextWidth(title, scale, spacing), x0 = (kBackW - w) / 2, y0 = 22;
    DrawText(img, x0 + 3, y0 + 3, title, Rgb(4, 6, 10), scale, spacing);
    Image mask(w, kGlyphH * scale, 0);
    DrawText(mask, 0, 0, title, 1, scale, spacing);
    for (int y = 0; y < mask.h; ++y)
      for (int x = 0; x < mask.w; ++x)
        if (mask.At(x, y)) {
          Color c = Mix(Rgb(255, 232, 150), Rgb(200, 132, 40), y * 256 / mask.h);
          if (y % scale == 0) c = Mix(c, Rgb(255, 255, 255), 60);
          img.Set(x0 + x, y0 + y, c);
        }
    int ry = y0 + kGlyphH * scale / 2;
    for (int x = kBoard.x; x < x0 - 16; ++x) img.Set(x, ry, Mix(Rgb(60, 52, 34), Rgb(176, 140, 70), (x - kBoard.x) * 256 / (x0 - 16 - kBoard.x)));
    for (int x = x0 + w + 16; x < kBoard.x + kBoard.w; ++x)
      img.Set(x, ry, Mix(Rgb(176, 140, 70), Rgb(60, 52, 34), (x - x0 - w - 16) * 256 / (kBoard.x + kBoard.w - x0 - w - 16)));
  }

  // the board: deep felt in a brass frame; the shadows of the last column
  // and row still fall on the felt
  {
    const int fx0 = 58, fy0 = 64, fx1 = 583, fy1 = 317;  // felt, inclusive
    for (int k = 1; k <= 4; ++k) {
      Color c = k == 4 ? Rgb(6, 8, 10) : (k == 1 ? Rgb(70, 56, 32) : Rgb(150, 120, 70));
      for (int x = fx0 - k; x <= fx1 + k; ++x) {
        img.Set(x, fy0 - k, k == 2 ? Rgb(196, 162, 96) : c);
        img.Set(x, fy1 + k, k == 2 ? Rgb(110, 86, 48) : c);
      }
      for (int y = fy0 - k; y <= fy1 + k; ++y) {
        img.Set(fx0 - k, y, k == 2 ? Rgb(196, 162, 96) : c);
        img.Set(fx1 + k, y, k == 2 ? Rgb(110, 86, 48) : c);
      }
    }
    for (int y = fy0; y <= fy1; ++y)
      for (int x = fx0; x <= fx1; ++x) {
        Color c = Jitter(Rgb(24, 62, 54), Hash(std::uint32_t(x), std::uint32_t(y), 2u), 3);
        int inset = std::min(x - fx0, y - fy0);
        if (inset < 3) c = Shade(c, 55 + 15 * inset);
        img.Set(x, y, c);
      }
    // faint crosses at the cell corners, so empty cells can still be read
    for (int r = 0; r <= geo::kRows; ++r)
      for (int c = 0; c <= geo::kCols; ++c) {
        int x = geo::CellX(c), y = geo::CellY(r);
        Color dot = Rgb(44, 90, 78);
        img.Set(x, y, dot);
        img.Set(x - 1, y, dot);
        img.Set(x, y - 1, dot);
        img.Set(x - 1, y - 1, dot);
      }
  }

  DrawText(img, (kBackW - TextWidth("JOIN TWO ALIKE STONES WITH UP TO THREE STRAIGHT LINES", 1, 2)) / 2, 346,
           "JOIN TWO ALIKE STONES WITH UP TO THREE STRAIGHT LINES", Rgb(74, 86, 104), 1, 2);

  // the band of the counters, styled like the status strip drawn over it between games
  FillBand(img, 0, kStripY, kBackW, kStripLit.h);
  for (const Counter& c : kCounters) {
    int w = geo::kDigitW * c.digits;
    // a frame open at the bottom: the row under the band stays background
    FillRect(img, c.x - 1, kStripY, w + 2, kStripLit.h, Rgb(90, 76, 46));
    FillRect(img, c.x, kCounterY, w, geo::kDigitH, kLcd);
    int lw = TextWidth(c.label, 1, 2, true);
    DrawText(img, c.x - 7 - lw, kCounterY + 3, c.label, Rgb(210, 178, 104), 1, 2, true);
  }
  return img;
}

Indexed MakeListTile() {
  Indexed t;
  t.w = t.h = 250;
  for (int i = 0; i < 256; ++i) t.table[std::size_t(i)] = Mix(Rgb(252, 247, 232), Rgb(214, 200, 168), i);
  t.index.resize(std::size_t(t.w) * t.h);
  // A soft diamond lattice; its period divides the tile, so the tiles join unseen.
  const int period = 50;
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) {
      int a = (x + y) % period, b = ((x - y) % period + period) % period;
      int d = std::min({a, period - a, b, period - b});
      int v = 18 + std::max(0, 4 - d) * 14 + int(Hash(std::uint32_t(x), std::uint32_t(y), 3u) % 7u);
      // a small rosette where the lines cross
      int ca = std::min(a, period - a), cb = std::min(b, period - b);
      if (ca + cb <= 3) v += 30;
      t.index[std::size_t(y) * t.w + x] = std::uint8_t(std::min(v, 255));
    }
  return t;
}

Image MakeIcon() {
  Image img(32, 32, Rgb(24, 62, 54));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (!InRounded(x, y, 0, 0, 31, 31, 5)) img.Set(x, y, Rgb(10, 20, 18));
  // a small Hi stone, the one-dot
  const int ox = 6, oy = 3, w = 20, h = 26, t = 3;
  FillRect(img, ox, oy, w, h, Shade(kJade[2], 32));
  FillRect(img, ox + 1 + t, oy + 1 + t, w - 2 - t, h - 2 - t, kJade[2]);
  FillRect(img, ox + 1, oy + 1, w - 2 - t, h - 2 - t, kIvory[2]);
  FillRect(img, ox + 1, oy + 1, w - 2 - t, 1, Rgb(255, 255, 255));
  FillRect(img, ox + 1, oy + 1, 1, h - 2 - t, Rgb(255, 255, 255));
  double cx = ox + 1 + (w - 2 - t) / 2.0, cy = oy + 1 + (h - 2 - t) / 2.0;
  FillDisc(img, cx, cy, 6.5, kDotDark);
  FillDisc(img, cx, cy, 5.2, kIvory[2]);
  FillDisc(img, cx, cy, 4.0, kNumeral);
  FillDisc(img, cx - 1, cy - 1, 1.3, Rgb(255, 200, 190));
  return img;
}

}  // namespace artgen
