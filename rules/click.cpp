#include "rules/board.h"
#include "rules/seams.h"
#include "rules/sound.h"

namespace {

// Quick matches score: under 3 seconds 2 points, under 5 seconds 1.
int MatchPoints(std::time_t elapsed) {
  if (elapsed < 3) return 2;
  if (elapsed < 5) return 1;
  return 0;
}

}  // namespace

int CBoard::ClickCell(int px, int py) {
  const int a = px - geo::kBoardX;
  if (a < 0) return 0;
  const int x = a / geo::kCellW;
  if (x >= kCols) return 0;
  const int b = py - geo::kBoardY;
  if (b < 0) return 0;
  const int y = b / geo::kCellH;
  if (y >= kRows) return 0;

  if (m_bEditMode) {
    const int t = TopLayer(x, y);
    const int v = m_bWallKey ? geo::kWallCode : 1;
    if (m_bShiftDown) {  // Shift wins over S: erase the top
      if (t >= 0) SetCell(x, y, t, 0);
    } else if (t < 2) {  // add on top of what is there
      SetCell(x, y, t + 1, v);
    }
    return 1;
  }

  if (x == m_ptSel.x && y == m_ptSel.y) return 0;

  // The top decides; an empty cell or a wall on top is never taken.
  const int top = TopLayer(x, y);
  if (top < 0) return 0;
  const int kind = static_cast<int>(GetCell(x, y, top));
  if (kind == geo::kWallCode) return 0;

  auto select = [&] {
    m_nSelKind = kind;
    m_ptSel = CPoint{x, y};
    m_ptMark = CPoint{x, y};
  };

  if (kind != m_nSelKind) {
    PlayPickSound();
    select();
    return 1;
  }

  if (!CanConnect(m_ptSel.x, m_ptSel.y, x, y)) {
    PlayNoPathSound();
    select();
    return 1;
  }

  for (int i = 0; i < m_nPathLen; ++i) TraceFormattedLine(FormatPathLine, m_path[i].x, m_path[i].y);
  m_nIdle = 0;

  const std::time_t now = g_pfnTime(nullptr);
  const std::time_t elapsed = now - m_tLastMatch;
  m_tLastMatch = now;
  const int points = MatchPoints(elapsed);

  // Best trails the score by the latest match until the next one.
  if (m_nScore > m_nBest) m_nBest = m_nScore;

  ClearSelection();

  m_nToGo -= 2;
  m_nPairs += 1;
  TraceFormattedLine(FormatToGoLine, m_nToGo, 0);

  if (m_nToGo == 0)
    PlayClearSound();
  else
    PlayMatchSound(points);
  m_nScore = AddClamped(m_nScore, points);
  return 1;
}
