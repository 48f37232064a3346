#include "rules/solver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "rules/seams.h"

// Taking a pair only ever frees cells, so a pair that can be joined stays
// joinable until one of its stones goes. Four things follow that keep the
// search small, all exact:
// - Only the choice of partners matters, never the order: a clearing that
//   pairs two stones joinable now also clears when they are taken first. So
//   once the search has tried a pair first and failed, no other branch from
//   that position pairs those two stones again.
// - A kind whose stones are all on top and can all be taken now is taken at
//   once: whatever a clearing did with them, it does as well on the freer board.
// - Two stones that cannot be joined with only the walls left never join,
//   nor do two stones of one cell.
// - A position is dead when some stone could not be taken even if a stone
//   once taken could still serve as a partner again: most stuck deals end in
//   such a knot, which the plain search only proves by trying every partner.

namespace {

constexpr int kCells = geo::kCols * geo::kRows;

bool IsStone(unsigned code) { return code != geo::kNoStone && code != geo::kWallCode; }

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

// Whether two cells join depends only on where they are and on which cells of
// the one layer their line runs on are taken, and of those only the cells a
// line between them could pass; the search asks the same question again and
// again.
struct JoinKey {
  std::uint64_t low, high;
  bool operator==(const JoinKey&) const = default;
};

// A fixed table that forgets on collision: a forgotten answer is asked again.
// The answers hold for any board, so the table lives as long as the solver.
class CJoinCache {
 public:
  static constexpr int kBits = 14;
  // 1 joined, 0 not, -1 unknown.
  int Find(const JoinKey& k) const {
    const Entry& e = m_entries[Slot(k)];
    return e.known && e.key == k ? e.joined : -1;
  }
  void Store(const JoinKey& k, bool joined) { m_entries[Slot(k)] = {k, true, joined}; }

 private:
  struct Entry {
    JoinKey key{};
    bool known = false, joined = false;
  };
  static std::size_t Slot(const JoinKey& k) {
    const std::uint64_t h = (k.low ^ (k.high * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    return std::size_t(h >> (64 - kBits));
  }
  std::vector<Entry> m_entries = std::vector<Entry>(std::size_t(1) << kBits);
};

}  // namespace

struct CSolver::Search {
  static constexpr int kStones = kCells * 3;  // a stone is known by cell * 3 + layer

  CBoard board;
  static constexpr long kFirstTry = 64;
  long bound = 0;
  long states = 0;
  std::uint64_t shuffle = 0;  // 0: the moves in their plain order
  bool aborted = false;
  int left = 0;  // stones on the board
  int remaining[256] = {};
  std::vector<int> kinds;           // the kinds dealt
  std::vector<int> stonesOf[256];   // every stone dealt of a kind

  struct Taken {
    SolverMove move;
    int layerA, kindA, layerB, kindB;
  };
  std::vector<Taken> taken;  // the moves that led here, in order

  // Pairs never to be joined below this point of the search, counted so that
  // leaving a branch can lift them again.
  std::vector<unsigned char> forbidden = std::vector<unsigned char>(kStones * kStones);
  std::vector<int> forbiddenStack;
  // Positions searched without a clearing, with the pairs that were forbidden
  // then: a position comes back hopeless only under at least those. Each
  // entry is a proof, so the table outlives the tries of one deal.
  std::unordered_map<Key, std::vector<std::vector<int>>, KeyHash> seen;

  // Cells occupied on each layer, one bit each, for the join cache.
  std::uint64_t occupied0[3] = {}, occupied1[3] = {};
  CJoinCache joins;

  // Top stones by kind, rebuilt for each position.
  std::vector<int> kindsOnTop;
  std::vector<Top> byKind[256];

  void Load(const unsigned char (&layers)[3][kCells]);
  bool Hopeless() const;
  void ForbidNeverJoined();
  SolveOutcome Run();

  static int Id(const Top& t) { return (t.x + geo::kCols * t.y) * 3 + t.layer; }
  static int PairId(int a, int b) { return a < b ? a * kStones + b : b * kStones + a; }
  bool Present(int id) const { return board.m_pLayer[id % 3][id / 3] != 0; }
  bool Forbidden(const Top& a, const Top& b) const { return forbidden[PairId(Id(a), Id(b))] != 0; }
  void Forbid(int pair) {
    ++forbidden[pair];
    forbiddenStack.push_back(pair);
  }
  void LiftTo(std::size_t mark) {
    for (; forbiddenStack.size() > mark; forbiddenStack.pop_back()) --forbidden[forbiddenStack.back()];
  }

  // A match through the game's search; on success the stones are gone and
  // the move is on the stack.
  bool Take(int x1, int y1, int x2, int y2);
  void Untake();
  void UntakeTo(std::size_t mark) {
    while (taken.size() > mark) Untake();
  }
  bool Joinable(const Top& a, const Top& b);
  bool TakePair(const Top& a, const Top& b) {
    return !Forbidden(a, b) && Joinable(a, b) && Take(a.x, a.y, b.x, b.y);
  }
  void Flip(int i, int layer) {
    if (i < 64)
      occupied0[layer] ^= std::uint64_t(1) << i;
    else
      occupied1[layer] ^= std::uint64_t(1) << (i - 64);
  }

  void CollectTops();
  Key Position() const;
  bool ClearKind(std::vector<Top>& stones);
  void TakeSafeKinds();
  bool PartnerLess() const;
  CBoard freer;  // the board with every stone Deadlocked found could go taken off
  bool Deadlocked();
  std::vector<std::vector<int>>* SeenHopeless(const Key& key);
  bool Dfs();
};

void CSolver::Search::Load(const unsigned char (&layers)[3][kCells]) {
  std::memcpy(board.m_pLayer, layers, sizeof board.m_pLayer);
  board.ClearSelection();
  board.ClearPath();
  for (int k : kinds) stonesOf[k].clear();
  kinds.clear();
  std::fill(std::begin(remaining), std::end(remaining), 0);
  left = 0;
  for (int layer = 0; layer < 3; ++layer) {
    occupied0[layer] = occupied1[layer] = 0;
    for (int i = 0; i < kCells; ++i) {
      const unsigned char c = layers[layer][i];
      if (c != 0) Flip(i, layer);
      if (!IsStone(c)) continue;
      if (remaining[c]++ == 0) kinds.push_back(c);
      stonesOf[c].push_back(i * 3 + layer);
      ++left;
    }
  }
  taken.clear();
  LiftTo(0);
  seen.clear();
  states = 0;
  aborted = false;
}

// Deals no order of moves can clear, seen without searching.
bool CSolver::Search::Hopeless() const {
  for (int k : kinds)
    if (remaining[k] % 2 != 0) return true;
  // A stone under a wall never comes to the top.
  for (int i = 0; i < kCells; ++i)
    for (int upper = 1; upper < geo::kLayers; ++upper)
      if (geo::BuriedUnder(upper, [&](int layer) { return unsigned(board.m_pLayer[layer][i]); }, false)) return true;
  return false;
}

void CSolver::Search::ForbidNeverJoined() {
  unsigned char full[3][kCells];
  std::memcpy(full, board.m_pLayer, sizeof full);
  // The freest board either stone will ever see: the walls and the two.
  for (auto& layer : board.m_pLayer)
    for (unsigned char& c : layer)
      if (c != geo::kWallCode) c = 0;
  for (int k : kinds) {
    const std::vector<int>& group = stonesOf[k];
    for (std::size_t i = 0; i < group.size(); ++i)
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        const int a = group[i], b = group[j];
        // Two stones of one cell are never on top together.
        if (a / 3 == b / 3) {
          Forbid(PairId(a, b));
          continue;
        }
        const int ax = a / 3 % geo::kCols, ay = a / 3 / geo::kCols, bx = b / 3 % geo::kCols,
                  by = b / 3 / geo::kCols;
        board.SetCell(ax, ay, a % 3, k);
        board.SetCell(bx, by, b % 3, k);
        if (!board.CanConnect(ax, ay, bx, by)) {
          Forbid(PairId(a, b));
          board.SetCell(ax, ay, a % 3, 0);
          board.SetCell(bx, by, b % 3, 0);
        }
      }
  }
  std::memcpy(board.m_pLayer, full, sizeof full);
  board.ClearPath();
}

bool CSolver::Search::Take(int x1, int y1, int x2, int y2) {
  const int la = board.TopLayer(x1, y1), lb = board.TopLayer(x2, y2);
  const int ka = int(board.GetCell(x1, y1, la)), kb = int(board.GetCell(x2, y2, lb));
  if (!board.CanConnect(x1, y1, x2, y2)) return false;
  taken.push_back({{x1, y1, x2, y2}, la, ka, lb, kb});
  Flip(x1 + geo::kCols * y1, la);
  Flip(x2 + geo::kCols * y2, lb);
  remaining[ka] -= 2;
  left -= 2;
  return true;
}

void CSolver::Search::Untake() {
  const Taken& t = taken.back();
  board.SetCell(t.move.x2, t.move.y2, t.layerB, t.kindB);
  board.SetCell(t.move.x1, t.move.y1, t.layerA, t.kindA);
  Flip(t.move.x2 + geo::kCols * t.move.y2, t.layerB);
  Flip(t.move.x1 + geo::kCols * t.move.y1, t.layerA);
  remaining[t.kindA] += 2;
  left += 2;
  taken.pop_back();
}

namespace {

// The join cache's key: the two cells, the layer the line runs on, and of
// that layer only the cells a line between the two could pass (the columns
// from one to the other all the way up and down, the rows from one to the
// other all the way across), the two cells themselves left out.
JoinKey KeyOf(std::uint64_t occ0, std::uint64_t occ1, int ax, int ay, int bx, int by, int line) {
  const int x0 = std::min(ax, bx), x1 = std::max(ax, bx);
  const int y0 = std::min(ay, by), y1 = std::max(ay, by);
  const std::uint64_t span = ((std::uint64_t(1) << (x1 - x0 + 1)) - 1) << x0;
  std::uint64_t low = span | span << 16 | span << 32 | span << 48, high = span | span << 16;
  for (int y = y0; y <= y1; ++y) (y < 4 ? low : high) |= std::uint64_t(0xFFFF) << (16 * (y % 4));
  const int ia = ax + geo::kCols * ay, ib = bx + geo::kCols * by;
  for (int i : {ia, ib}) (i < 64 ? low : high) &= ~(std::uint64_t(1) << (i % 64));
  return JoinKey{occ0 & low, (occ1 & high) | std::uint64_t(ia) << 32 | std::uint64_t(ib) << 40 |
                                 std::uint64_t(line) << 48};
}

}  // namespace

bool CSolver::Search::Joinable(const Top& a, const Top& b) {
  const int line = std::max(a.layer, b.layer);
  const JoinKey key = KeyOf(occupied0[line], occupied1[line], a.x, a.y, b.x, b.y, line);
  if (const int known = joins.Find(key); known >= 0) return known != 0;
  const bool joined = Take(a.x, a.y, b.x, b.y);
  if (joined) Untake();
  joins.Store(key, joined);
  return joined;
}

void CSolver::Search::CollectTops() {
  for (int k : kindsOnTop) byKind[k].clear();
  kindsOnTop.clear();
  for (int y = 0; y < geo::kRows; ++y)
    for (int x = 0; x < geo::kCols; ++x) {
      const int layer = board.TopLayer(x, y);
      if (layer < 0) continue;
      const int kind = int(board.GetCell(x, y, layer));
      if (!IsStone(unsigned(kind))) continue;
      if (byKind[kind].empty()) kindsOnTop.push_back(kind);
      byKind[kind].push_back(Top{x, y, layer, kind});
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
bool CSolver::Search::ClearKind(std::vector<Top>& stones) {
  if (stones.size() == 4) {
    // Each of the three ways to pair four stones, each pair in either order.
    static constexpr int kPairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    for (const auto& p : kPairings) {
      const Top &a = stones[p[0]], &b = stones[p[1]], &c = stones[p[2]], &d = stones[p[3]];
      if (TakePair(a, b)) {
        if (TakePair(c, d)) return true;
        Untake();
      }
      if (TakePair(c, d)) {
        if (TakePair(a, b)) return true;
        Untake();
      }
    }
    return false;
  }
  // Any pair that joins; a greedy failure proves nothing, the search goes on.
  const std::size_t mark = taken.size();
  std::vector<Top> rest = stones;
  while (!rest.empty()) {
    bool found = false;
    for (std::size_t i = 0; i < rest.size() && !found; ++i)
      for (std::size_t j = i + 1; j < rest.size() && !found; ++j)
        if (TakePair(rest[i], rest[j])) {
          rest.erase(rest.begin() + long(j));
          rest.erase(rest.begin() + long(i));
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
      std::vector<Top>& group = byKind[k];
      if (int(group.size()) != remaining[k]) continue;
      // Most such kinds have no pair that joins yet: ask that first, cheaply.
      bool any = false;
      for (std::size_t i = 0; i < group.size() && !any; ++i)
        for (std::size_t j = i + 1; j < group.size() && !any; ++j)
          any = !Forbidden(group[i], group[j]) && Joinable(group[i], group[j]);
      // The tops of other kinds change as this one goes; they wait a round.
      if (any && ClearKind(group)) again = true;
    }
  }
}

// A stone all of whose partners are gone or forbidden can never be taken.
bool CSolver::Search::PartnerLess() const {
  for (int k : kinds) {
    if (remaining[k] == 0) continue;
    const std::vector<int>& group = stonesOf[k];
    for (int a : group) {
      if (!Present(a)) continue;
      bool partner = false;
      for (int b : group)
        if (b != a && Present(b) && !forbidden[PairId(a, b)]) {
          partner = true;
          break;
        }
      if (!partner) return true;
    }
  }
  return false;
}

// Grows the set of stones that might ever be taken, from the top of each cell
// down: a stone joins it when its partner, also free of anything above not in
// the set, joins it on the board with the whole set taken off. Any clearing
// takes its pairs in an order where each pair is found so, the board it met
// being fuller than this one, so a stone never reached means no clearing. A
// taken stone may partner again here: that keeps it a proof, not a search.
bool CSolver::Search::Deadlocked() {
  std::memcpy(freer.m_pLayer, board.m_pLayer, sizeof freer.m_pLayer);
  std::uint64_t occ0[3], occ1[3];
  std::memcpy(occ0, occupied0, sizeof occ0);
  std::memcpy(occ1, occupied1, sizeof occ1);
  int freed[kCells];   // how many of a cell's stones, from the top, are in the set
  int depth[kStones];  // a present stone's place in its cell, 0 on top
  bool in[kStones] = {};
  for (int i = 0; i < kCells; ++i) {
    freed[i] = 0;
    int d = 0;
    for (int l = geo::kLayers - 1; l >= 0; --l)
      if (board.m_pLayer[l][i] != 0) depth[i * 3 + l] = d++;
  }
  auto add = [&](int id) {
    const int i = id / 3, l = id % 3;
    in[id] = true;
    ++freed[i];
    freer.m_pLayer[l][i] = 0;
    (i < 64 ? occ0[l] : occ1[l]) &= ~(std::uint64_t(1) << (i % 64));
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (int k : kinds) {
      if (remaining[k] == 0) continue;
      for (int a : stonesOf[k]) {
        if (!Present(a) || in[a] || freed[a / 3] != depth[a]) continue;
        const int ax = a / 3 % geo::kCols, ay = a / 3 / geo::kCols;
        for (int b : stonesOf[k]) {
          if (b == a || !Present(b) || freed[b / 3] < depth[b] || forbidden[PairId(a, b)]) continue;
          const int bx = b / 3 % geo::kCols, by = b / 3 / geo::kCols, line = std::max(a % 3, b % 3);
          const JoinKey key = KeyOf(occ0[line], occ1[line], ax, ay, bx, by, line);
          int joined = joins.Find(key);
          if (joined < 0) {
            // b may be in the set already: back on top for the game's search.
            unsigned char& cellA = freer.m_pLayer[a % 3][a / 3];
            unsigned char& cellB = freer.m_pLayer[b % 3][b / 3];
            cellB = static_cast<unsigned char>(k);
            joined = freer.CanConnect(ax, ay, bx, by);
            cellA = static_cast<unsigned char>(k);
            cellB = in[b] ? 0 : static_cast<unsigned char>(k);
            joins.Store(key, joined != 0);
          }
          if (!joined) continue;
          add(a);
          if (!in[b]) add(b);
          grew = true;
          break;
        }
      }
    }
  }
  for (int k : kinds)
    for (int a : stonesOf[k])
      if (Present(a) && !in[a]) return true;
  return false;
}

// Returns the position's entry, now holding the pairs forbidden here, or
// nullptr when it was searched before under no more than those.
std::vector<std::vector<int>>* CSolver::Search::SeenHopeless(const Key& key) {
  std::vector<int> live;
  for (int pair : forbiddenStack)
    if (Present(pair / kStones) && Present(pair % kStones)) live.push_back(pair);
  std::sort(live.begin(), live.end());
  live.erase(std::unique(live.begin(), live.end()), live.end());
  std::vector<std::vector<int>>& before = seen[key];
  for (const std::vector<int>& f : before)
    if (std::includes(live.begin(), live.end(), f.begin(), f.end())) return nullptr;
  before.push_back(std::move(live));
  return &before;
}

bool CSolver::Search::Dfs() {
  const std::size_t mark = taken.size(), forbiddenMark = forbiddenStack.size();
  auto fail = [&] {
    LiftTo(forbiddenMark);
    UntakeTo(mark);
    return false;
  };
  TakeSafeKinds();
  if (left == 0) return true;
  if (PartnerLess() || Deadlocked()) return fail();
  // A position left when the bound ran out was not searched to the end: it
  // leaves the table, which the later tries keep.
  std::vector<std::vector<int>>* const entry = SeenHopeless(Position());
  if (!entry) return fail();
  if (++states > bound) {
    aborted = true;
    entry->pop_back();
    return fail();
  }

  // The tops are those of the last round of safe kinds, which took nothing.
  struct Candidate {
    SolverMove move;
    int pair, score;
  };
  std::vector<Candidate> moves;
  auto uncovers = [this](const Top& t) {
    const int i = t.x + geo::kCols * t.y;
    for (int l = t.layer - 1; l >= 0; --l)
      if (board.m_pLayer[l][i] != 0) return IsStone(board.m_pLayer[l][i]) ? 1 : 0;
    return 0;
  };
  for (int k : kindsOnTop) {
    const std::vector<Top>& group = byKind[k];
    for (std::size_t i = 0; i < group.size(); ++i)
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        const Top &a = group[i], &b = group[j];
        if (Forbidden(a, b) || !Joinable(a, b)) continue;
        // Uncovering stones opens the most play.
        moves.push_back({{a.x, a.y, b.x, b.y}, PairId(Id(a), Id(b)), uncovers(a) + uncovers(b)});
      }
  }
  // Later tries break ties their own way, so one bad early choice does not
  // sink every try.
  if (shuffle != 0)
    for (std::size_t i = moves.size(); i > 1; --i) {
      shuffle ^= shuffle << 13;
      shuffle ^= shuffle >> 7;
      shuffle ^= shuffle << 17;
      std::swap(moves[i - 1], moves[shuffle % i]);
    }
  std::stable_sort(moves.begin(), moves.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  for (const Candidate& c : moves) {
    const SolverMove& m = c.move;
    if (!Take(m.x1, m.y1, m.x2, m.y2)) continue;  // joinable a moment ago; cannot happen
    if (Dfs()) return true;
    Untake();
    if (aborted) {
      entry->pop_back();
      break;
    }
    // Every clearing from here that pairs these two has been tried.
    Forbid(c.pair);
  }
  return fail();
}

SolveOutcome CSolver::Search::Run() {
  if (left == 0) return SolveOutcome::kCleared;
  if (Hopeless()) return SolveOutcome::kStuck;
  ForbidNeverJoined();
  // Tries of doubling size: a deal that clears usually clears on a short
  // one; any try that ends without running out has searched everything.
  const long budget = bound;
  long used = 0;
  for (int attempt = 0;; ++attempt) {
    const long cap = std::min(kFirstTry << std::min(attempt, 40), budget - used);
    bound = cap;
    states = 0;
    aborted = false;
    shuffle = attempt == 0 ? 0 : 0x9E3779B97F4A7C15ull * std::uint64_t(attempt);
    const bool cleared = Dfs();
    used += std::min(states, cap);
    if (cleared || !aborted || used >= budget) {
      states = used;
      bound = budget;
      return cleared ? SolveOutcome::kCleared : aborted ? SolveOutcome::kUndecided : SolveOutcome::kStuck;
    }
  }
}
CSolver::CSolver() : m_search(std::make_unique<Search>()) {}

CSolver::~CSolver() = default;

SolveResult CSolver::Solve(const CBoard& board, long bound) { return Solve(board.m_pLayer, bound); }

SolveResult CSolver::Solve(const unsigned char (&layers)[3][kCells], long bound) {
  Search& s = *m_search;
  // The trace window shows the player's searches, not these. Without one
  // nothing is written, so solvers on other threads do not meet here.
  CTraceList* const trace = g_pDebugDlg;
  if (trace) g_pDebugDlg = nullptr;
  s.Load(layers);
  s.bound = bound;
  SolveResult r;
  r.outcome = s.Run();
  if (trace) g_pDebugDlg = trace;
  r.states = s.states;
  if (r.outcome == SolveOutcome::kCleared)
    for (const auto& t : s.taken) r.moves.push_back(t.move);
  return r;
}
