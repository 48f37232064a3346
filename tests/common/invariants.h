// Invariants of the board and the score table that must hold between any two
// steps of play; shared by the fuzzers and the soak players. Each check returns
// what broke, or nullptr.
#pragma once
#include <cstring>

#include "rules/board.h"
#include "scores/HighScoreTable.h"

namespace invariants {

// Stones on the three layers; walls do not count.
inline int StonesOnBoard(const CBoard& b) {
  int n = 0;
  for (int layer = 0; layer < 3; ++layer)
    for (int i = 0; i < CBoard::kCols * CBoard::kRows; ++i) {
      const unsigned char c = b.m_pLayer[layer][i];
      // The comparison adds 1 for a stone of whatever kind and 0 for an empty cell (0) or a wall
      // (255).
      n += c != 0 && c != 255;
    }
  return n;
}

inline const char* BrokenBoard(const CBoard& b) {
  if (b.m_ptSel.x != b.m_ptMark.x || b.m_ptSel.y != b.m_ptMark.y)
    return "the selection and its marker are on different cells";
  const bool none = b.m_ptSel.x == -1 && b.m_ptSel.y == -1;
  // Only -1 in both coordinates means no selection; a half-cleared cell such as (-1, 3) counts as
  // selected and is caught by the range check below.
  if (none != (b.m_nSelKind == -1)) return "a selection kind without a selected cell, or the reverse";
  if (!none && (b.m_ptSel.x < 0 || b.m_ptSel.x >= CBoard::kCols || b.m_ptSel.y < 0 ||
                b.m_ptSel.y >= CBoard::kRows))
    return "the selected cell is off the board";
  if (b.m_nPathLen < 0 || b.m_nPathLen > CBoard::kPathCap) return "the path record overran";
  if (b.m_nPathMark < -1 || b.m_nPathMark > CBoard::kPathCap) return "the path mark is out of range";
  if (b.m_nCells != CBoard::kCols * CBoard::kRows) return "the cell count changed";
  return nullptr;
}

inline const char* BrokenTable(const CHighScoreTable& t) {
  using Table = CHighScoreTable;
  int filled = 0;
  bool gap = false, listed = false;
  for (int i = 1; i <= Table::kSlots; ++i) {
    const HighScoreEntry* e = t.m_pEntry[i];
    if (!e) {
      gap = true;
      continue;
    }
    // Filled slots must run unbroken from slot 1, which also makes the slot before this one
    // non-null for the score comparison.
    if (gap) return "a filled slot after an empty one";
    if (!std::memchr(e->szName, '\0', sizeof e->szName)) return "a name overran its field";
    // Equal neighbouring scores pass.
    if (i > 1 && t.m_pEntry[i - 1]->nScore < e->nScore) return "the scores do not descend";
    // This compares pointers, so two separate entries with the same name and score are allowed.
    for (int j = 1; j < i; ++j)
      if (t.m_pEntry[j] == e) return "an entry stands in two slots";
    listed = listed || e == t.m_pCurrent;
    ++filled;
  }
  // The count stops at 14: three filled slots need 3, and more than 14 still need 14.
  if (t.m_nCount != (filled < 14 ? filled : 14)) return "the count does not describe slots 1 to 14";
  if (!t.m_pCurrent) return "there is no current entry";
  if (listed != (t.m_bCurrentListed == 1)) return "the current entry is listed other than the flag says";
  // The best score may exceed slot 1, and a slot 1 score of zero or less demands nothing of it.
  if (filled > 0 && t.m_nMax < t.m_pEntry[1]->nScore && t.m_pEntry[1]->nScore > 0)
    return "the best score is below slot 1";
  return nullptr;
}

}  // namespace invariants
