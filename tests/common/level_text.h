// Level file text in the written format, from grids given as up to 6 rows of up
// to 16 characters per layer: '.' (or nothing) empty, 'o' slot, '#' wall.
#pragma once
#include <string>
#include <vector>

namespace testcommon {

using Grid = std::vector<std::string>;

inline std::string LevelText(int time, int dLo, int dMid, int dHi, const Grid& lo, const Grid& mid = {},
                             const Grid& hi = {}) {
  std::string s = "Test\n" + std::to_string(time) + "\n" + std::to_string(dLo) + "\n" +
                  std::to_string(dMid) + "\n" + std::to_string(dHi) + "\n0\n0\n0\n";
  for (const Grid* g : {&lo, &mid, &hi}) {
    for (int y = 0; y < 6; ++y) {
      const std::string row = y < int(g->size()) ? (*g)[y] : std::string();
      for (int x = 0; x < 16; ++x) {
        const char c = x < int(row.size()) ? row[x] : '.';
        s += c == 'o' ? "1" : c == '#' ? "2" : "0";
        s += x < 15 ? ", " : "\n";
      }
    }
    s += "\n";
  }
  return s;
}

// The same with difficulty 3 on every layer.
inline std::string LevelText(int time, const Grid& lo, const Grid& mid = {}, const Grid& hi = {}) {
  return LevelText(time, 3, 3, 3, lo, mid, hi);
}

}  // namespace testcommon
