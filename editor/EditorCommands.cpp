// The level editor's commands on the main window: edit mode, stepping through
// the level set, clearing, saving and loading level files.
#include <cstdio>
#include <cstring>

#include "editor/LevelEditor.h"
#include "editor/LevelPropertyDlg.h"
#include "rules/board.h"

namespace {
constexpr const char* kLevelFilter = "Level Files (*.lvl)|*.lvl|All Files (*.*)|*.*||";
constexpr const char* kLevelExt = "lvl";
constexpr const char* kLevelPathTooLong = "Level Path Too Long!";
constexpr const char* kLevelNotSaved = "Level Not Saved!\n%s";
}  // namespace

CLevelEditor::CLevelEditor(CBoard& board, CWnd& wnd, int& bRebuild, int& bAttract)
    : m_szLevelPath{}, m_rBoard(board), m_rWnd(wnd), m_rbRebuild(bRebuild), m_rbAttract(bAttract) {}

void CLevelEditor::RepaintWholeBoard() {
  m_rbRebuild = 1;
  m_rWnd.InvalidateRect(nullptr, TRUE);
}

int CLevelEditor::SetLevelPath(const char* path) {
  // A cut path would name another file, and Save Level would write there.
  if (std::strlen(path) >= sizeof m_szLevelPath) {
    AfxMessageBox(kLevelPathTooLong);
    return 0;
  }
  std::strcpy(m_szLevelPath, path);
  return 1;
}

void CLevelEditor::OnEditMode() {
  if (m_rBoard.m_bEditMode == 0) {
    m_rBoard.ClearLayers();
  } else {
    m_rBoard.m_bEditMode = 0;
    m_rbAttract = 1;
    m_rBoard.NewGame();
  }
  RepaintWholeBoard();
}

void CLevelEditor::OnClearLevel() { OnEditMode(); }

void CLevelEditor::StepLevel(bool next) {
  if (next)
    m_rBoard.NextLevel();
  else
    m_rBoard.PrevLevel();
  // Also when there was no level to go to: the path then names the one that stays.
  char path[sizeof m_rBoard.m_szLevelDir + 16];
  std::snprintf(path, sizeof path, "%s%d.lvl", m_rBoard.m_szLevelDir, m_rBoard.m_nLevel);
  SetLevelPath(path);
  RepaintWholeBoard();
}

void CLevelEditor::OnNextLevel() { StepLevel(true); }
void CLevelEditor::OnPrevLevel() { StepLevel(false); }

int CLevelEditor::RunLevelProperties() {
  CLevelPropertyDlg dlg;
  dlg.SetBoard(&m_rBoard);
  return dlg.DoModal() == IDOK;
}

void CLevelEditor::SaveLevelTo(const char* path) {
  if (m_rBoard.SaveLevelFile(path) == 0) return;
  // The old file and the board stay as they were; the designer must know.
  char text[1100];
  std::snprintf(text, sizeof text, kLevelNotSaved, path);
  AfxMessageBox(text);
}

void CLevelEditor::OnSaveLevel() {
  if (m_szLevelPath[0] == '\0') {
    AfxMessageBox("No Current Level!");
    return;
  }
  if (RunLevelProperties()) SaveLevelTo(m_szLevelPath);
}

void CLevelEditor::OnSaveLevelAs() {
  if (!RunLevelProperties()) return;
  CKeepWorkingDirectory keep;
  CFileDialog dlg(FALSE, kLevelExt, nullptr, OFN_HIDEREADONLY, kLevelFilter, &m_rWnd);
  if (dlg.DoModal() == IDOK) SaveLevelTo(dlg.GetPathName().c_str());
}

void CLevelEditor::OnLoadLevel() {
  CKeepWorkingDirectory keep;
  CFileDialog dlg(TRUE, kLevelExt, nullptr, OFN_HIDEREADONLY, kLevelFilter, &m_rWnd);
  if (dlg.DoModal() != IDOK) return;
  if (!SetLevelPath(dlg.GetPathName().c_str())) return;
  m_rBoard.LoadLevelFile(m_szLevelPath);
  m_rBoard.DealCurrentLevel();
  RepaintWholeBoard();
}
