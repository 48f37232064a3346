#include "shell/LevelDir.h"

#include <cstdio>
#include <cstring>

#include "rules/board.h"
#include "scores/ui/HighScoreDlg.h"
#include "shell/MainDlg.h"
#include "shell/SaveNotices.h"
#include "shell/levelpath.h"
#include "shell/mapcfg.h"

namespace {
constexpr const char* kLevelDirTooLong = "Level Directory Path Too Long!";
constexpr const char* kFolderTooLong = "The path is too long for a level folder: %zu characters, at most %zu.";
}  // namespace

int BrowseCallback(CFolderChooser* pChooser, UINT nEvent, const CFolderItem* pItem, long) {
  char path[MAX_PATH] = {};
  if (nEvent == BFFM_INITIALIZED) {
    const DWORD n = GetCurrentDirectory(sizeof path, path);
    if (n > 0 && n < sizeof path) pChooser->SetSelection(path);
  } else if (nEvent == BFFM_SELCHANGED) {
    // OK only for a folder "Set Level..." takes, and the reason when it is off.
    const std::size_t most = sizeof CLevel::m_szDir - 2;  // room for the separator
    const std::size_t n = pItem ? pItem->path.size() : 0;
    if (n > most) {
      pChooser->EnableOK(FALSE);
      char why[96];
      std::snprintf(why, sizeof why, kFolderTooLong, n, most);
      pChooser->SetStatusText(why);
      return 0;
    }
    if (!SHGetPathFromIDList(pItem, path)) pChooser->EnableOK(FALSE);
    pChooser->SetStatusText(path);
  }
  return 0;
}

int BrowseForLevelDir(char* path) {
  CBrowseInfo bi;
  bi.lpszTitle = kBrowseTitle;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = BrowseCallback;
  const std::unique_ptr<CFolderItem> item = SHBrowseForFolder(bi);
  return item && SHGetPathFromIDList(item.get(), path) ? 1 : 0;
}

void CMainDlg::OnSetLevel() {
  if (!MayLeaveLayout()) return;
  CKeepWorkingDirectory keep;
  char path[MAX_PATH + 1];
  if (!BrowseForLevelDir(path)) return;
  // Always one separator more: a chosen root gives "//".
  std::strcat(path, "/");
  RelativeToGameFolder(path, sizeof path);
  // The level record could hold only a cut path, which names another folder.
  if (std::strlen(path) >= sizeof m_board.m_level.m_szDir) {
    AfxMessageBox(kLevelDirTooLong);
    return;
  }
  // A folder without level 1 would leave an empty board: the old set stays.
  if (CheckLevelOne(path) != 0) return;
  // Switching sets ends a running game, as Exit does: no game over, and its row is no high score.
  if (m_bPlaying) {
    m_pHighScoreDlg->WithdrawCurrentEntry();
    m_bPlaying = 0;
    m_bAttract = 1;
  }
  m_pHighScoreDlg->SwitchScoreDirectory(m_board.m_szLevelDir, path);
  TellFailedScoreSave(*m_pHighScoreDlg);
  m_board.SetLevelDir(path);
  m_board.NewGame();
  // Before the working directory is set back.
  if (const int err = WriteMapCfg(m_board); err != 0 && !m_bMapCfgTold) {
    m_bMapCfgTold = 1;
    TellFailedMapCfg(err);
  }
  OnLevelSetChanged();
  m_bRebuild = 1;
  InvalidateRect(nullptr, TRUE);
}
