// The application object: starts the platform and runs the main window.
#pragma once
#include <memory>

#include "platform/ui/ui.h"
#include "res/resource.h"

class CMainDlg;

class CGameApp : public CWinApp {
 public:
  CGameApp();
  ~CGameApp() override;
  void BeforeWindowSystem() override;
  BOOL InitInstance() override;

 private:
  // Made before the window system starts, so that its pictures are read while
  // the toolkit comes up; run and gone in InitInstance.
  std::unique_ptr<CMainDlg> m_pMainDlg;
};

// Connects the game's seams (message box, sound, images) to the platform.
void InstallPlatformSeams();
