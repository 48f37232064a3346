// Window tests run offscreen (or where TESSIK_TEST_PLATFORM says) with one
// application object for the whole run.
#include <QApplication>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/ui/ui.h"
#include "res/tables.h"

int main(int argc, char** argv) {
  // A test may ask for a real window system (an X server of its own).
  const QByteArray platform = qgetenv("TESSIK_TEST_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
  ::testing::InitGoogleTest(&argc, argv);
  // The build lists the tests of every binary: no window system for that.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Without a runtime folder (as root, or over ssh) Qt would name the one it
  // makes up in every test's output: the run gets a private one instead.
  std::string runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    runtime = (std::filesystem::temp_directory_path() / "tessik-runtime-XXXXXX").string();
    if (mkdtemp(runtime.data()))
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
    else
      runtime.clear();
  }
  struct Remove {
    const std::string& dir;
    ~Remove() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } remove{runtime};
  QApplication app(argc, argv);
  CWinApp theApp;
  // The game's own dialogs and menu, as the program registers them at start.
  AfxRegisterTemplates(ResourceTemplates());
  return RUN_ALL_TESTS();
}
