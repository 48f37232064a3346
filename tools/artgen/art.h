// The game's pictures: the sprite sheet, the background, the tile behind the
// high-score rows and the icon.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "rules/geometry.h"
#include "tools/artgen/canvas.h"

namespace artgen {

// Pixels of exactly this colour are transparent on the sprite sheet.
constexpr Color kKey = Rgb(3, 109, 67);

// Where the game takes each picture from the sheet and puts it in the window.
using geo::Rect;
using geo::kSheetW, geo::kSheetH, geo::kBackW, geo::kBackH, geo::kLayers, geo::kWallSlotKind;
constexpr int kStoneW = geo::kCellW, kStoneH = geo::kCellH;
using geo::StoneRect, geo::WallRect, geo::DigitRect;
using geo::kBottomShadow, geo::kRightShadow, geo::kMarker, geo::kPathMark;
using geo::kStripLit, geo::kStripDim, geo::kStripY, geo::kCounterY;
using geo::kStartCorner, geo::kTopStrip, geo::kBoard;

// The counters with the labels the background prints above them.
struct Counter {
  const char* label;
  int x, digits;
};
constexpr Counter kCounters[] = {{"SCORE", geo::kScoreCounter.x, geo::kScoreCounter.digits},
                                 {"TIME", geo::kTimeCounter.x, geo::kTimeCounter.digits},
                                 {"LEVEL", geo::kLevelCounter.x, geo::kLevelCounter.digits},
                                 {"BEST", geo::kBestCounter.x, geo::kBestCounter.digits}};

// One stone as it is drawn: kind 1-31 on a layer, the face drawn the same on all three.
Image MakeStone(int kind, int layer);
Image MakeWall(int layer);
Image MakeStoneSheet();
Image MakeBackground();

// The tile of the high-score list as colour indices and their table.
struct Indexed {
  int w = 0, h = 0;
  std::vector<std::uint8_t> index;
  std::array<Color, 256> table{};
};
Indexed MakeListTile();
Image MakeIcon();

}  // namespace artgen
