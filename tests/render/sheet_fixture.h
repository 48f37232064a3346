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
inline void Fill(CBitmap& bm, geo::Rect r, COLORREF c) { Fill(bm, r.x, r.y, r.w, r.h, c); }

// 640 x 399, the smallest sheet the layout allows.
inline void BuildSheet(CBitmap& sheet) {
  sheet.CreateColor(640, 399);
  Fill(sheet, 0, 0, 640, 399, kKeyColor);
  for (int layer = 0; layer < geo::kLayers; ++layer) {
    for (int k = 1; k < 32; ++k) Fill(sheet, geo::StoneRect(k, layer), StoneColor(k, layer));
    Fill(sheet, geo::WallRect(layer), WallColor(layer));
  }
  // Kind 5 on Lo has one key pixel in its top-left corner.
  sheet.SetRawPixel(geo::StoneRect(5, 0).x, geo::StoneRect(5, 0).y, Raw(kKeyColor));
  Fill(sheet, geo::kBottomShadow, kBottomShadow);
  Fill(sheet, geo::kRightShadow, kRightShadow);
  // Marker: a block of colour, one pure black pixel, key everywhere else.
  Fill(sheet, geo::kMarker.x + 5, geo::kMarker.y + 5, 10, 10, kMarker);
  sheet.SetRawPixel(geo::kMarker.x, geo::kMarker.y, Raw(kBlack));
  // Path mark: all colour except a key corner.
  Fill(sheet, geo::kPathMark, kPathMark);
  sheet.SetRawPixel(geo::kPathMark.x, geo::kPathMark.y, Raw(kKeyColor));
  Fill(sheet, geo::kStripLit, kStrip1);
  Fill(sheet, geo::kStripDim, kStripOther);
  for (int d = 0; d < 10; ++d) Fill(sheet, geo::DigitRect(d), DigitColor(d));
}

// A board with the fixture sheet loaded and masked, and an empty background.
inline std::unique_ptr<CBoard> MakeBoard() {
  auto board = std::make_unique<CBoard>();
  BuildSheet(board->m_bmStones);
  MakeMask(&board->m_bmStones, &board->m_bmMask, kKeyColor, CPoint{0, 0});
  return board;
}

using geo::CellX, geo::CellY;

}  // namespace rendertest
