// The window scale from the command line and the toolkit's factors made whole.
// Refused values and their messages are checked on the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/window_scale.h"

namespace {

int Parse(std::vector<std::string> args, std::string* error = nullptr) {
  args.insert(args.begin(), "tessik");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseWindowScale(int(args.size()), argv.data(), error);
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
