#include "shell/dock.h"

#include <algorithm>

namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// A w x h window left of, right of, above or below main, its other edge
// aligned with main's and kept inside the work area.
CRect Left(const CRect& m, const CRect& work, int w, int h) {
  const int y = Clamp(m.top, work.top, work.bottom - h);
  return CRect{m.left - w, y, m.left, y + h};
}
CRect Right(const CRect& m, const CRect& work, int w, int h) {
  const int y = Clamp(m.top, work.top, work.bottom - h);
  return CRect{m.right, y, m.right + w, y + h};
}
CRect Above(const CRect& m, const CRect& work, int w, int h) {
  const int x = Clamp(m.left, work.left, work.right - w);
  return CRect{x, m.top - h, x + w, m.top};
}
CRect Below(const CRect& m, const CRect& work, int w, int h) {
  const int x = Clamp(m.left, work.left, work.right - w);
  return CRect{x, m.bottom, x + w, m.bottom + h};
}

CRect Moved(const CRect& r, int dx, int dy) { return CRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

CDockPlace DockBeside(const CRect& main, const CRect& work, int size) {
  const int left = main.left - work.left, right = work.right - main.right;
  const int above = main.top - work.top, below = work.bottom - main.bottom;
  const int tall = std::min(size, work.Height()), wide = std::min(size, work.Width());
  if (left >= size) return {Left(main, work, size, tall), main};
  if (right >= size) return {Right(main, work, size, tall), main};
  if (above >= size) return {Above(main, work, wide, size), main};
  if (below >= size) return {Below(main, work, wide, size), main};

  // Smaller, where it is: the widest room first, the left one among equals.
  const int best = std::max({left, right, above, below});
  if (best >= kMinDockSize) {
    if (left == best) return {Left(main, work, left, tall), main};
    if (right == best) return {Right(main, work, right, tall), main};
    if (above == best) return {Above(main, work, wide, above), main};
    return {Below(main, work, wide, below), main};
  }

  // The main window moves: sideways where the work area is wide enough for
  // both, else up or down; the docked window takes all the room there is, up
  // to its size, on the side that makes the move the shortest. A work area
  // too small for that still gets the widest strip it has.
  const int across = work.Width() - main.Width(), down = work.Height() - main.Height();
  if (across > 0 || down > 0) {
    const bool sideways = across >= kMinDockSize || (down < kMinDockSize && across >= down);
    const int room = std::min(size, sideways ? across : down);
    const int before = sideways ? left : above, after = sideways ? right : below;
    // Room on the near side (the main window moves away from it) or on the far one.
    const int nearMove = room - before, farMove = room - after;
    if (nearMove <= farMove) {
      const CRect m = sideways ? Moved(main, nearMove, 0) : Moved(main, 0, nearMove);
      return {sideways ? Left(m, work, room, tall) : Above(m, work, wide, room), m};
    }
    const CRect m = sideways ? Moved(main, -farMove, 0) : Moved(main, 0, -farMove);
    return {sideways ? Right(m, work, room, tall) : Below(m, work, wide, room), m};
  }
  return {Left(main, work, size, tall), main};
}
