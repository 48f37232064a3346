#include "rules/solver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "rules/seams.h"

// Two facts keep the search small. Taking a pair only ever frees cells, so a
// pair that can be joined stays joinable until one of its stones goes: only
// the choice of partners within a kind matters, never the order. And a kind
// whose stones are all on top and can all be taken now may be taken at once:
// whatever a clearing order did with them, it does as well on the freer board.

namespace {

constexpr int kCells = geo::kCols * geo::kRows;

bool IsStone(unsigned code) { return code != 0 && code != geo::kWallCode; }

// A position: the top layer of every cell, two bits each.
struct Key {
  std::array<std::uint64_t, 3> w{};
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = k.w[0] * 0x9E3779B97F4A7C15ull;
    h ^= (k.w[1] + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (k.w[2] + (h >> 29)) * 0x165667B19E3779F9ull;
    return std::size_t(h ^ (h >> 32));
  }
};

struct Top {
  int x, y, layer, kind;
};

}  // namespace

struct CSolver::Search {
  CBoard board;
  long bound = 0;
  long states = 0;
  bool aborted = false;
  int left = 0;  // stones on the board
  int remaining[256] = {};

  struct Taken {
    SolverMove move;
    int layerA, kindA, layerB, kindB;
  };
  std::vector<Taken> taken;  // the moves that led here, in order
  std::unordered_set<Key, KeyHash> seen;

  // Top stones by kind, rebuilt for each position.
  std::vector<Top> tops;
  std::vector<int> kindsOnTop;
  std::vector<Top> byKind[256];

  void Load(const unsigned char (&layers)[3][kCells]);
  bool Hopeless() const;
  SolveOutcome Run();

  // A match through the game's search; on success the stones are gone and
  // the move is on the stack.
  bool Take(int x1, int y1, int x2, int y2);
  void Untake();
  void UntakeTo(std::size_t mark) {
    while (taken.size() > mark) Untake();
  }
  bool Joinable(const Top& a, const Top& b) {
    if (!Take(a.x, a.y, b.x, b.y)) return false;
    Untake();
    return true;
  }

  void CollectTops();
  Key Position() const;
  bool ClearKind(std::vector<Top> stones);
  void TakeSafeKinds();
  bool Dfs();
};

void CSolver::Search::Load(const unsigned char (&layers)[3][kCells]) {
  std::memcpy(board.m_pLayer, layers, sizeof board.m_pLayer);
  board.ClearSelection();
  board.ClearPath();
  std::fill(std::begin(remaining), std::end(remaining), 0);
  left = 0;
  for (const auto& layer : layers)
    for (unsigned char c : layer)
      if (IsStone(c)) {
        ++remaining[c];
        ++left;
      }
  taken.clear();
  seen.clear();
  states = 0;
  aborted = false;
}

// Deals no order of moves can clear, seen without searching.
bool CSolver::Search::Hopeless() const {
  for (int k = 1; k < 255; ++k)
    if (remaining[k] % 2 != 0) return true;
  // A stone under a wall never comes to the top.
  for (int i = 0; i < kCells; ++i) {
    bool wallAbove = false;
    for (int layer = 2; layer >= 0; --layer) {
      const unsigned c = board.m_pLayer[layer][i];
      if (c == geo::kWallCode) wallAbove = true;
      if (IsStone(c) && wallAbove) return true;
    }
  }
  return false;
}

bool CSolver::Search::Take(int x1, int y1, int x2, int y2) {
  const int la = board.TopLayer(x1, y1), lb = board.TopLayer(x2, y2);
  const int ka = int(board.GetCell(x1, y1, la)), kb = int(board.GetCell(x2, y2, lb));
  if (!board.CanConnect(x1, y1, x2, y2)) return false;
  taken.push_back({{x1, y1, x2, y2}, la, ka, lb, kb});
  remaining[ka] -= 2;
  left -= 2;
  return true;
}

void CSolver::Search::Untake() {
  const Taken& t = taken.back();
  board.SetCell(t.move.x2, t.move.y2, t.layerB, t.kindB);
  board.SetCell(t.move.x1, t.move.y1, t.layerA, t.kindA);
  remaining[t.kindA] += 2;
  left += 2;
  taken.pop_back();
}

void CSolver::Search::CollectTops() {
  for (int k : kindsOnTop) byKind[k].clear();
  kindsOnTop.clear();
  tops.clear();
  for (int y = 0; y < geo::kRows; ++y)
    for (int x = 0; x < geo::kCols; ++x) {
      const int layer = board.TopLayer(x, y);
      if (layer < 0) continue;
      const int kind = int(board.GetCell(x, y, layer));
      if (!IsStone(unsigned(kind))) continue;
      const Top t{x, y, layer, kind};
      tops.push_back(t);
      if (byKind[kind].empty()) kindsOnTop.push_back(kind);
      byKind[kind].push_back(t);
    }
}

Key CSolver::Search::Position() const {
  Key key;
  for (int i = 0; i < kCells; ++i) {
    const unsigned top = board.m_pLayer[2][i] ? 3 : board.m_pLayer[1][i] ? 2 : board.m_pLayer[0][i] ? 1 : 0;
    key.w[i / 32] |= std::uint64_t(top) << (2 * (i % 32));
  }
  return key;
}

// Takes every stone of one kind, all of them on top, without waiting for
// anything else; on failure nothing is taken.
bool CSolver::Search::ClearKind(std::vector<Top> stones) {
  const std::size_t mark = taken.size();
  if (stones.size() == 4) {
    // Each of the three ways to pair four stones, each pair in either order.
    static constexpr int kPairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    for (const auto& p : kPairings) {
      const Top &a = stones[p[0]], &b = stones[p[1]], &c = stones[p[2]], &d = stones[p[3]];
      if (Take(a.x, a.y, b.x, b.y)) {
        if (Take(c.x, c.y, d.x, d.y)) return true;
        Untake();
      }
      if (Take(c.x, c.y, d.x, d.y)) {
        if (Take(a.x, a.y, b.x, b.y)) return true;
        Untake();
      }
    }
    return false;
  }
  // Any pair that joins; a greedy failure proves nothing, the search goes on.
  while (!stones.empty()) {
    bool found = false;
    for (std::size_t i = 0; i < stones.size() && !found; ++i)
      for (std::size_t j = i + 1; j < stones.size() && !found; ++j)
        if (Take(stones[i].x, stones[i].y, stones[j].x, stones[j].y)) {
          stones.erase(stones.begin() + long(j));
          stones.erase(stones.begin() + long(i));
          found = true;
        }
    if (!found) {
      UntakeTo(mark);
      return false;
    }
  }
  return true;
}

void CSolver::Search::TakeSafeKinds() {
  for (bool again = true; again && left > 0;) {
    again = false;
    CollectTops();
    for (int k : kindsOnTop) {
      if (int(byKind[k].size()) != remaining[k]) continue;
      if (ClearKind(byKind[k])) {
        again = true;  // the tops changed
        break;
      }
    }
  }
}

bool CSolver::Search::Dfs() {
  const std::size_t mark = taken.size();
  TakeSafeKinds();
  if (left == 0) return true;
  if (!seen.insert(Position()).second || ++states > bound) {
    if (states > bound) aborted = true;
    UntakeTo(mark);
    return false;
  }

  CollectTops();
  struct Candidate {
    SolverMove move;
    int score;
  };
  std::vector<Candidate> moves;
  for (int k : kindsOnTop) {
    const std::vector<Top>& group = byKind[k];
    for (std::size_t i = 0; i < group.size(); ++i)
      for (std::size_t j = i + 1; j < group.size(); ++j)
        if (Joinable(group[i], group[j])) {
          // Uncovering stones opens the most play.
          const int score = (group[i].layer > 0) + (group[j].layer > 0);
          moves.push_back({{group[i].x, group[i].y, group[j].x, group[j].y}, score});
        }
  }
  std::stable_sort(moves.begin(), moves.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  for (const Candidate& c : moves) {
    const SolverMove& m = c.move;
    if (!Take(m.x1, m.y1, m.x2, m.y2)) continue;  // joinable a moment ago; cannot happen
    if (Dfs()) return true;
    Untake();
    if (aborted) break;
  }
  UntakeTo(mark);
  return false;
}

SolveOutcome CSolver::Search::Run() {
  if (left == 0) return SolveOutcome::kCleared;
  if (Hopeless()) return SolveOutcome::kStuck;
  if (Dfs()) return SolveOutcome::kCleared;
  return aborted ? SolveOutcome::kUndecided : SolveOutcome::kStuck;
}

CSolver::CSolver() : m_search(std::make_unique<Search>()) {}

CSolver::~CSolver() = default;

SolveResult CSolver::Solve(const CBoard& board, long bound) { return Solve(board.m_pLayer, bound); }

SolveResult CSolver::Solve(const unsigned char (&layers)[3][kCells], long bound) {
  Search& s = *m_search;
  // The trace window shows the player's searches, not these.
  CTraceList* const trace = g_pDebugDlg;
  g_pDebugDlg = nullptr;
  s.Load(layers);
  s.bound = bound;
  SolveResult r;
  r.outcome = s.Run();
  g_pDebugDlg = trace;
  r.states = s.states;
  if (r.outcome == SolveOutcome::kCleared)
    for (const auto& t : s.taken) r.moves.push_back(t.move);
  return r;
}
