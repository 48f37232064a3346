#include "shell/first_shows.h"

#include "platform/ui/ui.h"
#include "res/resource.h"
#include "shell/GameOverDlg.h"

void ReadyFirstShows(CWnd* pMain, std::function<void(CMenu&)> menuStates) {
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
