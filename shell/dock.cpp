#include "shell/dock.h"

#include <algorithm>

CRect DockBeside(const CRect& main, const CRect& work, int size) {
  auto fits = [&](int x) { return x >= work.left && x + size <= work.right; };
  int x = main.left - size;
  if (!fits(x)) x = fits(main.right) ? main.right : std::max(work.left, std::min(x, work.right - size));
  const int y = std::max(work.top, std::min(main.top, work.bottom - size));
  return CRect{x, y, x + size, y + size};
}
