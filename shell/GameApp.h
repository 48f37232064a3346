// The application object: starts the platform and runs the main window.
#pragma once
#include "platform/ui/ui.h"
#include "res/resource.h"

class CGameApp : public CWinApp {
 public:
  BOOL InitInstance() override;
};

// Connects the game's seams (message box, sound, images) to the platform.
void InstallPlatformSeams();
