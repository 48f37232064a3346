#include "render/compose.h"

using namespace geo;

StatusBand BandFor(bool editing, bool attract, int blink) {
  if (editing) return {true, 0};
  if (attract) return {true, blink};
  return {false, 0};
}

void DrawStatus(CBoard& board, CDC* dc, StatusBand band) {
  if (band.strip) {
    board.DrawStrip(dc, band.phase);
    return;
  }
  const struct {
    Counter at;
    int value;
  } shown[] = {{kTimeCounter, board.m_nTime},
               {kScoreCounter, board.m_nScore},
               {kBestCounter, board.m_nBest},
               {kLevelCounter, board.m_nLevelCount}};
  for (const auto& c : shown) board.DrawNumber(dc, c.at.x, kCounterY, c.value, c.at.digits);
}

bool ComposeWindow(CBoard& board, CDC* dc, bool rebuild, StatusBand band) {
  PrepareBackBuffer(board, dc, rebuild);
  return ShowBackBuffer(board, dc, band);
}

void PrepareBackBuffer(CBoard& board, CDC* dc, bool rebuild) {
  if (rebuild) board.UpdateBackBuffer(dc);
  board.DrawPathMarks(dc);
}

bool ShowBackBuffer(CBoard& board, CDC* dc, StatusBand band) {
  const bool drawn = board.m_pBackBuffer != nullptr;
  if (drawn) dc->BitBlt(0, 0, kWindowW, kWindowH, board.m_pBackBuffer.get(), 0, 0, SRCCOPY);
  DrawStatus(board, dc, band);
  return drawn;
}
