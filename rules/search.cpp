#include <cstdlib>

#include "rules/board.h"
#include "rules/seams.h"

int CBoard::CanConnect(int x1, int y1, int x2, int y2) {
  TraceReset();
  ClearPath();

  // Side by side: they touch, whatever their layers.
  if ((std::abs(x1 - x2) == 1 && y1 == y2) || (x1 == x2 && std::abs(y1 - y2) == 1)) {
    PushPath(x1, y1);
    PushPath(x2, y2);
    RemoveTop(x1, y1);
    RemoveTop(x2, y2);
    return 1;
  }

  BuildBlockMap(x1, y1, x2, y2);

  // A is the first cell unless the second lies before it on the scan's axis.
  auto order = [&](bool firstIsA) {
    m_ptA = firstIsA ? CPoint{x1, y1} : CPoint{x2, y2};
    m_ptB = firstIsA ? CPoint{x2, y2} : CPoint{x1, y1};
  };
  // Walks a leg from A along (dx, dy), first backward then forward, and tries
  // the attempt from every cell the leg reaches; the mark keeps the leg.
  auto scan = [this](int dx, int dy, int (CBoard::*attempt)(int, int)) {
    for (int s = -1; s <= 1; s += 2) {
      for (int g = 0;;) {
        if ((this->*attempt)(m_ptA.x + dx * g, m_ptA.y + dy * g)) return 1;
        g += s;
        const int x = m_ptA.x + dx * g, y = m_ptA.y + dy * g;
        if (GetCell(x, y, 3) != 0) {
          ClearPath();
          break;
        }
        PushPath(x, y);
        MarkPath();
      }
    }
    return 0;
  };

  // Lines that leave A along its column: A is the left cell.
  order(x2 >= x1);
  TraceLine("PathOne");
  if (scan(0, 1, &CBoard::TryRowThenColumn)) return 1;

  // Lines that leave A along its row: A is the upper cell.
  order(y2 >= y1);
  ClearPath();
  TraceLine("PathTwo");
  return scan(1, 0, &CBoard::TryColumnThenRow);
}

void CBoard::BuildBlockMap(int x1, int y1, int x2, int y2) {
  // Only the higher of the two top layers blocks the line.
  const int t1 = TopLayer(x1, y1);
  const int t2 = TopLayer(x2, y2);
  // Each lower layer would overwrite the whole map, so only the last one counts.
  const int layer = t1 < 1 && t2 < 1 ? 0 : t1 < 2 && t2 < 2 ? 1 : 2;
  const unsigned char* src = m_pLayer[layer];
  unsigned char* block = m_pBlock;
  for (int i = 0; i < m_nCells; ++i) block[i] = src[i] != 0;
  SetCell(x1, y1, 3, 0);
  SetCell(x2, y2, 3, 0);
}

int CBoard::TryRowThenColumn(int sx, int sy) {
  const CPoint b = m_ptB;
  TraceLine("Step1");
  int x = sx;
  for (;;) {
    PushPath(x, sy);
    if (x == b.x) break;
    ++x;
    const unsigned cell = GetCell(x, sy, 3);
    TraceCell(x, sy);
    if (cell != 0) {
      RewindPath();
      TraceLine("Fail");
      return 0;
    }
  }
  if (sy == b.y) {
    RemoveEndpoints();
    return 1;
  }
  TraceLine("Step2");
  const int f = b.y > sy ? 1 : -1;
  for (int y = sy + f;; y += f) {
    PushPath(b.x, y);
    const unsigned cell = GetCell(b.x, y, 3);
    TraceCell(b.x, y);
    if (cell != 0) {
      RewindPath();
      TraceLine("Exit");
      return 0;
    }
    if (y == b.y) {
      RemoveEndpoints();
      return 1;
    }
  }
}

int CBoard::TryColumnThenRow(int sx, int sy) {
  const CPoint b = m_ptB;
  TraceLine("Step1");
  int y = sy;
  for (;;) {
    PushPath(sx, y);
    if (y == b.y) {
      if (sx == b.x) {
        RemoveEndpoints();
        return 1;
      }
      break;
    }
    ++y;
    const unsigned cell = GetCell(sx, y, 3);
    TraceCell(sx, y);
    if (cell != 0) {
      RewindPath();
      TraceLine("Fail");
      return 0;
    }
  }
  TraceLine("Step2");
  const int f = b.x > sx ? 1 : -1;
  for (int x = sx + f;; x += f) {
    PushPath(x, b.y);
    const unsigned cell = GetCell(x, b.y, 3);
    TraceCell(x, b.y);
    if (cell != 0) {
      RewindPath();
      TraceLine("Exit");
      return 0;
    }
    if (x == b.x) {
      RemoveEndpoints();
      return 1;
    }
  }
}

void CBoard::RemoveEndpoints() {
  RemoveTop(m_ptA.x, m_ptA.y);
  RemoveTop(m_ptB.x, m_ptB.y);
}
