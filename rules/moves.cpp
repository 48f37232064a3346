#include "rules/moves.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rules/seams.h"

namespace {

constexpr int kCells = geo::kCols * geo::kRows;

bool IsStone(unsigned code) { return code != geo::kNoStone && code != geo::kWallCode && code != CBoard::kOffBoard; }

// The search writes the path record, the blocking map and the trace list;
// a look for a move must leave what the player sees as it was.
class CQuietSearch {
 public:
  explicit CQuietSearch(CBoard& b) : m_b(b), m_trace(g_pDebugDlg), m_len(b.m_nPathLen), m_mark(b.m_nPathMark) {
    g_pDebugDlg = nullptr;
    std::copy(b.m_path, b.m_path + CBoard::kPathCap, m_path);
  }
  ~CQuietSearch() {
    g_pDebugDlg = m_trace;
    std::copy(m_path, m_path + CBoard::kPathCap, m_b.m_path);
    m_b.m_nPathLen = m_len;
    m_b.m_nPathMark = m_mark;
  }

 private:
  CBoard& m_b;
  CTraceList* m_trace;
  int m_len, m_mark;
  CPoint m_path[CBoard::kPathCap];
};

struct TopStone {
  int x, y, layer;
  unsigned kind;
};

}  // namespace

bool FindJoinablePair(CBoard& board, CJoinablePair* out) {
  // The top stones in reading order, then kind by kind in that order (a
  // counting sort: this runs after every match).
  TopStone found[kCells];
  int count[256] = {};
  int n = 0;
  for (int y = 0; y < geo::kRows; ++y)
    for (int x = 0; x < geo::kCols; ++x) {
      const int i = x + geo::kCols * y;
      const int t = board.m_pLayer[2][i] ? 2 : board.m_pLayer[1][i] ? 1 : board.m_pLayer[0][i] ? 0 : -1;
      if (t < 0) continue;
      const unsigned k = board.m_pLayer[t][i];
      if (!IsStone(k)) continue;
      found[n++] = {x, y, t, k};
      ++count[k];
    }
  int start[256];
  for (int k = 0, at = 0; k < 256; at += count[k++]) start[k] = at;
  TopStone tops[kCells];
  for (int i = 0; i < n; ++i) tops[start[found[i].kind]++] = found[i];
  CQuietSearch quiet(board);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n && tops[j].kind == tops[i].kind; ++j) {
      const TopStone& a = tops[i];
      const TopStone& b = tops[j];
      if (!board.CanConnect(a.x, a.y, b.x, b.y)) continue;
      if (out) {
        *out = CJoinablePair{};
        out->x1 = a.x, out->y1 = a.y, out->x2 = b.x, out->y2 = b.y;
        out->pathLen = board.m_nPathLen;
        std::copy(board.m_path, board.m_path + board.m_nPathLen, out->path);
      }
      // The search took the two stones; they stay.
      board.SetCell(a.x, a.y, a.layer, int(a.kind));
      board.SetCell(b.x, b.y, b.layer, int(b.kind));
      return true;
    }
  return false;
}

bool ReshuffleStones(CBoard& board, int tries) {
  std::vector<unsigned char*> places;
  std::vector<unsigned char> kinds;
  for (auto& layer : board.m_pLayer)
    for (int i = 0; i < kCells; ++i)
      if (IsStone(layer[i])) {
        places.push_back(&layer[i]);
        kinds.push_back(layer[i]);
      }
  board.ClearSelection();
  board.ClearPath();
  bool found = false;
  for (int n = 0; n < tries && !found && kinds.size() >= 2; ++n) {
    // The deal's own generator, as every deal of the game draws from it.
    for (std::size_t i = kinds.size() - 1; i > 0; --i)
      std::swap(kinds[i], kinds[std::size_t(std::rand()) % (i + 1)]);
    for (std::size_t i = 0; i < places.size(); ++i) *places[i] = kinds[i];
    found = FindJoinablePair(board);
  }
  return found;
}

void CMatchUndo::Before(const CBoard& b) {
  std::memcpy(m_pending.layers, b.m_pLayer, sizeof m_pending.layers);
  m_pending.toGo = b.m_nToGo;
  m_pending.score = b.m_nScore;
  m_pending.best = b.m_nBest;
  m_pending.pairs = b.m_nPairs;
  m_pending.lastMatch = b.m_tLastMatch;
}

void CMatchUndo::After(const CBoard& b) {
  if (b.m_nPairs == m_pending.pairs) return;  // no match: the last one stays undoable
  m_saved = m_pending;
  std::memcpy(m_after, b.m_pLayer, sizeof m_after);
  m_bHave = true;
}

bool CMatchUndo::CanUndo(const CBoard& b) const {
  return m_bHave && std::memcmp(m_after, b.m_pLayer, sizeof m_after) == 0;
}

bool CMatchUndo::Undo(CBoard& b) {
  if (!CanUndo(b)) return false;
  m_bHave = false;
  std::memcpy(b.m_pLayer, m_saved.layers, sizeof m_saved.layers);
  b.m_nToGo = m_saved.toGo;
  b.m_nScore = m_saved.score;
  b.m_nBest = m_saved.best;
  b.m_nPairs = m_saved.pairs;
  // The next match counts its points from the match before the one taken back.
  b.m_tLastMatch = m_saved.lastMatch;
  b.ClearSelection();
  b.ClearPath();
  return true;
}
