#include <cstdlib>

#include "rules/board.h"
#include "rules/seams.h"

int CBoard::CanConnect(int x1, int y1, int x2, int y2) {
  TraceReset();
  m_nPathLen = 0;
  ForgetMark();

  // Side by side: they touch, whatever their layers.
  if ((std::abs(x1 - x2) == 1 && y1 == y2) || (x1 == x2 && std::abs(y1 - y2) == 1)) {
    PushPath(x1, y1);
    PushPath(x2, y2);
    RemoveTop(x1, y1);
    RemoveTop(x2, y2);
    return 1;
  }

  BuildBlockMap(x1, y1, x2, y2);

  // Lines that leave A along its column: A is the left cell.
  if (x2 >= x1) {
    m_ptA = {x1, y1};
    m_ptB = {x2, y2};
  } else {
    m_ptA = {x2, y2};
    m_ptB = {x1, y1};
  }
  TraceLine("PathOne");
  for (int s = -1; s <= 1; s += 2) {
    for (int g = 0;;) {
      if (TryRowThenColumn(m_ptA.x, m_ptA.y + g)) return 1;
      g += s;
      if (GetCell(m_ptA.x, m_ptA.y + g, 3) != 0) {
        m_nPathLen = 0;
        ForgetMark();
        break;
      }
      PushPath(m_ptA.x, m_ptA.y + g);
      MarkPath();
    }
  }

  // Lines that leave A along its row: A is the upper cell.
  if (y2 >= y1) {
    m_ptA = {x1, y1};
    m_ptB = {x2, y2};
  } else {
    m_ptA = {x2, y2};
    m_ptB = {x1, y1};
  }
  m_nPathLen = 0;
  ForgetMark();
  TraceLine("PathTwo");
  for (int s = -1; s <= 1; s += 2) {
    for (int g = 0;;) {
      if (TryColumnThenRow(m_ptA.x + g, m_ptA.y)) return 1;
      g += s;
      if (GetCell(m_ptA.x + g, m_ptA.y, 3) != 0) {
        m_nPathLen = 0;
        ForgetMark();
        break;
      }
      PushPath(m_ptA.x + g, m_ptA.y);
      MarkPath();
    }
  }
  return 0;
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
