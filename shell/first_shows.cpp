#include "shell/first_shows.h"

#include "platform/ui/ui.h"
#include "res/resource.h"
#include "shell/GameOverDlg.h"

std::unique_ptr<CGameOverDlg> TakeGameOverDlg(std::unique_ptr<CGameOverDlg>& ahead) {
  std::unique_ptr<CGameOverDlg> dlg = std::move(ahead);
  if (!dlg) dlg = std::make_unique<CGameOverDlg>();
  dlg->KeepWindowAfterModal();
  return dlg;
}

void LetGoGameOverDlg(std::unique_ptr<CGameOverDlg> dlg) {
  if (!dlg) return;
  // Behind the repaints already asked for; work never run frees it still.
  std::shared_ptr<CGameOverDlg> gone(std::move(dlg));
  AfterRepaints([gone]() mutable { gone.reset(); });
}

void ReadyFirstShows(CWnd* pMain, std::function<void(CMenu&)> menuStates,
                     std::unique_ptr<CGameOverDlg>& gameOver) {
  // Building the game-over window and its native window would take the tick
  // that ends the game 1 to 2 ms; a fresh one each game, as each shows once.
  if (!gameOver) {
    gameOver = std::make_unique<CGameOverDlg>();
    gameOver->BuildAheadAfterFirstPaint();
  }
  static bool readied = false;
  if (readied) return;
  readied = true;
  // Their first show would load the menu's font, the dialog style's images and
  // a plugin to read them, and shape and render their texts: 2 to 5 ms each.
  // The menu is built over the main window, where the right press opens it, so
  // that press finds it built; a window gone by then is not touched.
  CMenu::DrawOffScreenAfterFirstPaint(IDR_MENU, 0, pMain, std::move(menuStates));
  AfterFirstPaint([] {
    CGameOverDlg dlg;
    dlg.DrawOffScreen();
  });
}
