// The level editor's commands on the main window: edit mode, stepping through
// the level set, clearing, saving and loading level files.
#include <cstdio>
#include <cstring>

#include "editor/LevelPropertyDlg.h"
#include "shell/MainDlg.h"

namespace {
constexpr const char* kLevelFilter = "Level Files (*.lvl)|*.lvl|All Files (*.*)|*.*||";
constexpr const char* kLevelExt = "lvl";
constexpr const char* kLevelPathTooLong = "Level Path Too Long!";
constexpr const char* kLevelNotSaved = "Level Not Saved!\n%s";
}  // namespace

void CMainDlg::RepaintEditedBoard() {
  m_bRebuild = 1;
  InvalidateRect(nullptr, TRUE);
}

int CMainDlg::SetLevelPath(const char* path) {
  // A cut path would name another file, and Save Level would write there.
  if (std::strlen(path) >= sizeof m_szLevelPath) {
    AfxMessageBox(kLevelPathTooLong);
    return 0;
  }
  std::strcpy(m_szLevelPath, path);
  return 1;
}

void CMainDlg::OnEditMode() {
  if (m_board.m_bEditMode == 0) {
    m_board.ClearLayers();
  } else {
    m_board.m_bEditMode = 0;
    m_bAttract = 1;
    m_board.NewGame();
  }
  RepaintEditedBoard();
}

void CMainDlg::OnClearLevel() { OnEditMode(); }

void CMainDlg::StepLevel(bool next) {
  if (next)
    m_board.NextLevel();
  else
    m_board.PrevLevel();
  // Also when there was no level to go to: the path then names the one that stays.
  char path[sizeof m_board.m_szLevelDir + 16];
  std::snprintf(path, sizeof path, "%s%d.lvl", m_board.m_szLevelDir, m_board.m_nLevel);
  SetLevelPath(path);
  RepaintEditedBoard();
}

void CMainDlg::OnNextLevel() { StepLevel(true); }
void CMainDlg::OnPrevLevel() { StepLevel(false); }

int CMainDlg::RunLevelProperties() {
  CLevelPropertyDlg dlg;
  dlg.SetBoard(&m_board);
  return dlg.DoModal() == IDOK;
}

void CMainDlg::SaveLevelTo(const char* path) {
  if (m_board.SaveLevelFile(path) == 0) return;
  // The old file and the board stay as they were; the designer must know.
  char text[1100];
  std::snprintf(text, sizeof text, kLevelNotSaved, path);
  AfxMessageBox(text);
}

void CMainDlg::OnSaveLevel() {
  if (m_szLevelPath[0] == '\0') {
    AfxMessageBox("No Current Level!");
    return;
  }
  if (RunLevelProperties()) SaveLevelTo(m_szLevelPath);
}

void CMainDlg::OnSaveLevelAs() {
  if (!RunLevelProperties()) return;
  CKeepWorkingDirectory keep;
  CFileDialog dlg(FALSE, kLevelExt, nullptr, OFN_HIDEREADONLY, kLevelFilter, this);
  if (dlg.DoModal() == IDOK) SaveLevelTo(dlg.GetPathName().c_str());
}

void CMainDlg::OnLoadLevel() {
  CKeepWorkingDirectory keep;
  CFileDialog dlg(TRUE, kLevelExt, nullptr, OFN_HIDEREADONLY, kLevelFilter, this);
  if (dlg.DoModal() != IDOK) return;
  if (!SetLevelPath(dlg.GetPathName().c_str())) return;
  m_board.LoadLevelFile(m_szLevelPath);
  m_board.DealCurrentLevel();
  RepaintEditedBoard();
}
