// Where the high-score window goes beside the main window.
#pragma once
#include "platform/raster/raster.h"

// The place of a size x size window docked against the main window: left of
// it with the same top; on its right where the left place would leave part of
// it outside the work area; where neither side fits, as near the left place
// as the work area allows. The top is kept inside the work area too.
CRect DockBeside(const CRect& main, const CRect& work, int size);
