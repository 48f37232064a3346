#include "render/compose.h"

using namespace geo;

StatusBand BandFor(bool editing, bool attract, int blink) {
  if (editing) return {true, 0};
  if (attract) return {true, blink};
  return {false, 0};
}

namespace {

// The counters in the order Counters() lists their values.
constexpr Counter kShownCounters[] = {kTimeCounter, kScoreCounter, kBestCounter, kLevelCounter};

}  // namespace

std::array<int, 4> CounterValues(const CBoard& board) {
  return {board.m_nTime, board.m_nScore, board.m_nBest, board.m_nLevelCount};
}

void DrawStatus(CBoard& board, CDC* dc, StatusBand band) {
  if (band.strip) {
    board.DrawStrip(dc, band.phase);
    return;
  }
  DrawChangedCounters(board, dc, nullptr);
}

void DrawChangedCounters(CBoard& board, CDC* dc, const std::array<int, 4>* before) {
  const std::array<int, 4> now = CounterValues(board);
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!before || (*before)[i] != now[i])
      board.DrawNumber(dc, kShownCounters[i].x, kCounterY, now[i], kShownCounters[i].digits);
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
