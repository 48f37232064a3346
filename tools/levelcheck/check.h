// The level-set checker: what each numbered level of a folder holds, what
// would keep it from being cleared or surprise a player, and how many random
// deals of it can be cleared.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/level.h"
#include "rules/solver.h"

namespace levelcheck {

struct LayerFigures {
  int slots = 0;  // the deal's count: cells not 0, less the walls
  int walls = 0;
  int difficulty = 0;
  int pairs = 0, quads = 0;
  int otherCodes = 0;  // cells with a code other than 0, 1 and 2
};

struct DealFigures {
  int deals = 0;
  int cleared = 0;    // the level-complete step would come
  int stuck = 0;      // searched to the end without clearing (or never clearable)
  int undecided = 0;  // the bound ran out
  long states = 0;    // positions searched over all deals
  long moves = 0;     // pairs over the cleared deals
};

struct LevelReport {
  int number = 0;
  bool read = false;
  bool reachable = true;  // the game steps to it from level 1
  CLevel level;           // as read, before any deal
  LayerFigures layers[3];
  std::vector<std::string> warnings;
  DealFigures deals;
};

struct SetReport {
  std::string dir;
  std::vector<LevelReport> levels;
  std::vector<std::string> warnings;  // about the set as a whole
  bool Warns() const;
};

// The figures and warnings of the level r.level holds, into r.
void CheckLevel(const CBoard& board, LevelReport& r);

// Reads every numbered level of dir (N.lvl, N from 1) as the game reads it.
SetReport ReadLevelSet(const std::string& dir);
// One level file alone, numbered by its name; no figures of a set.
SetReport ReadLevelFile(const std::string& path);

class CDealer {
 public:
  // Builds its boards before any seed is set; jobs solvers share the deals.
  explicit CDealer(int jobs = 1);
  ~CDealer();
  // Deals the level `deals` times from the seed and solves each deal. The
  // figures do not depend on jobs. progress(d) is called as deal d is done,
  // d counting up from 1, one call at a time.
  DealFigures Measure(const LevelReport& level, int deals, unsigned seed, long bound,
                      const std::function<void(int)>& progress = {});
  // Every readable level of the set dealt and solved from one queue, with
  // the figures Measure gives each. progress(level, d) says d deals of that
  // level are done, the levels in their order, one call at a time.
  void MeasureAll(SetReport& set, int deals, unsigned seed, long bound,
                  const std::function<void(const LevelReport&, int)>& progress = {});

 private:
  CBoard m_board;
  std::vector<std::unique_ptr<CSolver>> m_solvers;
};

void Print(std::ostream& out, const SetReport& set, bool dealt);

}  // namespace levelcheck
