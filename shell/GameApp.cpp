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

CGameApp::CGameApp() = default;
CGameApp::~CGameApp() = default;

namespace {
// Only a game that can show its window takes a game folder.
std::unique_ptr<CMainDlg> MakeMainDlg() {
  if (!WorkingFolderHoldsGameFiles() || WorkingFolderIsInstalled(TESSIK_GAMEDIR_FROM_BIN))
    EnterGameFolder(ProgramFolder(), TESSIK_GAMEDIR_FROM_BIN);
  InstallPlatformSeams();
  return std::make_unique<CMainDlg>();
}
}  // namespace

void CGameApp::BeforeWindowSystem() {
  if (m_pMainDlg) return;
  m_pMainDlg = MakeMainDlg();
  m_pMainDlg->ReadPicturesEarly();
}

BOOL CGameApp::InitInstance() {
  std::unique_ptr<CMainDlg> dlg = std::move(m_pMainDlg);
  if (!AfxOleInit()) {
    AfxMessageBox("OLE Init Fail!");
    return FALSE;
  }
  if (!dlg) dlg = MakeMainDlg();
  m_pMainWnd = dlg.get();
  dlg->DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
