// Where the high-score window goes beside the main window.
#pragma once
#include "platform/raster/raster.h"

// Narrower than this, the high-score window would show too little to read.
constexpr int kMinDockSize = 120;

struct CDockPlace {
  CRect dock;  // the high-score window
  CRect main;  // the main window: where it was, unless it had to move
};

// The place of a size x size window docked against the main window, never
// over it: left of it with the same top; else on its right; else above or
// below it; else narrower (or lower) in the widest room beside, above or below
// it, when that room is at least kMinDockSize; else the main window moves,
// as little as it can, so that the docked window fits beside it, at full size
// where the work area is wide enough (narrower, down to what room the work
// area has, where it is not). A main window that fills the work area keeps its
// place and the docked window goes left of it, off the work area.
// The docked window's top is kept inside the work area where it can be.
CDockPlace DockBeside(const CRect& main, const CRect& work, int size);
