// The window scale from the command line and the toolkit's factors made whole.
// Refused values and their messages are checked on the real program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/window_scale.h"

namespace {

// f(argc, argv) on the program's command line with these arguments.
template <class F>
auto OnCommandLine(std::vector<std::string> args, F f) {
  args.insert(args.begin(), "tessik");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return f(int(args.size()), argv.data());
}

int Parse(std::vector<std::string> args, std::string* error = nullptr) {
  return OnCommandLine(std::move(args), [&](int argc, char** argv) { return ParseWindowScale(argc, argv, error); });
}

TEST(WindowScale, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int scale;
  } const cases[] = {
      {{}, 0},
      {{"--scale", "2"}, 2},
      {{"--scale=10"}, 10},
      {{"--scale", "1"}, 1},
      {{"--scale", "2", "--scale=3"}, 3},
      // The toolkit's options and look-alikes are not ours, nor is a value after them.
      {{"-platform", "offscreen", "--scaled", "4", "-scale", "5"}, 0},
      {{"-display", ":1", "--scale", "4", "-style", "Fusion"}, 4},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Parse(c.args, &error), c.scale) << ::testing::PrintToString(c.args);
    EXPECT_EQ(error, "");
  }
  std::string error;
  EXPECT_EQ(Parse({"--scale", "0", "--scale", "2"}, &error), -1) << "a bad value stops the parse";
  EXPECT_NE(error.find("\"0\""), std::string::npos) << error;
}

// What the toolkit left of the command line: ours, or the first one that is not.
TEST(WindowScale, UnknownArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string unknown;
  } const cases[] = {
      {{}, ""},
      {{"--scale", "2", "--scale=3"}, ""},
      {{"--scale"}, "--scale"},
      {{"--scaled", "4"}, "--scaled"},
      {{"level.lvl"}, "level.lvl"},
      // "--" ends the options, as wrappers and launchers pass it; the game takes
      // nothing after it.
      {{"--"}, ""},
      {{"--scale", "2", "--"}, ""},
      {{"--", "level.lvl"}, "level.lvl"},
      {{"--", "--scale", "2"}, "--scale"},
      {{"--", "--"}, "--"},
      // What the toolkit takes on X alone is left on the line elsewhere (Wayland).
      {{"-name", "tessik", "--display", ":1", "-geometry", "+0+0", "-nograb"}, ""},
      {{"-title", "Tessik", "-visual"}, "-visual"},
      {{"-sync"}, "-sync"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OnCommandLine(c.args, UnknownArgument), c.unknown) << ::testing::PrintToString(c.args);
}

TEST(WindowScale, FactorsRoundToWholeOnes) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.5", "2"}, {"1.49", "1"}, {"2.5", "3"}, {"2", "2"}, {"0.5", "1"}, {"-3", "1"}, {"0", "1"},
      {"DP-1=1.5;HDMI-1=2.6", "DP-1=2;HDMI-1=3"},
      {"1.25;2.75", "1;3"},
      // What the toolkit would not read either stays for it to ignore.
      {"big", "big"}, {"DP-1=x;1.5", "DP-1=x;2"}, {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(WholeScaleFactors(in), want) << in;
}

}  // namespace

namespace {

TEST(WindowScale, LoweredToTheLargestThatFitsTheUsableArea) {
  struct Case {
    int asked, areaW, areaH, scale;
  } const cases[] = {
      {3, 1600, 1000, 2},  // 1920 x 1200 does not fit
      {2, 1600, 1000, 2},  // exactly the screen's height
      {2, 1280, 770, 1},   // 1280 x 800 less a panel of 30 rows
      {10, 3840, 2160, 5},
      {4, 600, 300, 1},    // never below 1
      {3, 0, 0, 3},        // the area is not known
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittingWindowScale(c.asked, c.areaW, c.areaH, 640, 400), c.scale)
        << c.asked << " on " << c.areaW << " x " << c.areaH;
}

TEST(WindowScale, AWindowThatFitsOpensOnTheArea) {
  struct Case {
    const char* what;
    int x, y, w, h;
    int left, top, right, bottom;
    int wantX, wantY;
  } const cases[] = {
      {"inside already", 100, 100, 640, 400, 0, 0, 1280, 800, 100, 100},
      {"scale 2 start on 1600 x 1000 under a top panel", 100, 100, 640, 400, 0, 15, 800, 500, 100, 100},
      {"past the right and the bottom", 300, 300, 640, 400, 0, 0, 800, 500, 160, 100},
      {"left of a second screen's area", -50, 10, 640, 400, 1280, 0, 2560, 1024, 1280, 10},
      {"too large: its top-left corner stays on", 100, 100, 640, 400, 0, 0, 600, 300, 0, 0},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    PlaceOnArea(&x, &y, c.w, c.h, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(x, c.wantX) << c.what;
    EXPECT_EQ(y, c.wantY) << c.what;
  }
}

}  // namespace
