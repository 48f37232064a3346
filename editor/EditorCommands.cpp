// The level editor's commands on the main window: edit mode, stepping through
// the level set, clearing, saving and loading level files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/LevelEditor.h"
#include "editor/LevelPropertyDlg.h"
#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "rules/board.h"
#include "rules/level_verdict.h"

namespace {
constexpr const char* kLevelFilter = "Level Files (*.lvl)|*.lvl|All Files (*.*)|*.*||";
constexpr const char* kLevelExt = "lvl";
constexpr const char* kLevelPathTooLong = "Level Path Too Long!";
constexpr const char* kLevelNotSaved = "Level Not Saved!\n%s\n%s";
constexpr const char* kLevelNotLoaded = "Level Not Loaded!\n%s\n%s";
void TellNotLoaded(const char* path, const CLevelVerdict& verdict) {
  char text[1200];
  std::snprintf(text, sizeof text, kLevelNotLoaded, path, verdict.what);
  AfxMessageBox(text);
}
}  // namespace

CLevelEditor::CLevelEditor(CBoard& board, CWnd& wnd, int& bRebuild, int& bAttract, int& bPlaying)
    : m_szLevelPath{},
      m_rBoard(board),
      m_rWnd(wnd),
      m_rbRebuild(bRebuild),
      m_rbAttract(bAttract),
      m_rbPlaying(bPlaying) {}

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
  if (!MayLeaveLayout()) return;
  if (m_rBoard.m_bEditMode == 0) {
    m_rBoard.ClearLayers();
    // The empty board is a new layout: a file left current from before would
    // be overwritten by the first Save Level.
    m_szLevelPath[0] = '\0';
    MarkLayoutKept(true);
  } else {
    m_rBoard.m_bEditMode = 0;
    m_rbAttract = 1;
    // A game left for the editor is over: its clock was stopped and its board
    // is gone, and the start corner must start a new one.
    if (m_rbPlaying) OnGameLeftForEditor();
    m_rbPlaying = 0;
    m_rBoard.NewGame();
    m_undo.clear();
    m_redo.clear();
  }
  RepaintWholeBoard();
}

void CLevelEditor::OnClearLevel() { OnEditMode(); }

void CLevelEditor::StepLevel(bool next) {
  // Only a step that would replace the layout asks first.
  const int number = m_rBoard.m_nLevel + (next ? 1 : -1);
  char target[CLevel::kNameCap];
  m_rBoard.m_level.NumberedName(number, target, sizeof target);
  // A file that is there but cannot be read is named with the reason too:
  // "no next level" would send the designer looking for a file that is there.
  struct stat st;
  if (stat(target, &st) == 0) {
    // As Load Level...: a file that is no level never becomes the layout, nor
    // Save Level's target.
    CLevelVerdict verdict;
    if (!CheckLevelFile(target, verdict)) {
      // Named as the current file would be.
      char shown[sizeof m_rBoard.m_szLevelDir + 16];
      std::snprintf(shown, sizeof shown, "%s%d.lvl", m_rBoard.m_szLevelDir, number);
      TellNotLoaded(shown, verdict);
      return;
    }
    if (!MayLeaveLayout()) return;
  }
  const int before = m_rBoard.m_nLevel;
  if (next)
    m_rBoard.NextLevel();
  else
    m_rBoard.PrevLevel();
  // Only a level stepped to becomes the current file: with no level to go to,
  // the set's file of that number need not hold the layout on the board (a
  // file loaded from elsewhere, a new layout), and Save Level would write it.
  if (m_rBoard.m_nLevel != before) {
    char path[sizeof m_rBoard.m_szLevelDir + 16];
    std::snprintf(path, sizeof path, "%s%d.lvl", m_rBoard.m_szLevelDir, m_rBoard.m_nLevel);
    if (!SetLevelPath(path)) m_szLevelPath[0] = '\0';
    TakeDealtLayout();
  }
  RepaintWholeBoard();
}

void CLevelEditor::OnLevelSetChanged() {
  if (!m_rBoard.m_bEditMode) return;
  // As a step to it: the file shown is the current one, and unchanged.
  char path[sizeof m_rBoard.m_szLevelDir + 16];
  std::snprintf(path, sizeof path, "%s%d.lvl", m_rBoard.m_szLevelDir, m_rBoard.m_nLevel);
  if (!SetLevelPath(path)) m_szLevelPath[0] = '\0';
  TakeDealtLayout();
}

void CLevelEditor::OnNextLevel() { StepLevel(true); }
void CLevelEditor::OnPrevLevel() { StepLevel(false); }

std::string CLevelEditor::ChooserFolder() const {
  // Where the designer works: the current level file's folder, else the level set.
  if (m_szLevelPath[0]) {
    const std::string path = m_szLevelPath;
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash + 1);
  }
  return m_rBoard.m_szLevelDir;
}

int CLevelEditor::RunLevelProperties() {
  CLevelPropertyDlg dlg;
  dlg.SetBoard(&m_rBoard);
  return dlg.DoModal() == IDOK;
}

int CLevelEditor::SaveLevelTo(const char* path) {
  // A file Load Level... would refuse is not written in the first place.
  if (std::strlen(path) >= sizeof m_szLevelPath) {
    AfxMessageBox(kLevelPathTooLong);
    return 0;
  }
  if (m_rBoard.SaveLevelFile(path) == 0) {
    MarkLayoutKept(false);
    return 1;
  }
  // The old file and the board stay as they were; the designer must know,
  // and why: a full disk and a folder of another user call for other steps.
  const int err = errno;
  char text[1100];
  std::snprintf(text, sizeof text, kLevelNotSaved, path, SafeFileErrorText(err));
  AfxMessageBox(text);
  return 0;
}

void CLevelEditor::OnSaveLevel() {
  if (m_szLevelPath[0] == '\0') {
    AfxMessageBox("No Current Level!");
    return;
  }
  if (RunLevelProperties()) SaveLevelTo(m_szLevelPath);
  // No repaint: only the strip's file and changed-mark may differ now.
  ShowEditorOverlay();
}

void CLevelEditor::OnSaveLevelAs() {
  SaveLevelAsChosen();
  ShowEditorOverlay();
}

void CLevelEditor::SaveLevelAsChosen() {
  if (!RunLevelProperties()) return;
  CKeepWorkingDirectory keep;
  CFileDialog dlg(FALSE, kLevelExt, nullptr, OFN_HIDEREADONLY, kLevelFilter, &m_rWnd);
  dlg.SetInitialDir(ChooserFolder().c_str());
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();
  // The file written is the one edited from now on, so that the next Save
  // Level cannot overwrite the level that was current before.
  if (!SaveLevelTo(path.c_str())) return;
  SetLevelPath(path.c_str());
  const std::string::size_type slash = path.rfind('/');
  m_rBoard.m_nLevel = LeadingInt(path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

void CLevelEditor::OnLoadLevel() {
  if (!MayLeaveLayout()) return;
  CKeepWorkingDirectory keep;
  CFileDialog dlg(TRUE, kLevelExt, nullptr, OFN_HIDEREADONLY, kLevelFilter, &m_rWnd);
  dlg.SetInitialDir(ChooserFolder().c_str());
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();
  if (path.size() >= sizeof m_szLevelPath) {
    AfxMessageBox(kLevelPathTooLong);
    return;
  }
  // The reader makes a board of anything; a file that is no level must not
  // become the layout, nor Save Level's target.
  CLevelVerdict verdict;
  if (!CheckLevelFile(path.c_str(), verdict)) {
    TellNotLoaded(path.c_str(), verdict);
    return;
  }
  SetLevelPath(path.c_str());
  m_rBoard.LoadLevelFile(m_szLevelPath);
  m_rBoard.DealCurrentLevel();
  TakeDealtLayout();
  RepaintWholeBoard();
}
