/*
 * Checks where a dock 250 on a side goes next to a main window within a work area, using plain
 * rectangles and no real window. Each table row holds the input rectangles and the expected
 * outcome, and one loop passes them to DockBeside and compares both rectangles it returns.
 */
#include <gtest/gtest.h>

#include "shell/dock.h"

namespace {

struct Case {
  const char* what;
  CRect main, work;
  CRect dock;
  CRect movedMain;  // empty: the main window stays
};

TEST(DockBeside, BesideAboveBelowSmallerOrTheMainWindowMovesButNeverOverIt) {
  const CRect screen{0, 0, 1280, 800};
  // At scale 2, in the game's pixels: 1920 x 1080 and 1600 x 1000 screens.
  const CRect hd{0, 0, 960, 540}, wide{0, 0, 800, 500};
  // In the first row 400 - 250 = 150 is the dock's left edge. In the 800-wide area the 640-wide
  // main window leaves 160: moving it right costs 60 and moving it left 100, so it goes right and
  // the dock gets 0 to 160.
  const Case cases[] = {
      {"room on the left", {400, 220, 1040, 620}, screen, {150, 220, 400, 470}, {}},
      {"left edge exactly at the screen's edge", {250, 100, 890, 500}, screen, {0, 100, 250, 350}, {}},
      {"start-up place: no room on the left", {100, 100, 740, 500}, screen, {740, 100, 990, 350}, {}},
      {"right edge exactly at the screen's edge", {100, 100, 740, 500}, {0, 0, 990, 800}, {740, 100, 990, 350}, {}},
      {"main window off the right edge", {1000, 100, 1640, 500}, screen, {750, 100, 1000, 350}, {}},
      {"main window off the left edge", {-500, 100, 140, 500}, screen, {140, 100, 390, 350}, {}},
      {"work area below a top panel", {300, 10, 940, 410}, {0, 32, 1280, 800}, {50, 32, 300, 282}, {}},
      {"main window low on the screen", {300, 700, 940, 1100}, screen, {50, 550, 300, 800}, {}},
      {"second screen on the right", {1400, 100, 2040, 500}, {1280, 0, 2560, 1024}, {2040, 100, 2290, 350}, {}},
      {"no side: above", {100, 300, 740, 700}, {0, 0, 800, 1000}, {100, 50, 350, 300}, {}},
      {"no side: below", {100, 20, 740, 420}, {0, 0, 800, 1000}, {100, 420, 350, 670}, {}},
      {"1920 x 1080 at scale 2: narrower on the right", {100, 100, 740, 500}, hd, {740, 100, 960, 350}, {}},
      {"1600 x 1000 at scale 2: the main window moves the shorter way", {100, 100, 740, 500}, wide,
       {0, 100, 160, 350}, {160, 100, 800, 500}},
      {"... and once moved it stays", {160, 100, 800, 500}, wide, {0, 100, 160, 350}, {}},
      {"room only above and below: the main window moves down", {30, 100, 670, 500}, {0, 0, 700, 600},
       {30, 0, 280, 200}, {30, 200, 670, 600}},
      {"1400 x 900 at scale 2: only a strip is left, beside", {60, 50, 700, 450}, {0, 0, 700, 450},
       {0, 50, 60, 300}, {}},
      {"... and above, where that strip is the wider", {10, 30, 650, 430}, {0, 0, 660, 460},
       {10, 0, 260, 60}, {10, 60, 650, 460}},
      {"the main window fills the work area", {0, 0, 640, 400}, {0, 0, 640, 400}, {-250, 0, 0, 250}, {}},
  };
  for (const Case& c : cases) {
    const CDockPlace at = DockBeside(c.main, c.work, 250);
    EXPECT_EQ(at.dock, c.dock) << c.what;
    EXPECT_EQ(at.main, c.movedMain.IsRectEmpty() ? c.main : c.movedMain) << c.what;
    // Rectangles that only share an edge intersect in nothing, so a dock flush against the window
    // passes. The last row needs this too: with no room left the dock is expected outside the work
    // area, from x -250 to 0.
    EXPECT_TRUE(IntersectRects(at.dock, at.main).IsRectEmpty()) << c.what << ": over the main window";
  }
}

}  // namespace
