// Checks a level folder for a level designer: prints what every level holds,
// warns of what keeps a level from being cleared, and measures how many
// random deals can be cleared. Exits 1 when anything warns.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/levelcheck/check.h"

namespace {

// A few cores: the machine is often shared.
int DefaultJobs() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

int Usage() {
  std::fprintf(stderr,
               "usage: tessik_levelcheck FOLDER [--deals N] [--seed S] [--bound B]\n"
               "  --deals N  random deals solved per level (default 200, 0: none)\n"
               "  --seed S   seed of the first deal of every level (default 1)\n"
               "  --bound B  positions the solver may search per deal (default %ld)\n"
               "  --jobs J   deals solved at once (default %d)\n",
               CSolver::kDefaultBound, DefaultJobs());
  return 2;
}

bool Number(const char* text, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  long deals = 200, seed = 1, bound = CSolver::kDefaultBound, jobs = DefaultJobs();
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    long* value = opt == "--deals"   ? &deals
                  : opt == "--seed"  ? &seed
                  : opt == "--bound" ? &bound
                  : opt == "--jobs"  ? &jobs
                                     : nullptr;
    if (value) {
      if (i + 1 >= argc || !Number(argv[++i], *value)) return Usage();
    } else if (!folder && opt.rfind("--", 0) != 0) {
      folder = argv[i];
    } else {
      return Usage();
    }
  }
  if (!folder) return Usage();

  levelcheck::SetReport set = levelcheck::ReadLevelSet(folder);
  if (deals > 0) {
    levelcheck::CDealer dealer(int(std::min(jobs, 64L)));
    const bool tty = isatty(2);
    dealer.MeasureAll(set, int(deals), unsigned(seed), bound, [&](const levelcheck::LevelReport& level, int d) {
      if (tty ? true : d == int(deals))
        std::fprintf(stderr, "%slevel %d: %d of %ld deals%s", tty ? "\r" : "", level.number, d, deals,
                     tty ? "\033[K" : "\n");
    });
    if (tty) std::fputs("\r\033[K", stderr);
  }
  levelcheck::Print(std::cout, set, deals > 0);
  return set.Warns() ? 1 : 0;
}
