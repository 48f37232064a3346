// Window tests run offscreen with one application object for the whole run.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/ui.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  CWinApp theApp;
  return RUN_ALL_TESTS();
}
