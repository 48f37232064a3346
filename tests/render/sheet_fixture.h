// A sprite sheet built in memory: every picture of the layout in its own colour,
// the rest key-coloured, so that each drawn pixel tells where it came from.
#pragma once
#include <memory>

#include "render/bitmaps.h"
#include "rules/board.h"

namespace rendertest {

constexpr std::uint32_t Raw(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
         std::uint32_t(GetBValue(c));
}

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr int kLayerY[3] = {183, 93, 3};

constexpr COLORREF StoneColor(int kind, int layer) { return RGB(8 * kind + 1, 40 + 60 * layer, 200); }
constexpr COLORREF WallColor(int layer) { return RGB(120, 120, 10 + 60 * layer); }
constexpr COLORREF kBottomShadow = RGB(30, 30, 31);
constexpr COLORREF kRightShadow = RGB(30, 31, 30);
constexpr COLORREF kMarker = RGB(250, 250, 0);
constexpr COLORREF kPathMark = RGB(0, 250, 250);
constexpr COLORREF kStrip1 = RGB(200, 10, 10);
constexpr COLORREF kStripOther = RGB(10, 200, 10);
constexpr COLORREF DigitColor(int d) { return RGB(100 + d, 0, 100 + d); }

inline void Fill(CBitmap& bm, int x, int y, int w, int h, COLORREF c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) bm.SetRawPixel(i, j, Raw(c));
}

// 640 x 399, the smallest sheet the layout allows.
inline void BuildSheet(CBitmap& sheet) {
  sheet.CreateColor(640, 399);
  Fill(sheet, 0, 0, 640, 399, kKeyColor);
  for (int layer = 0; layer < 3; ++layer) {
    for (int k = 1; k < 32; ++k)
      Fill(sheet, 4 + 38 * (k % 16), kLayerY[layer] + 45 * (k / 16), 32, 40, StoneColor(k, layer));
    Fill(sheet, 459, kLayerY[layer] + 44, 32, 40, WallColor(layer));
  }
  // Kind 5 on Lo has one key pixel in its top-left corner.
  sheet.SetRawPixel(4 + 38 * 5, 183, Raw(kKeyColor));
  Fill(sheet, 0, 378, 35, 3, kBottomShadow);
  Fill(sheet, 0, 332, 3, 41, kRightShadow);
  // Marker: a block of colour, one pure black pixel, key everywhere else.
  Fill(sheet, 1 + 5, 289 + 5, 10, 10, kMarker);
  sheet.SetRawPixel(1, 289, Raw(kBlack));
  // Path mark: all colour except a key corner.
  Fill(sheet, 37, 290, 17, 17, kPathMark);
  sheet.SetRawPixel(37, 290, Raw(kKeyColor));
  Fill(sheet, 0, 272, 640, 15, kStrip1);
  Fill(sheet, 0, 314, 640, 15, kStripOther);
  for (int d = 0; d < 10; ++d) Fill(sheet, 16 * d, 385, 16, 14, DigitColor(d));
}

// A board with the fixture sheet loaded and masked, and an empty background.
inline std::unique_ptr<CBoard> MakeBoard() {
  auto board = std::make_unique<CBoard>();
  BuildSheet(board->m_bmStones);
  MakeMask(&board->m_bmStones, &board->m_bmMask, kKeyColor, CPoint{0, 0});
  return board;
}

inline int CellX(int c) { return 64 + 32 * c; }
inline int CellY(int r) { return 70 + 40 * r; }

}  // namespace rendertest
