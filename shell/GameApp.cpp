#include "shell/GameApp.h"

#include "platform/ui/play_sound.h"
#include "res/images.h"
#include "rules/seams.h"
#include "shell/MainDlg.h"
#include "shell/comforts.h"
#include "shell/gamefolder.h"

namespace {
void ShowMessage(const char* text) { AfxMessageBox(text); }
}  // namespace

void InstallPlatformSeams() {
  AfxRegisterTemplates(ResourceTemplates());
  AfxRegisterImage(IDR_MAINFRAME, kIcon128, kIcon128Size);
  AfxRegisterImage(IDB_BACKDROP, kBitmap138, kBitmap138Size);
  g_pfnMessageBox = ShowMessage;
  // Every cue passes the player's sound switch on its way to the platform.
  g_pfnPlaySound = SwitchedPlaySound;
}

BOOL CGameApp::InitInstance() {
  if (!AfxOleInit()) {
    AfxMessageBox("OLE Init Fail!");
    return FALSE;
  }
  // Only a game that can show its window takes a game folder.
  if (!WorkingFolderHoldsGameFiles()) EnterGameFolder(ProgramFolder(), TESSIK_GAMEDIR_FROM_BIN);
  InstallPlatformSeams();
  CMainDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
