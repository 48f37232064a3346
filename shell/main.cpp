/*
 * Runs AfxWinMain unless HandleInfoOptions gives an exit code, zero or more.
 */
#include "shell/GameApp.h"
#include "shell/comforts.h"

static CGameApp theApp;

int main(int argc, char** argv) {
  if (const int r = HandleInfoOptions(argc, argv); r >= 0) return r;
  return AfxWinMain(argc, argv);
}
