// An exact player for a dealt board: it tries the moves a player could make,
// each through the game's own connection search, and says whether the stones
// can all be taken, and how.
#pragma once
#include <memory>
#include <vector>

#include "rules/board.h"

enum class SolveOutcome {
  kCleared,    // every stone taken; the moves say how
  kStuck,      // no order of moves takes every stone: searched to the end
  kUndecided,  // the bound on positions ran out first
};

// One match as a player makes it: a press on (x1, y1), then one on (x2, y2).
struct SolverMove {
  int x1, y1, x2, y2;
};

struct SolveResult {
  SolveOutcome outcome = SolveOutcome::kUndecided;
  std::vector<SolverMove> moves;  // the whole clearing sequence when cleared, else empty
  long states = 0;                // positions searched
};

class CSolver {
 public:
  // Of 54,000 deals of the shipped levels, ten times this bound decides two
  // more than this one; most take under a hundred positions.
  static constexpr long kDefaultBound = 2000;

  // The search plays on a board of its own; building it seeds the C library's
  // generator as every board does, so seed a deal only after this.
  CSolver();
  ~CSolver();
  CSolver(const CSolver&) = delete;
  CSolver& operator=(const CSolver&) = delete;

  // Searches the stones and walls on the three layers of board, which is left
  // as it is. bound caps the positions searched. Solvers may run on several
  // threads at once while no trace list is installed.
  SolveResult Solve(const CBoard& board, long bound = kDefaultBound);
  SolveResult Solve(const unsigned char (&layers)[3][geo::kCols * geo::kRows],
                    long bound = kDefaultBound);

 private:
  struct Search;
  std::unique_ptr<Search> m_search;
};
