// Level files: read any bytes as a level, deal it, and save and read it back.
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "rules/board.h"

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
  return 0;
}
