// One queue over every deal of every level: a solver that is done takes the
// next deal wherever it is, so no level waits for another's slowest deal.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

#include "rules/board.h"
#include "rules/solver.h"
#include "tools/levelcheck/check.h"

namespace levelcheck {

struct Dealt {
  unsigned char layers[3][geo::kCols * geo::kRows];
  int toGo = 0, stones = 0;
  SolveResult result;
};

// The level dealt `deals` times from the seed, in turn, on the calling
// thread: the generator is the game's one.
std::vector<Dealt> DealLevel(CBoard& board, const CLevel& level, int deals, unsigned seed);

// The figures of a level's solved deals.
DealFigures Tally(const std::vector<Dealt>& deals);

// Solves every deal of every batch, each solver on a thread of its own (the
// first on the calling thread). done(batch, n) is called as the n-th deal of
// a batch is done, one call at a time; the results do not depend on how many
// solvers there are.
void SolveAll(const std::vector<std::unique_ptr<CSolver>>& solvers, std::vector<std::vector<Dealt>>& batches,
              long bound, const std::function<void(std::size_t, int)>& done);

// The line with the share of the set's deals the bound left undecided:
// they count neither way, so it says how far the cleared shares are lower
// bounds. Nothing when nothing was dealt.
void PrintUndecidedShare(std::ostream& out, const SetReport& set, bool dealt);

}  // namespace levelcheck
