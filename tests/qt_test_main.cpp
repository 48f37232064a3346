// Window tests run offscreen (or where TESSIK_TEST_PLATFORM says) with one
// application object for the whole run.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "res/tables.h"

int main(int argc, char** argv) {
  // A test may ask for a real window system (an X server of its own).
  const QByteArray platform = qgetenv("TESSIK_TEST_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  CWinApp theApp;
  // The game's own dialogs and menu, as the program registers them at start.
  AfxRegisterTemplates(ResourceTemplates());
  return RUN_ALL_TESTS();
}
