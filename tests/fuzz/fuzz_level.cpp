// Level files: read any bytes as a level, deal it, save and read it back, then
// play it as levels 1 and 2 of a game, so that its numbers reach the counters,
// the score and the score file.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz_util.h"
#include "rules/board.h"
#include "rules/geometry.h"
#include "rules/seams.h"
#include "scores/HighScoreTable.h"
#include "tests/common/invariants.h"

namespace {

constexpr int kCells = 96;

unsigned char Expected(unsigned char cell) { return cell == 0 ? 0 : cell == 255 ? 2 : 1; }

void CheckDeal(const CBoard& board, const unsigned char (&before)[3][kCells], int result) {
  int expected = 0;
  for (int layer = 0; layer < 3; ++layer) {
    const unsigned char* cells = board.m_pLayer[layer];
    const unsigned char* tmpl = board.m_level.m_cells[layer];
    int perKind[256] = {};
    int slots = 0;
    for (int i = 0; i < kCells; ++i) {
      if (before[layer][i] != 0) ++slots;
      if (before[layer][i] == 2) {
        --slots;
        FuzzCheck(cells[i] == 255, "a wall in the file is a wall on the board");
      } else {
        FuzzCheck(cells[i] != 255, "walls come only from the file's walls");
      }
      if (cells[i] != 0 && cells[i] != 255) {
        FuzzCheck(before[layer][i] == 1, "stones are dealt onto slots only");
        FuzzCheck(tmpl[i] == 0, "a dealt slot is consumed");
        ++perKind[cells[i]];
      }
      FuzzCheck(tmpl[i] != 2, "the deal consumes every wall of the template");
    }
    for (int k = 1; k < 255; ++k) {
      FuzzCheck(perKind[k] <= 4, "no kind is dealt more than four times on a layer");
      FuzzCheck(k <= 48 || perKind[k] == 0, "kinds stay within 1 to 48");
    }
    expected += slots;
  }
  FuzzCheck(result == expected, "the deal returns the slots less the walls");
}

// The count of stones to go less the stones on the board, after a deal. A file's
// odd or unknown slots make it differ from 0; a match must take two of each.
int Uncounted(const CBoard& board) { return board.m_nToGo - invariants::StonesOnBoard(board); }

void CheckBoard(const CBoard& board) {
  if (const char* broken = invariants::BrokenBoard(board)) FuzzCheck(false, broken);
}

long long Clamped(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v; }

// A clock that never moves: every match after the first scores 2.
std::time_t Frozen(std::time_t* t) {
  if (t) *t = 1000;
  return 1000;
}

std::string PlayDir() {
  const std::string dir = FuzzDir() + "/play/";
  std::filesystem::create_directories(dir);
  return dir;
}

// Takes every pair a player can join, level after level, then runs the clock
// past its end and ends the game as the main window does.
void Play(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = PlayDir();
  WriteInput("play/1.lvl", data, size);
  WriteInput("play/2.lvl", data, size);
  g_pfnTime = Frozen;

  CBoard board;
  CHighScoreTable table;
  board.SetLevelDir(dir.c_str());
  board.m_tLastMatch = 1000;
  board.NewGame();
  board.m_nBest = table.m_nMax;
  board.m_nScore = board.m_nLevelCount = board.m_nPairs = 0;
  const int levelTime = board.m_nLevelTime;
  CheckBoard(board);
  int uncounted = Uncounted(board);

  int pairs = 0, cleared = 0, clicks = 0;
  // One press; the checks of a match when it made one. True on a match.
  auto click = [&](int cell) {
    ++clicks;
    const int scoreBefore = board.m_nScore;
    board.ClickCell(geo::CellX(cell % 16) + geo::kCellW / 2, geo::CellY(cell / 16) + geo::kCellH / 2);
    CheckBoard(board);
    if (board.m_nPairs == pairs) return false;
    FuzzCheck(board.m_nPairs == ++pairs, "a match counts one pair");
    FuzzCheck(board.m_nSelKind == -1, "a match clears the selection");
    FuzzCheck(board.m_nScore == Clamped(scoreBefore + 2LL), "a quick match scores 2");
    FuzzCheck(Uncounted(board) == uncounted, "a match takes two stones off the board and the count");
    if (board.m_nToGo == 0) {
      const long long bonus = Clamped(1LL * board.m_nScore + board.m_nTime);
      board.CompleteLevel();
      ++cleared;
      FuzzCheck(board.m_nScore == bonus, "the seconds left go to the score");
      FuzzCheck(board.m_nLevelCount == cleared, "cleared levels are counted");
      CheckBoard(board);
      uncounted = Uncounted(board);
    }
    return true;
  };
  // Every cell in turn, and after each stone every stone of its kind, until a
  // round joins nothing.
  int tops[96];
  auto readTops = [&] {
    for (int c = 0; c < 96; ++c) {
      const int top = board.TopLayer(c % 16, c / 16);
      tops[c] = top < 0 ? 0 : int(board.GetCell(c % 16, c / 16, top));
    }
  };
  for (bool matched = true; matched && clicks < 20000;) {
    matched = false;
    readTops();
    for (int a = 0; a < 96 && clicks < 20000; ++a) {
      if (click(a)) {
        matched = true;
        readTops();
      }
      const int kind = board.m_nSelKind;
      if (kind == -1) continue;
      for (int b = 0; b < 96; ++b) {
        if (b == a || tops[b] != kind) continue;
        if (click(b)) {
          matched = true;
          readTops();
          break;
        }
      }
    }
  }
  FuzzCheck(board.m_nPairs == pairs, "matches are counted");
  // Levels 1 and 2 exist, so clearing level 1 starts a second one.
  const long long started = cleared > 0 ? 2 : 1;
  FuzzCheck(board.MatchTime() == Clamped(started * levelTime), "the match time is the levels' sum");

  // The clock, as the main window runs it, a little past its end.
  for (int tick = 0; tick < 400; ++tick) {
    const int before = board.m_nTime;
    if (!board.TickClock()) {
      FuzzCheck(before <= 0 && board.m_nTime == before, "a clock that ran out stays");
    } else {
      FuzzCheck(board.m_nTime == before - 1, "a tick counts one second");
      table.EnterScore(board.m_nScore, "Current Game");
    }
    if (const char* broken = invariants::BrokenTable(table)) FuzzCheck(false, broken);
  }

  // Game over: a qualifying score is written and read back.
  if (table.Qualifies(board.m_nScore)) {
    table.m_nLastEntered = -1;
    FuzzCheck(table.EnterScore(board.m_nScore, "Player") == 1, "a qualifying final score is taken");
    table.SwitchScoreDirectory(dir.c_str(), dir.c_str());
    FuzzCheck(table.m_nCount == 1 && table.m_pEntry[1]->nScore == board.m_nScore,
              "the final score reads back from the score file");
    std::filesystem::remove(dir + "score.dat");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string saved = FuzzDir() + "/saved.lvl";
  const std::string path = WriteInput("7.lvl", data, size);

  CBoard board;
  std::srand(1);  // the same input deals the same board
  board.LoadLevelFile(path.c_str());
  FuzzCheck(board.m_nLevel == 7, "the level number comes from the file name");
  FuzzCheck(std::memchr(board.m_level.m_szName, '\0', sizeof board.m_level.m_szName),
            "the name line is terminated");

  unsigned char before[3][kCells];
  std::memcpy(before, board.m_level.m_cells, sizeof before);
  const int toGo = board.Deal();
  CheckDeal(board, before, toGo);

  // Whatever was read and dealt saves as a file that reads back to the same level.
  board.SaveLevelFile(saved.c_str());
  CBoard again;
  again.LoadLevelFile(saved.c_str());
  FuzzCheck(std::strcmp(again.m_level.m_szName, "Test\n") == 0, "the saved name line");
  FuzzCheck(again.m_nLevelTime == board.m_nLevelTime, "the time survives a save");
  for (int layer = 0; layer < 3; ++layer) {
    FuzzCheck(again.m_nDifficulty[layer] == board.m_nDifficulty[layer],
              "the difficulties survive a save");
    for (int i = 0; i < kCells; ++i)
      FuzzCheck(again.m_level.m_cells[layer][i] == Expected(board.m_pLayer[layer][i]),
                "the saved grid reads back as slots and walls");
  }
  Play(data, size);
  return 0;
}
