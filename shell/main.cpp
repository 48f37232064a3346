#include <cstdio>
#include <unistd.h>

#include "shell/GameApp.h"

static CGameApp theApp;

int main(int argc, char** argv) {
  const int rc = AfxWinMain(argc, argv);
  // Our own Qt objects are gone with the application object, and every file
  // was written when it was saved. What is left are the libraries' own
  // globals: the audio client's teardown in the exit handlers races its
  // thread (an abort in about one exit of thirty with a live sound server).
  std::fflush(nullptr);
  _exit(rc);
}
