// Where everything sits: the board's cells in the window, the pictures on the
// sprite sheet, the status band and the hot spots. Window places are pixels of
// the 640 x 400 client area, sheet places pixels of Stone2.bmp; both have their
// origin top left. Nothing here draws, so the art generator reads it too.
#pragma once

namespace geo {

struct Rect {
  int x, y, w, h;
};

// The window's client area, and the background picture copied into its top.
constexpr int kWindowW = 640, kWindowH = 400;
constexpr int kBackW = 640, kBackH = 480;

// The board: kCols x kRows cells, each holding up to kLayers stones (0 lowest).
constexpr int kCols = 16, kRows = 6, kLayers = 3;
// One cell in the window, and one stone picture on the sheet.
constexpr int kCellW = 32, kCellH = 40;
// The window place of cell (0, 0)'s top-left corner.
constexpr int kBoardX = 64, kBoardY = 70;
// The area the board takes; a press outside it never reaches a cell.
constexpr Rect kBoard{kBoardX, kBoardY, kCols * kCellW, kRows * kCellH};
// The window place of a cell's left and top edge.
constexpr int CellX(int col) { return kBoardX + kCellW * col; }
constexpr int CellY(int row) { return kBoardY + kCellH * row; }

// The sprite sheet, as large as the window.
constexpr int kSheetW = 640, kSheetH = 400;
// Stones of kind k sit at column k % 16, row k / 16 of their layer's block,
// kStonePitchX x kStonePitchY apart, the block's first stone at
// (kStoneSheetX, kStoneSheetY[layer]).
constexpr int kStonePitchX = 38, kStonePitchY = 45;
constexpr int kStoneSheetX = 4;
constexpr int kStoneSheetY[kLayers] = {183, 93, 3};
// The cell code of a wall, and the column its three pictures stand in.
constexpr int kWallCode = 255;
// A board cell without a stone; stones are their kinds, 1 and up.
constexpr unsigned kNoStone = 0;
// The codes of a level file's grid: nothing, a stone's slot, a wall.
constexpr unsigned kGridEmpty = 0, kGridSlot = 1, kGridWall = 2;

// A board cell's code as a level file's grid keeps it: a dealt stone is a slot.
constexpr unsigned char GridCode(unsigned board) {
  return board == unsigned(kWallCode) ? kGridWall : board != kNoStone ? kGridSlot : kGridEmpty;
}

// The layers below `upper` in one cell whose stone lies under a wall on
// `upper`, as bits 1 << layer (none when `upper` holds no wall): such a stone
// never comes to the top. at(layer) is the cell's code there, a grid's codes
// when `grid`, else the board's.
template <class At>
constexpr unsigned BuriedUnder(int upper, At at, bool grid) {
  if (at(upper) != (grid ? kGridWall : unsigned(kWallCode))) return 0;
  unsigned bits = 0;
  for (int layer = 0; layer < upper; ++layer) {
    const unsigned c = at(layer);
    if (grid ? c == kGridSlot : c != kNoStone && c != unsigned(kWallCode)) bits |= 1u << layer;
  }
  return bits;
}
constexpr int kWallSheetX = 459;
constexpr int kWallSheetY[kLayers] = {227, 137, 47};
// The sheet slot of this kind is taken by the wall pictures' column.
constexpr int kWallSlotKind = 28;

constexpr Rect StoneRect(int kind, int layer) {
  return {kStoneSheetX + kStonePitchX * (kind % 16), kStoneSheetY[layer] + kStonePitchY * (kind / 16),
          kCellW, kCellH};
}
constexpr Rect WallRect(int layer) { return {kWallSheetX, kWallSheetY[layer], kCellW, kCellH}; }

// Shadows drawn through the key colour below and right of every stone, at
// (CellX, CellY + kCellH) and (CellX + kCellW, CellY).
constexpr Rect kBottomShadow{0, 378, 35, 3};
constexpr Rect kRightShadow{0, 332, 3, 41};
// The marker on the selected stone and the marks along a path, drawn through
// the key colour kMarkDX, kMarkDY into their cell.
constexpr Rect kMarker{1, 289, 24, 23};
constexpr Rect kPathMark{37, 290, 17, 17};
constexpr int kMarkDX = 4, kMarkDY = 8;

// The status band: the strip across the window's bottom (lit in blink phase 1,
// dim otherwise), drawn at window row kStripY.
constexpr Rect kStripLit{0, 272, 640, 15};
constexpr Rect kStripDim{0, 314, 640, 15};
constexpr int kStripY = 384;

// The digits 0-9 side by side on the sheet, and the counters they make in the
// band: the first digit's window column and the number of digits, at row kCounterY.
constexpr int kDigitW = 16, kDigitH = 14, kDigitSheetY = 385;
constexpr Rect DigitRect(int d) { return {kDigitW * d, kDigitSheetY, kDigitW, kDigitH}; }
struct Counter {
  int x, digits;
};
constexpr int kCounterY = 385;
constexpr Counter kScoreCounter{96, 4};
constexpr Counter kTimeCounter{253, 3};
constexpr Counter kLevelCounter{475, 2};
constexpr Counter kBestCounter{570, 4};

// Hot spots outside a game: a press in the top strip opens the menu, one in its
// left corner starts a game; a press below the strip drags the window.
constexpr Rect kTopStrip{0, 0, 640, 9};
constexpr Rect kStartCorner{0, 0, 21, 9};

// The high-score window, docked to the left of the main window's top.
constexpr int kScoreWindowSize = 250;

}  // namespace geo
