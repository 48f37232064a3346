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
  // the two legs to B from every cell it reaches; the mark keeps the leg.
  auto scan = [this](int dx, int dy) {
    for (int s = -1; s <= 1; s += 2) {
      for (int g = 0;;) {
        const int sx = m_ptA.x + dx * g, sy = m_ptA.y + dy * g;
        if (dy != 0 ? TryRowThenColumn(sx, sy) : TryColumnThenRow(sx, sy)) return 1;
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
  TraceFixedLine("PathOne");
  if (scan(0, 1)) return 1;

  // Lines that leave A along its row: A is the upper cell.
  order(y2 >= y1);
  ClearPath();
  TraceFixedLine("PathTwo");
  return scan(1, 0);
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

int CBoard::TryRowThenColumn(int sx, int sy) { return TryTwoLegs(sx, sy, true); }

int CBoard::TryColumnThenRow(int sx, int sy) { return TryTwoLegs(sx, sy, false); }

// The line from (sx, sy) to B in two legs: along the row to B's column, then
// down or up that column into B (rowFirst), or along the column to B's row,
// then along that row. u runs along the first leg, v along the second.
int CBoard::TryTwoLegs(int sx, int sy, bool rowFirst) {
  const auto at = [rowFirst](int u, int v) { return rowFirst ? CPoint{u, v} : CPoint{v, u}; };
  const int su = rowFirst ? sx : sy, sv = rowFirst ? sy : sx;
  const int bu = rowFirst ? m_ptB.x : m_ptB.y, bv = rowFirst ? m_ptB.y : m_ptB.x;
  // A free cell goes on the path; a blocked one takes the leg back off it.
  const auto blocked = [this](CPoint p, const char* why) {
    const unsigned cell = GetCell(p.x, p.y, 3);
    TraceCell(p.x, p.y);
    if (cell == 0) return false;
    RewindPath();
    TraceFixedLine(why);  // a literal of the callers
    return true;
  };
  TraceFixedLine("Step1");
  for (int u = su;; ++u) {
    const CPoint p = at(u, sv);
    PushPath(p.x, p.y);
    if (u == bu) break;
    if (blocked(at(u + 1, sv), "Fail")) return 0;
  }
  if (sv != bv) {
    TraceFixedLine("Step2");
    const int f = bv > sv ? 1 : -1;
    for (int v = sv + f;; v += f) {
      const CPoint p = at(bu, v);
      PushPath(p.x, p.y);
      if (blocked(p, "Exit")) return 0;
      if (v == bv) break;
    }
  }
  RemoveEndpoints();
  return 1;
}

void CBoard::RemoveEndpoints() {
  RemoveTop(m_ptA.x, m_ptA.y);
  RemoveTop(m_ptB.x, m_ptB.y);
}
