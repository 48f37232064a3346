// Checks a level folder for a level designer: prints what every level holds,
// warns of what keeps a level from being cleared, and measures how many
// random deals can be cleared. Exits 1 when anything warns.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <thread>

#include "tools/levelcheck/check.h"

namespace {

// A few cores: the machine is often shared.
int DefaultJobs() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: tessik_levelcheck FOLDER|FILE [--deals N] [--seed S] [--bound B] [--jobs J]\n"
               "  FOLDER     a level set: every numbered level N.lvl in it\n"
               "  FILE       one level file alone\n"
               "  --deals N  random deals solved per level (default 200, 0: none)\n"
               "  --seed S   seed of the first deal of every level (default 1)\n"
               "  --bound B  positions the solver may search per deal (default %ld)\n"
               "  --jobs J   deals solved at once (default %d)\n"
               "  --help     this text\n",
               CSolver::kDefaultBound, DefaultJobs());
}

// A wrong command line: what is wrong, then the usage; status 2.
int Usage(const std::string& why = {}) {
  if (!why.empty()) std::fprintf(stderr, "tessik_levelcheck: %s\n", why.c_str());
  PrintUsage(stderr);
  return 2;
}

bool Number(const char* text, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  if (errno == ERANGE) out = LONG_MAX;  // too large for any option, as the check below says
  return end != text && *end == '\0' && out >= 0;
}

// The largest value each option is held in: a larger one would be cut to another.
long Most(const std::string& opt) {
  if (opt == "--deals") return INT_MAX;
  if (opt == "--seed") return long(UINT_MAX);
  return LONG_MAX - 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  long deals = 200, seed = 1, bound = CSolver::kDefaultBound, jobs = DefaultJobs();
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    long* value = opt == "--deals"   ? &deals
                  : opt == "--seed"  ? &seed
                  : opt == "--bound" ? &bound
                  : opt == "--jobs"  ? &jobs
                                     : nullptr;
    if (value) {
      if (i + 1 >= argc) return Usage(opt + " needs a value");
      if (!Number(argv[++i], *value)) return Usage(opt + ": \"" + argv[i] + "\" is not a whole number of 0 or more");
      if (*value > Most(opt))
        return Usage(opt + ": \"" + argv[i] + "\" is more than " + std::to_string(Most(opt)));
    } else if (opt.rfind("--", 0) == 0) {
      return Usage("unknown option " + opt);
    } else if (folder) {
      return Usage("one folder or file only, not also " + opt);
    } else {
      folder = argv[i];
    }
  }
  if (!folder) return Usage("no folder or file to check");

  // A level file is checked alone; one that is missing is named as that file.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(folder, ec);
  const bool file = fs::is_regular_file(st) ||
                    (!fs::exists(st) && fs::path(folder).extension() == ".lvl");
  levelcheck::SetReport set = file ? levelcheck::ReadLevelFile(folder) : levelcheck::ReadLevelSet(folder);
  if (deals > 0) {
    levelcheck::CDealer dealer(int(std::min(jobs, 64L)));
    const bool tty = isatty(2);
    // On a terminal every deal; else a line a second and each level's last, so a
    // log shows a long level moving.
    auto last = std::chrono::steady_clock::now();
    // Every level's deals are held at once, solved from one queue.
    try {
      dealer.MeasureAll(set, int(deals), unsigned(seed), bound, [&](const levelcheck::LevelReport& level, int d) {
        const auto now = std::chrono::steady_clock::now();
        if (tty || d == int(deals) || now - last >= std::chrono::seconds(1)) {
          last = now;
          std::fprintf(stderr, "%slevel %d: %d of %ld deals%s", tty ? "\r" : "", level.number, d, deals,
                       tty ? "\033[K" : "\n");
          std::fflush(stderr);
        }
      });
    } catch (const std::bad_alloc&) {
      if (tty) std::fputs("\r\033[K", stderr);
      std::fprintf(stderr, "tessik_levelcheck: --deals %ld: not enough memory to hold that many deals of %zu level(s)\n",
                   deals, set.levels.size());
      return 2;
    }
    if (tty) std::fputs("\r\033[K", stderr);
  }
  levelcheck::Print(std::cout, set, deals > 0);
  return set.Warns() ? 1 : 0;
}
