#include "shell/first_shows.h"

#include "platform/ui/ui.h"
#include "res/resource.h"
#include "shell/GameOverDlg.h"

void ReadyFirstShows() {
  static bool readied = false;
  if (readied) return;
  readied = true;
  // Their first show would load the menu's font, the dialog style's images and
  // a plugin to read them, and shape and render their texts: 2 to 5 ms each.
  // No owner: a popup takes no font or colours from the window it opens over,
  // and a window gone by then is not touched.
  AfterFirstPaint([] {
    CMenu menu;
    if (!menu.LoadMenu(IDR_MENU)) return;
    if (CMenu* popup = menu.GetSubMenu(0)) popup->DrawOffScreen(nullptr);
  });
  AfterFirstPaint([] {
    CGameOverDlg dlg;
    dlg.DrawOffScreen();
  });
}
