// Score files: load any bytes as a table, check it, play scores into it, and
// save it twice to see that a loaded table is stable.
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_util.h"
#include "scores/HighScoreTable.h"
#include "tests/common/invariants.h"

namespace {

using Table = CHighScoreTable;

void CheckTable(const Table& t) {
  if (const char* broken = invariants::BrokenTable(t)) FuzzCheck(false, broken);
}

// A name cut to 19 bytes may end in a CR from inside the line; the next load
// strips it as a line end, so the first generation compares without it.
std::string Trimmed(const char* name) {
  std::string s = name;
  while (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

bool SameRows(const Table& a, const Table& b, bool trim) {
  for (int i = 1; i <= Table::kSlots; ++i) {
    const HighScoreEntry *x = a.m_pEntry[i], *y = b.m_pEntry[i];
    if (!x != !y) return false;
    if (!x) continue;
    if (x->nScore != y->nScore) return false;
    if (trim ? Trimmed(x->szName) != y->szName : std::strcmp(x->szName, y->szName) != 0)
      return false;
  }
  return true;
}

std::string SubDir(const char* name) {
  const std::string dir = FuzzDir() + "/" + name + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = SubDir("in"), once = SubDir("once"), twice = SubDir("twice"),
                           thrice = SubDir("thrice");
  WriteInput("in/score.dat", data, size);

  Table t;
  t.LoadScores(in.c_str());
  CheckTable(t);
  FuzzCheck(!t.m_bCurrentListed, "a loaded table lists no current entry");

  t.SaveScores(once.c_str());
  Table u;
  u.LoadScores(once.c_str());
  CheckTable(u);
  FuzzCheck(SameRows(t, u, true), "a saved table loads back row for row");
  u.SaveScores(twice.c_str());
  Table v;
  v.LoadScores(twice.c_str());
  FuzzCheck(SameRows(u, v, false), "a table read from a saved file loads back exactly");
  v.SaveScores(thrice.c_str());
  FuzzCheck(ReadWhole(twice + "score.dat") == ReadWhole(thrice + "score.dat"),
            "a saved file loads and saves back byte for byte");

  // A short game over the loaded table: running scores, then the final one.
  unsigned bits = 0;
  int score = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) {
    bits = bits * 7 + data[i] - 64;
    score = int(bits);
    t.EnterScore(score, "Current Game");
    CheckTable(t);
  }
  // -1 is the "none entered" mark itself, which the table refuses as a repeat.
  if (t.Qualifies(score) && score != -1) {
    t.m_nLastEntered = -1;
    FuzzCheck(t.EnterScore(score, "Player") == 1, "a qualifying final score is taken");
    t.SwitchScoreDirectory(once.c_str(), once.c_str());
    CheckTable(t);
  }
  return 0;
}
