// Test-play: the layout on the board dealt and played with the clock running,
// and the editor back as it was when the play ends.
#include <cstdio>

#include "editor/LevelEditor.h"
#include "rules/board.h"

void CLevelEditor::OnTestPlay() {
  if (!m_rBoard.m_bEditMode || m_pTestPlay) return;
  CBoard& b = m_rBoard;
  auto keep = std::make_unique<CTestPlay>();
  keep->cells = CurrentCells();
  keep->level = b.m_level;
  for (int i = 0; i < 3; ++i) keep->difficulty[i] = b.m_nDifficulty[i];
  keep->levelTime = b.m_nLevelTime;
  keep->levelNumber = b.m_nLevel;
  keep->toGo = b.m_nToGo;
  keep->time = b.m_nTime;
  keep->score = b.m_nScore;
  keep->best = b.m_nBest;
  keep->levelCount = b.m_nLevelCount;
  keep->idle = b.m_nIdle;
  keep->timeUsed = b.m_nTimeUsed;
  keep->timeGiven = b.m_nTimeGiven;
  keep->pairs = b.m_nPairs;
  keep->lastMatch = b.m_tLastMatch;
  keep->playing = m_rbPlaying;
  keep->attract = m_rbAttract;
  m_pTestPlay = std::move(keep);

  // The layout as a level file would keep it, dealt as the game deals a level.
  const CLayout layout = CurrentLayout();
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
  for (int i = 0; i < 3; ++i) b.m_nDifficulty[i] = keep->difficulty[i];
  b.m_nLevelTime = keep->levelTime;
  b.m_nLevel = keep->levelNumber;
  b.m_nToGo = keep->toGo;
  b.m_nTime = keep->time;
  b.m_nScore = keep->score;
  b.m_nBest = keep->best;
  b.m_nLevelCount = keep->levelCount;
  b.m_nIdle = keep->idle;
  b.m_nTimeUsed = keep->timeUsed;
  b.m_nTimeGiven = keep->timeGiven;
  b.m_nPairs = keep->pairs;
  b.m_tLastMatch = keep->lastMatch;
  m_rbPlaying = keep->playing;
  m_rbAttract = keep->attract;
  b.ClearPath();
  b.m_bEditMode = 1;
  RestoreCells(keep->cells);
  if (text[0]) AfxMessageBox(text);
  return true;
}

bool CLevelEditor::OnTestPlayTimeUp() { return EndTestPlay(TestPlayEnd::TimeUp); }
