#include "tools/levelcheck/queue.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace levelcheck {

std::vector<Dealt> DealLevel(CBoard& board, const CLevel& level, int deals, unsigned seed) {
  std::vector<Dealt> dealt(std::size_t(std::max(deals, 0)));
  std::srand(seed);
  for (Dealt& d : dealt) {
    // The deal uses up its templates: each deal starts from the level as read.
    board.m_level = level;
    board.CopyLevelProps();
    d.toGo = board.Deal();
    std::memcpy(d.layers, board.m_pLayer, sizeof d.layers);
    for (const auto& layer : d.layers)
      for (unsigned char c : layer) d.stones += c != 0 && c != geo::kWallCode;
  }
  return dealt;
}

DealFigures Tally(const std::vector<Dealt>& deals) {
  DealFigures f;
  for (const Dealt& d : deals) {
    ++f.deals;
    f.states += d.result.states;
    // Only a deal that holds every stone it counts can bring the count to 0.
    if (d.result.outcome == SolveOutcome::kCleared && d.stones == d.toGo && d.toGo > 0) {
      ++f.cleared;
      f.moves += long(d.result.moves.size());
    } else if (d.result.outcome == SolveOutcome::kUndecided) {
      ++f.undecided;
    } else {
      ++f.stuck;
    }
  }
  return f;
}

namespace {

struct Job {
  std::size_t batch;
  Dealt* deal;
};

// Solves the jobs in their order, each solver on a thread of its own, as
// fast as they come: produce runs first on the calling thread and calls
// publish(n) once the first n jobs are filled in; then that thread solves too.
void RunQueue(const std::vector<std::unique_ptr<CSolver>>& solvers, std::vector<Job>& jobs, std::size_t batches,
              long bound, const std::function<void(std::size_t, int)>& done,
              const std::function<void(const std::function<void(std::size_t)>&)>& produce) {
  std::atomic<std::size_t> next{0};
  std::size_t ready = 0;
  std::mutex lock;
  std::condition_variable published;
  std::vector<int> finished(batches);
  // The first failure anywhere (out of memory for the deals or a solver's
  // moves): every thread stops, and the caller hears of it.
  std::exception_ptr failure;
  auto fail = [&] {
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
    }
    next = jobs.size();
    published.notify_all();
  };
  auto work = [&](CSolver& solver) {
    try {
      for (std::size_t i; (i = next++) < jobs.size();) {
        {
          std::unique_lock<std::mutex> hold(lock);
          published.wait(hold, [&] { return ready > i || failure; });
          if (failure) return;
        }
        jobs[i].deal->result = solver.Solve(jobs[i].deal->layers, bound);
        const std::lock_guard<std::mutex> hold(lock);
        const int n = ++finished[jobs[i].batch];
        if (done) done(jobs[i].batch, n);
      }
    } catch (...) {
      fail();
    }
  };
  auto publish = [&](std::size_t n) {
    {
      const std::lock_guard<std::mutex> hold(lock);
      ready = n;
    }
    published.notify_all();
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < solvers.size() && t < jobs.size(); ++t) threads.emplace_back(work, std::ref(*solvers[t]));
  try {
    if (produce)
      produce(publish);
    else
      publish(jobs.size());
  } catch (...) {
    fail();
  }
  work(*solvers.at(0));
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

// The fullest boards first: their deals take longest, and one of them
// started last would leave the other solvers idle at the end.
bool Fuller(int a, int b) { return a > b; }

}  // namespace

void SolveAll(const std::vector<std::unique_ptr<CSolver>>& solvers, std::vector<std::vector<Dealt>>& batches,
              long bound, const std::function<void(std::size_t, int)>& done) {
  std::vector<Job> jobs;
  for (std::size_t b = 0; b < batches.size(); ++b)
    for (Dealt& d : batches[b]) jobs.push_back({b, &d});
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return Fuller(a.deal->stones, b.deal->stones); });
  RunQueue(solvers, jobs, batches.size(), bound, done, {});
}

}  // namespace levelcheck

namespace levelcheck {

void PrintUndecidedShare(std::ostream& out, const SetReport& set, bool dealt) {
  long deals = 0, undecided = 0;
  for (const LevelReport& r : set.levels) {
    deals += r.deals.deals;
    undecided += r.deals.undecided;
  }
  if (!dealt || deals == 0) return;
  char share[32];
  std::snprintf(share, sizeof share, "%.2f%%", 100.0 * double(undecided) / double(deals));
  out << "undecided: " << undecided << " of " << deals << " deals (" << share << ")\n";
}

void CDealer::MeasureAll(SetReport& set, int deals, unsigned seed, long bound,
                         const std::function<void(const LevelReport&, int)>& progress) {
  std::vector<LevelReport*> levels;
  for (LevelReport& r : set.levels)
    if (r.read) levels.push_back(&r);
  // Every deal of a level holds the stones its split makes, so the levels
  // are dealt and queued fullest first, and the solvers start on the first
  // while the rest are dealt.
  auto stones = [](const LevelReport& r) {
    int n = 0;
    for (const LayerFigures& f : r.layers) n += 2 * f.pairs + 4 * f.quads;
    return n;
  };
  std::vector<std::size_t> order(levels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Fuller(stones(*levels[a]), stones(*levels[b])); });
  std::vector<std::vector<Dealt>> batches(levels.size());
  std::vector<Job> jobs(levels.size() * std::size_t(std::max(deals, 0)));
  auto produce = [&](const std::function<void(std::size_t)>& publish) {
    std::size_t filled = 0;
    for (std::size_t b : order) {
      batches[b] = DealLevel(m_board, levels[b]->level, deals, seed);
      for (Dealt& d : batches[b]) jobs[filled++] = {b, &d};
      publish(filled);
    }
  };
  // The progress shown is the first level not yet done: a level done ahead
  // of it is told once it is reached, so the levels come in order.
  std::vector<int> finished(levels.size());
  std::size_t first = 0;
  RunQueue(m_solvers, jobs, batches.size(), bound, [&](std::size_t b, int d) {
    finished[b] = d;
    if (!progress || b != first) return;
    if (d < deals) return progress(*levels[b], d);
    for (; first < levels.size() && finished[first] == deals; ++first) progress(*levels[first], deals);
    if (first < levels.size() && finished[first] > 0) progress(*levels[first], finished[first]);
  }, produce);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    LevelReport& r = *levels[i];
    r.deals = Tally(batches[i]);
    // Nothing in the layout said so, but no deal can be played to the end.
    if (r.warnings.empty() && r.deals.deals > 0 && r.deals.cleared == 0) {
      const DealFigures& d = r.deals;
      const std::string none = "no deal of " + std::to_string(d.deals) + " was cleared";
      r.warnings.push_back(d.undecided == 0 ? none + ": the level cannot be completed"
                                            : none + " (" + std::to_string(d.undecided) + " undecided)");
    }
  }
}

}  // namespace levelcheck
