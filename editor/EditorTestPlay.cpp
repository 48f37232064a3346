// Test-play: the layout on the board dealt and played with the clock running,
// and the editor back as it was when the play ends.
#include <algorithm>
#include <cstdio>

#include "editor/LevelEditor.h"
#include "rules/board.h"

std::array<int*, 16> CLevelEditor::GameFields() {
  CBoard& b = m_rBoard;
  return {&b.m_nDifficulty[0], &b.m_nDifficulty[1], &b.m_nDifficulty[2], &b.m_nLevelTime, &b.m_nLevel,
          &b.m_nToGo,          &b.m_nTime,          &b.m_nScore,         &b.m_nBest,      &b.m_nLevelCount,
          &b.m_nIdle,          &b.m_nTimeUsed,      &b.m_nTimeGiven,     &b.m_nPairs,     &m_rbPlaying,
          &m_rbAttract};
}

void CLevelEditor::OnTestPlay() {
  if (!m_rBoard.m_bEditMode || m_pTestPlay) return;
  // Nothing to match would count as cleared at the first press.
  const CLayout layout = CurrentLayout();
  if (std::count(layout.cells.begin(), layout.cells.end(), 1) == 0) {
    AfxMessageBox("Test Play: the layout has no stones to play.");
    return;
  }
  CBoard& b = m_rBoard;
  auto keep = std::make_unique<CTestPlay>();
  keep->cells = CurrentCells();
  keep->level = b.m_level;
  const std::array<int*, 16> fields = GameFields();
  for (std::size_t i = 0; i < fields.size(); ++i) keep->fields[i] = *fields[i];
  keep->lastMatch = b.m_tLastMatch;
  m_pTestPlay = std::move(keep);

  // The layout as a level file would keep it, dealt as the game deals a level.
  for (int layer = 0; layer < 3; ++layer)
    for (int i = 0; i < 96; ++i) b.m_level.m_cells[layer][i] = layout.cells[layer * 96 + i];
  b.StoreLevelProps();
  ForgetPointerHint();
  b.m_bEditMode = 0;
  b.m_bShiftDown = 0;
  b.m_bWallKey = 0;
  b.ClearPath();
  b.m_nToGo = b.Deal();
  b.m_nTime = b.m_nLevelTime;
  b.m_nTimeGiven = b.m_nLevelTime;
  b.m_nTimeUsed = 0;
  b.m_nIdle = 0;
  b.m_nScore = 0;
  b.m_nPairs = 0;
  b.m_nLevelCount = 0;
  m_rbPlaying = 1;
  m_rbAttract = 0;
  OnTestPlaySwitched();
  RepaintWholeBoard();
}

CLevelEditor::~CLevelEditor() = default;

bool CLevelEditor::EndTestPlay(TestPlayEnd how) {
  if (!m_pTestPlay) return false;
  const std::unique_ptr<CTestPlay> keep = std::move(m_pTestPlay);
  CBoard& b = m_rBoard;
  char text[200] = "";
  if (how == TestPlayEnd::Cleared)
    std::snprintf(text, sizeof text, "Test Play: cleared with %d seconds left.", b.m_nTime);
  else if (how == TestPlayEnd::TimeUp)
    std::snprintf(text, sizeof text, "Test Play: the time ran out with %d stones left.", b.m_nToGo);
  b.m_level = keep->level;
  const std::array<int*, 16> fields = GameFields();
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = keep->fields[i];
  b.m_tLastMatch = keep->lastMatch;
  b.ClearPath();
  b.m_bEditMode = 1;
  RestoreCells(keep->cells);
  OnTestPlaySwitched();
  if (text[0]) AfxMessageBox(text);
  return true;
}

bool CLevelEditor::OnTestPlayTimeUp() { return EndTestPlay(TestPlayEnd::TimeUp); }
