/*
 * Turns level files into reports of figures and warnings, and prints them. ReadLevelSet finds the
 * numbered files of a folder, has ReadOne load each and CheckLevel judge its contents, then works
 * out how far a game starting at level 1 would get. ReadLevelFile does the same for one file
 * without the set-wide part. Trouble with a folder or file ends up as a warning in the report.
 * CDealer::Measure returns its deal figures separately, and Print shows those stored in the
 * reports.
 */
#include "tools/levelcheck/check.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>

#include "tools/levelcheck/queue.h"

#include "rules/geometry.h"
#include "rules/level_verdict.h"

namespace levelcheck {

namespace {

namespace fs = std::filesystem;

// Indexed by layer, lowest first; the wall check below depends on that order.
constexpr const char* kLayerNames[3] = {"Lo", "Mid", "Hi"};
constexpr const char* kDifficultyNames[4] = {"Easy", "Medium", "Hard", "Tough"};
constexpr int kCells = geo::kCols * geo::kRows;

// "N.lvl" as the game names level N: digits without a leading zero.
int LevelNumber(const fs::path& p) {
  // 0 means "not a level", which no accepted name can yield. "7.lvl" gives 7, "07.lvl" gives 0, so
  // two files cannot claim one number.
  if (p.extension() != ".lvl") return 0;
  const std::string stem = p.stem().string();
  // Nine digits at most, since 999999999 still fits an int and atoi cannot overflow.
  if (stem.empty() || stem.size() > 9 || stem[0] == '0' ||
      stem.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::atoi(stem.c_str());
}

std::string Cell(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d)", i % geo::kCols, i / geo::kCols);
  return text;
}

template <typename... Parts>
std::string Text(const Parts&... parts) {
  std::ostringstream s;
  (s << ... << parts);
  return s.str();
}

}  // namespace

// Expects r.level to be loaded and r.layers to be fresh, as walls and other codes are counted up
// from what is there. Warnings are appended in order: the time, each layer's cells, the split,
// then buried slots.
void CheckLevel(const CBoard& board, LevelReport& r) {
  const CLevel& lv = r.level;
  if (lv.m_nTime <= 0) r.warnings.push_back(Text("time ", lv.m_nTime, ": the clock ends the level at once"));
  int stones = 0;
  for (int k = 0; k < 3; ++k) {
    LayerFigures& f = r.layers[k];
    const unsigned char* t = lv.m_cells[k];
    int occupied = 0, firstOther = -1;
    for (int i = 0; i < kCells; ++i) {
      if (t[i] != geo::kGridEmpty) ++occupied;
      if (t[i] == geo::kGridWall) ++f.walls;
      // Codes above the wall are also non-empty, so they stay in the slot count: 40 occupied cells
      // with 4 walls make 36 slots, whatever the other codes are.
      if (t[i] > geo::kGridWall) {
        ++f.otherCodes;
        if (firstOther < 0) firstOther = i;
      }
    }
    f.slots = occupied - f.walls;
    f.difficulty = lv.m_nDifficulty[k];
    const std::string name = kLayerNames[k];
    if (f.difficulty < 0 || f.difficulty > 3)
      r.warnings.push_back(Text(name, ": difficulty ", f.difficulty, " is not 0 to 3; it deals as Easy"));
    if (f.otherCodes > 0)
      r.warnings.push_back(Text(name, ": ", f.otherCodes, " cell(s) with a code other than 0, 1, 2 (first ",
                                Cell(firstOther), ", code ", int(t[firstOther]),
                                "), counted as slots but never dealt"));
  }
  // The split as the deal makes it, from the deal's own count.
  for (int k = 0; k < 3; ++k) {
    LayerFigures& f = r.layers[k];
    board.SplitStones(f.difficulty, f.slots, f.pairs, f.quads);
    // A pair is two stones and a quad four, so 5 pairs and 3 quads make 22 stones.
    const int dealt = 2 * f.pairs + 4 * f.quads;
    // Out-of-range difficulties count as Easy along with 0, matching the warning above.
    const bool easy = f.difficulty < 1 || f.difficulty > 3;
    const std::string name = kLayerNames[k];
    if (f.slots % 2 != 0)
      r.warnings.push_back(Text(name, ": ", f.slots, " slots, an odd count: one stone is always missing"));
    if (easy && dealt != f.slots)
      r.warnings.push_back(Text(name, ": Easy splits ", f.slots, " slots into ", f.pairs, " pair(s) and ",
                                f.quads, " quad(s), ", dealt, " stones, so ",
                                dealt < f.slots ? "slots stay empty" : "a stone has no partner"));
    // The sheet holds 27 faces a layer before the wall picture's place.
    const int kinds = f.pairs + f.quads;
    // A quad uses up one kind just as a pair does: 20 pairs and 8 quads are 28 kinds, though 72
    // stones.
    if (kinds >= geo::kWallSlotKind)
      r.warnings.push_back(Text(name, ": ", kinds, " kinds dealt; kind ", geo::kWallSlotKind,
                                " and above show the wall picture or no face of their own"));
    stones += f.slots;
  }
  if (stones == 0) r.warnings.push_back("no stones: the level can never be completed");
  // A slot under a wall holds a stone that can never come to the top.
  for (int i = 0; i < kCells; ++i)
    for (int upper = 1; upper < 3; ++upper) {
      // The result is a bit mask with bit n for layer n. The loop starts at layer 1 because the
      // lowest layer has nothing beneath it.
      const unsigned buried = geo::BuriedUnder(upper, [&](int layer) { return unsigned(lv.m_cells[layer][i]); }, true);
      std::string under;
      for (int lower = 0; lower < upper; ++lower)
        if (buried & (1u << lower)) under += std::string(under.empty() ? "" : " and ") + kLayerNames[lower];
      // One warning per wall, naming the layers it covers: bits 0 and 1 give "Lo and Mid".
      if (!under.empty())
        r.warnings.push_back(Text("wall on ", kLayerNames[upper], " at ", Cell(i), " above a slot on ", under,
                                  ": that stone can never be taken"));
    }
}

// True if the set or one of its levels has a warning; main turns this into exit status 1.
bool SetReport::Warns() const {
  if (!warnings.empty()) return true;
  return std::any_of(levels.begin(), levels.end(), [](const LevelReport& l) { return !l.warnings.empty(); });
}

namespace {

// Reads level n of the set's folder (or the file path, when given) into r:
// a file that cannot be read or is no level file gets one warning, saying why.
void ReadOne(const CBoard& board, LevelReport& r, const std::string& path) {
  CLevelVerdict verdict;
  const bool level = CheckLevelFile(path.c_str(), verdict) != 0;
  // Load runs only if the file passed as a level, and r.read needs both to succeed. Figures are
  // therefore never taken from a half-read level.
  r.read = level && r.level.Load(path.c_str()) == 0;
  if (r.read)
    CheckLevel(board, r);
  else if (verdict.err != 0)
    r.warnings.push_back(Text("cannot be read: ", verdict.what));
  else
    r.warnings.push_back(Text("not a level file: ", verdict.what));
}

}  // namespace

SetReport ReadLevelSet(const std::string& dirIn) {
  SetReport set;
  // Ends in a slash so that file names can follow directly; an empty name stays empty and stands
  // for the current folder.
  set.dir = dirIn.empty() || dirIn.back() == '/' ? dirIn : dirIn + "/";
  // Sorted and without duplicates, whatever order the folder lists its files in; the walk from
  // level 1 below needs rising numbers.
  std::set<int> numbers;
  std::error_code ec;
  // The error_code forms report failure in ec instead of throwing, and an error in mid-listing
  // also ends the loop.
  for (fs::directory_iterator it(set.dir.empty() ? "." : set.dir, ec), end; !ec && it != end; it.increment(ec))
    if (const int n = LevelNumber(it->path())) numbers.insert(n);
  if (ec) {
    set.warnings.push_back("cannot read the folder: " + ec.message());
    return set;
  }
  if (!numbers.count(1)) set.warnings.push_back("no level 1: a game has nothing to start with");

  const CBoard board;
  for (int n : numbers) {
    LevelReport r;
    r.number = n;
    // Set before the name is built, since ReadOne opens that name as a path.
    r.level.SetDir(set.dir.c_str());
    char name[CLevel::kNameCap];
    r.level.NumberedName(n, name, sizeof name);
    ReadOne(board, r, name);
    set.levels.push_back(std::move(r));
  }

  // The game steps from 1 while files are there and can be played; it never
  // gets past a gap, a file it cannot read, or one that is no level.
  int reach = 0;
  // Points into set.levels, which must not grow from here on or the pointer would dangle.
  const LevelReport* stop = nullptr;
  for (const LevelReport& r : set.levels) {
    // With levels 1, 2 and 4 the walk breaks at 4 and reach stays 2. If 3 exists but cannot be
    // read, reach is also 2 and stop points to 3.
    if (r.number != reach + 1) break;
    if (!r.read) {
      stop = &r;
      break;
    }
    ++reach;
  }
  std::vector<int> unreached;
  for (LevelReport& r : set.levels) {
    r.reachable = r.number <= reach;
    // The stopping level is left out of the list because the warning names it as the cause; it is
    // still marked unreachable.
    if (r.number > reach && &r != stop) unreached.push_back(r.number);
  }
  // Without level 1 nothing is reachable, and the earlier warning has already said so.
  if (!unreached.empty() && numbers.count(1)) {
    std::string list;
    for (int n : unreached) list += (list.empty() ? "" : ", ") + std::to_string(n);
    if (stop)
      set.warnings.push_back(Text("level ", stop->number, " cannot be played: level(s) ", list, " are never reached"));
    else
      set.warnings.push_back(Text("gap after level ", reach, ": level(s) ", list, " are never reached"));
  }
  return set;
}

SetReport ReadLevelFile(const std::string& path) {
  SetReport set;
  const std::string::size_type slash = path.rfind('/');
  set.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  LevelReport r;
  // Takes the leading digits of the file name, so "Sets/12.lvl" is 12; a name that starts with a
  // letter gives 0.
  r.number = std::atoi(path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
  ReadOne(CBoard(), r, path);
  set.levels.push_back(std::move(r));
  return set;
}

CDealer::CDealer(int jobs) {
  // At least one solver, even when jobs is 0.
  for (int i = 0; i < std::max(jobs, 1); ++i) m_solvers.push_back(std::make_unique<CSolver>());
}

CDealer::~CDealer() = default;

DealFigures CDealer::Measure(const LevelReport& level, int deals, unsigned seed, long bound,
                             const std::function<void(int)>& progress) {
  std::vector<std::vector<Dealt>> batches;
  batches.push_back(DealLevel(m_board, level.level, deals, seed));
  // The solvers work on a list of batches; here it holds a single one, so the callback drops the
  // batch index.
  SolveAll(m_solvers, batches, bound, [&](std::size_t, int d) {
    // Calling an empty std::function would throw, and progress is empty by default.
    if (progress) progress(d);
  });
  // Has to wait until SolveAll has gone through the deals, as it sums up their results.
  return Tally(batches[0]);
}

// A level that could not be read gets its number and warnings but no time or layer lines.
void Print(std::ostream& out, const SetReport& set, bool dealt) {
  for (const std::string& w : set.warnings) out << "warning: " << w << "\n";
  for (const LevelReport& r : set.levels) {
    out << "level " << r.number;
    if (!r.reachable) out << " (never reached)";
    if (r.read) out << ": time " << r.level.m_nTime;
    out << "\n";
    if (r.read) {
      for (int k = 0; k < 3; ++k) {
        const LayerFigures& f = r.layers[k];
        const bool known = f.difficulty >= 0 && f.difficulty <= 3;
        out << "  " << kLayerNames[k] << ": " << f.slots << " slots, " << f.walls << " walls, "
            << (known ? kDifficultyNames[f.difficulty] : "Easy") << " (" << f.difficulty << "): "
            << f.pairs << " pairs, " << f.quads << " quads\n";
      }
    }
    // Guards the divisions below; a level that was never dealt still has 0 deals.
    if (dealt && r.deals.deals > 0) {
      const DealFigures& d = r.deals;
      char share[32];
      std::snprintf(share, sizeof share, "%.1f%%", 100.0 * d.cleared / d.deals);
      out << "  cleared " << d.cleared << " of " << d.deals << " deals (" << share << "), stuck " << d.stuck
          << ", undecided " << d.undecided;
      // The mean covers cleared deals only, so it is left out when there are none: 900 moves over
      // 150 cleared deals print as 6.0.
      if (d.cleared > 0) {
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.1f", double(d.moves) / d.cleared);
        out << ", " << mean << " moves";
      }
      char states[32];
      std::snprintf(states, sizeof states, "%.0f", double(d.states) / d.deals);
      out << ", " << states << " positions per deal\n";
    }
    for (const std::string& w : r.warnings) out << "  warning: " << w << "\n";
  }
  std::size_t warnings = set.warnings.size();
  const LevelReport* lowest = nullptr;
  for (const LevelReport& r : set.levels) {
    warnings += r.warnings.size();
    const DealFigures& d = r.deals;
    // Compares shares, not counts, and the strict < keeps the earliest level on a tie.
    if (dealt && d.deals > 0 &&
        (!lowest || double(d.cleared) / d.deals < double(lowest->deals.cleared) / lowest->deals.deals))
      lowest = &r;
  }
  PrintUndecidedShare(out, set, dealt);
  out << set.levels.size() << " levels, " << warnings << " warning(s)";
  if (lowest) {
    char share[32];
    std::snprintf(share, sizeof share, "%.1f%%", 100.0 * lowest->deals.cleared / lowest->deals.deals);
    out << ", fewest deals cleared: level " << lowest->number << " (" << share << ")";
  }
  out << "\n";
}

}  // namespace levelcheck
