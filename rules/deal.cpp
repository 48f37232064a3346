#include <cstdlib>

#include "rules/board.h"

int CBoard::Deal() {
  // A selection of the old board would name an unrelated stone on the new one.
  ClearSelection();
  int total = 0;
  for (int layer = 0; layer < 3; ++layer) {
    unsigned char* tmpl = m_level.m_cells[layer];
    total += DealLayer(CountStones(tmpl), m_pLayer[layer], tmpl, m_nDifficulty[layer]);
  }
  return total;
}

int CBoard::CountStones(const unsigned char* map) const {
  int n = 0;
  for (int i = 0; i < m_nCells; ++i)
    if (map[i] != 0) ++n;
  return n;
}

void CBoard::SplitStones(int difficulty, int n, int& pairs, int& quads) const {
  switch (difficulty) {
    case 1:
      quads = ((n / 3) * 2) / 4;
      pairs = (n - 4 * quads) / 2;
      break;
    case 2:
      quads = (n / 3) / 4;
      pairs = (n - 4 * quads) / 2;
      break;
    case 3:
      quads = 0;
      pairs = n / 2;
      break;
    default: {
      int m = n;
      if (n % 4 != 0) {
        m = n - 2;
        pairs = 1;
      }
      quads = m / 4;
      break;
    }
  }
}

int CBoard::DealLayer(int n, unsigned char* layer, unsigned char* tmpl, int difficulty) {
  for (int i = 0; i < m_nCells; ++i) layer[i] = geo::kNoStone;
  for (int i = 0; i < m_nCells; ++i) {
    if (tmpl[i] == geo::kGridWall) {
      tmpl[i] = geo::kGridEmpty;
      layer[i] = geo::kWallCode;
      --n;
    }
  }
  int pairs = 0, quads = 0;
  SplitStones(difficulty, n, pairs, quads);

  // A layer that asks for more stones than it has free slots (Easy with one
  // slot, cells of other codes) stops where the slots run out; its count
  // still goes to the result, like the empty slot of an odd layer.
  int kind = 1;
  for (int group = 0; group < pairs + quads; ++group, ++kind) {
    const int stones = group < pairs ? 2 : 4;
    for (int s = 0; s < stones; ++s) {
      const int i = PickSlot(tmpl);
      if (i < 0) return n;
      layer[i] = static_cast<unsigned char>(kind);
      tmpl[i] = 0;
    }
  }
  return n;
}

int CBoard::PickSlot(const unsigned char* tmpl) {
  // Draw only when a slot exists, so the random sequence is that of a plain
  // draw-until-found, and a search for a missing slot cannot spin forever.
  bool any = false;
  for (int i = 0; i < m_nCells && !any; ++i) any = tmpl[i] == geo::kGridSlot;
  if (!any) return -1;
  int i;
  do {
    i = std::rand() % m_nCells;
  } while (tmpl[i] != 1);
  return i;
}
