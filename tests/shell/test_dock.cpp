#include <gtest/gtest.h>

#include "shell/dock.h"

namespace {

struct Case {
  const char* what;
  CRect main, work;
  int left, top;
};

TEST(DockBeside, LeftWhereItFitsElseRightElseInsideTheWorkArea) {
  const CRect screen{0, 0, 1280, 800};
  const Case cases[] = {
      {"room on the left", {400, 220, 1040, 620}, screen, 150, 220},
      {"left edge exactly at the screen's edge", {250, 100, 890, 500}, screen, 0, 100},
      {"start-up place: no room on the left", {100, 100, 740, 500}, screen, 740, 100},
      {"right edge exactly at the screen's edge", {100, 100, 740, 500}, {0, 0, 990, 800}, 740, 100},
      {"no room on either side", {100, 100, 740, 500}, {0, 0, 800, 600}, 0, 100},
      {"main window off the right edge", {1000, 100, 1640, 500}, screen, 750, 100},
      {"main window off the left edge", {-500, 100, 140, 500}, screen, 140, 100},
      {"work area below a top panel", {300, 10, 940, 410}, {0, 32, 1280, 800}, 50, 32},
      {"main window low on the screen", {300, 700, 940, 1100}, screen, 50, 550},
      {"second screen on the right", {1400, 100, 2040, 500}, {1280, 0, 2560, 1024}, 2040, 100},
  };
  for (const Case& c : cases) {
    const CRect at = DockBeside(c.main, c.work, 250);
    EXPECT_EQ(at.left, c.left) << c.what;
    EXPECT_EQ(at.top, c.top) << c.what;
    EXPECT_EQ(at.Width(), 250) << c.what;
    EXPECT_EQ(at.Height(), 250) << c.what;
  }
}

}  // namespace
