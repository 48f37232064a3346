#include "shell/GameApp.h"

static CGameApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
