// What the editor keeps beside the board: the layout last loaded, dealt or
// saved, the undo steps of painting, and the question before a changed
// layout goes.
#include <cstdio>
#include <cstring>

#include "editor/LevelEditor.h"
#include "rules/board.h"

namespace {
constexpr UINT kVkControl = 17;
constexpr UINT kVkF5 = 116;
constexpr UINT kVkS = 'S';
constexpr UINT kVkY = 'Y';
constexpr UINT kVkZ = 'Z';
constexpr const char* kAskSaveTo = "The layout has changes that are not saved.\nSave them to %s?";
constexpr const char* kAskSaveNew = "The layout has changes that are not saved.\nSave them in a level file?";
}  // namespace

CLevelEditor::Cells CLevelEditor::CurrentCells() const {
  Cells c;
  std::memcpy(c.data(), m_rBoard.m_pLayer, c.size());
  return c;
}

void CLevelEditor::RestoreCells(const Cells& cells) {
  std::memcpy(m_rBoard.m_pLayer, cells.data(), cells.size());
  m_rBoard.ClearSelection();
  RepaintWholeBoard();
}

CLevelEditor::CLayout CLevelEditor::CurrentLayout() const {
  // As a level file keeps it: a dealt stone is a slot like a painted one.
  CLayout l;
  const Cells c = CurrentCells();
  for (std::size_t i = 0; i < c.size(); ++i) l.cells[i] = geo::GridCode(c[i]);
  for (int i = 0; i < 3; ++i) l.difficulty[i] = m_rBoard.m_nDifficulty[i];
  l.time = m_rBoard.m_nLevelTime;
  return l;
}

void CLevelEditor::MarkLayoutKept(bool forget) {
  m_kept = CurrentLayout();
  if (forget) {
    m_undo.clear();
    m_redo.clear();
  }
}

void CLevelEditor::TakeDealtLayout() {
  // The deal leaves a 1 in the level record where a slot got no stone (an odd
  // count, Easy's 4n + 1); the board alone would lose it at the next save.
  for (int layer = 0; layer < 3; ++layer)
    for (int i = 0; i < 96; ++i)
      if (m_rBoard.m_level.m_cells[layer][i] == geo::kGridSlot && m_rBoard.m_pLayer[layer][i] == geo::kNoStone)
        m_rBoard.m_pLayer[layer][i] = 1;
  MarkLayoutKept(true);
}

bool CLevelEditor::IsLayoutChanged() const { return m_rBoard.m_bEditMode && !(CurrentLayout() == m_kept); }

bool CLevelEditor::MayLeaveLayout() {
  // Every way out of a test-play leads back to the editor first.
  if (EndTestPlay(TestPlayEnd::Left)) return false;
  if (!IsLayoutChanged()) return true;
  char text[600];
  if (m_szLevelPath[0])
    std::snprintf(text, sizeof text, kAskSaveTo, m_szLevelPath);
  else
    std::snprintf(text, sizeof text, kAskSaveNew);
  const int answer = AfxMessageBox(text, MB_YESNOCANCEL);
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  if (m_szLevelPath[0])
    OnSaveLevel();
  else
    OnSaveLevelAs();
  // A save cancelled or failed on the way keeps the designer here.
  return !IsLayoutChanged();
}

int CLevelEditor::ClickBoard(int x, int y) {
  if (!m_rBoard.m_bEditMode) {
    const int r = m_rBoard.ClickCell(x, y);
    // A cleared test-play goes back to the editor, not on to the next level.
    if (m_rBoard.m_nToGo == 0) EndTestPlay(TestPlayEnd::Cleared);
    return r;
  }
  const Cells before = CurrentCells();
  const int r = m_rBoard.ClickCell(x, y);
  if (CurrentCells() != before) {
    m_undo.push_back(before);
    m_redo.clear();
  }
  return r;
}

void CLevelEditor::StepHistory(std::vector<Cells>& from, std::vector<Cells>& to) {
  if (!m_rBoard.m_bEditMode || from.empty()) return;
  to.push_back(CurrentCells());
  const Cells cells = from.back();
  from.pop_back();
  RestoreCells(cells);
}

void CLevelEditor::OnUndo() { StepHistory(m_undo, m_redo); }
void CLevelEditor::OnRedo() { StepHistory(m_redo, m_undo); }

bool CLevelEditor::OnEditorKeyDown(UINT nChar) {
  if (nChar == kVkControl) m_bCtrlDown = 1;
  if (nChar == VK_SHIFT || nChar == kVkS) RefreshPointerHint();
  if (m_rBoard.m_bEditMode && nChar == kVkF5) {
    OnTestPlay();
    return true;
  }
  if (!m_rBoard.m_bEditMode || !m_bCtrlDown) return false;
  if (nChar == kVkZ && m_rBoard.m_bShiftDown) {
    OnRedo();
  } else if (nChar == kVkZ) {
    OnUndo();
  } else if (nChar == kVkY) {
    OnRedo();
  } else {
    return false;
  }
  return true;
}

void CLevelEditor::OnEditorKeyUp(UINT nChar) {
  if (nChar == kVkControl) m_bCtrlDown = 0;
  if (nChar == VK_SHIFT || nChar == kVkS) RefreshPointerHint();
}

bool CLevelEditor::OnEditorCommand(UINT nID) {
  if (nID == ID_UNDO_PAINT)
    OnUndo();
  else if (nID == ID_REDO_PAINT)
    OnRedo();
  else if (nID == ID_TEST_PLAY)
    OnTestPlay();
  else
    return false;
  return true;
}

void CLevelEditor::EnableEditorItems(CMenu& submenu) const {
  const bool edit = m_rBoard.m_bEditMode;
  submenu.EnableMenuItem(ID_UNDO_PAINT, MF_BYCOMMAND | (edit && CanUndo() ? MF_ENABLED : MF_GRAYED));
  submenu.EnableMenuItem(ID_REDO_PAINT, MF_BYCOMMAND | (edit && CanRedo() ? MF_ENABLED : MF_GRAYED));
  submenu.EnableMenuItem(ID_TEST_PLAY, MF_BYCOMMAND | (edit ? MF_ENABLED : MF_GRAYED));
}
