// The game's pictures: the sprite sheet, the background, the tile behind the
// high-score rows and the icon.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/artgen/canvas.h"

namespace artgen {

// Pixels of exactly this colour are transparent on the sprite sheet.
constexpr Color kKey = Rgb(3, 109, 67);

struct Rect {
  int x, y, w, h;
};

constexpr int kSheetW = 640, kSheetH = 400;
constexpr int kBackW = 640, kBackH = 480;
constexpr int kStoneW = 32, kStoneH = 40;
constexpr int kLayers = 3;  // 0 Lo, 1 Mid, 2 Hi
constexpr int kWallSlotKind = 28;  // drawn from the wall picture

// Where the game takes each picture from the sheet.
Rect StoneRect(int kind, int layer);
Rect WallRect(int layer);
constexpr Rect kBottomShadow{0, 378, 35, 3};
constexpr Rect kRightShadow{0, 332, 3, 41};
constexpr Rect kMarker{1, 289, 24, 23};
constexpr Rect kPathMark{37, 290, 17, 17};
constexpr Rect kStripLit{0, 272, 640, 15};  // blink phase 1
constexpr Rect kStripDim{0, 314, 640, 15};  // every other phase
Rect DigitRect(int d);

// Where the counters and the hot spots sit in the window.
struct Counter {
  const char* label;
  int x, digits;
};
constexpr int kCounterY = 385;
constexpr int kStripY = 384;  // the status band of the window
constexpr Counter kCounters[] = {{"SCORE", 96, 4}, {"TIME", 253, 3}, {"LEVEL", 475, 2}, {"BEST", 570, 4}};
constexpr Rect kStartCorner{0, 0, 21, 9};
constexpr Rect kTopStrip{0, 0, 640, 9};
constexpr Rect kBoard{64, 70, 512, 240};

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
