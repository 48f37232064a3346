// Which platform plugin a start takes, and which displays it tries on the way.
#include "platform/ui/display_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ChoiceCase {
  const char* asked;
  bool x, wayland;         // what each display would answer
  const char* want;        // the plugin started, "" for none
  const char* tried;       // the probes called, in order
};

class DisplayChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoice, PicksThePluginAndTriesOnlyWhatDecides) {
  const ChoiceCase& c = GetParam();
  std::string tried;
  const std::string got = ChoosePlatform(
      c.asked, [&] { tried += 'x'; return c.x; }, [&] { tried += 'w'; return c.wayland; });
  EXPECT_EQ(got, c.want);
  EXPECT_EQ(tried, c.tried);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChoice,
    ::testing::Values(
        // Nothing asked: the X server first (Xwayland in a Wayland session), then Wayland.
        ChoiceCase{"", true, true, "xcb", "x"}, ChoiceCase{"", true, false, "xcb", "x"},
        ChoiceCase{"", false, true, "wayland", "xw"}, ChoiceCase{"", false, false, "", "xw"},
        // A plugin asked for is kept, and only its own display decides.
        ChoiceCase{"wayland", true, true, "wayland", "w"}, ChoiceCase{"wayland", true, false, "", "w"},
        ChoiceCase{"xcb", true, true, "xcb", "x"}, ChoiceCase{"xcb", false, true, "", "x"},
        ChoiceCase{"wayland-egl", false, true, "wayland-egl", "w"},
        ChoiceCase{"xcb:nograb", true, false, "xcb:nograb", "x"},
        // A list is tried in its order; it starts when any entry can.
        ChoiceCase{"wayland;xcb", true, false, "wayland;xcb", "wx"},
        ChoiceCase{"wayland;xcb", false, true, "wayland;xcb", "w"},
        ChoiceCase{"wayland;xcb", false, false, "", "wx"},
        // Plugins without a display start as they are.
        ChoiceCase{"offscreen", false, false, "offscreen", ""},
        ChoiceCase{"minimal", false, false, "minimal", ""}));

TEST(AskedPlatform, CommandLineOverTheEnvironment) {
  std::string a0 = "tessik", a1 = "-platform", a2 = "wayland", a3 = "--platform", a4 = "xcb", a5 = "--scale";
  char* both[] = {a0.data(), a1.data(), a2.data()};
  EXPECT_EQ(AskedPlatform(3, both, "xcb"), "wayland");
  char* last[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
  EXPECT_EQ(AskedPlatform(5, last, nullptr), "xcb");
  // A trailing -platform names nothing; the environment holds.
  char* dangling[] = {a0.data(), a5.data(), a1.data()};
  EXPECT_EQ(AskedPlatform(3, dangling, "offscreen"), "offscreen");
  EXPECT_EQ(AskedPlatform(1, both, nullptr), "");
}

}  // namespace

namespace {

TEST(WaylandSocketPath, AsTheCompositorsClientsFindIt) {
  struct Case {
    const char* display;
    const char* runtime;
    std::string want;
  };
  const std::string longName(120, 'w');
  const Case cases[] = {
      {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1"},
      {nullptr, "/run/user/1000", "/run/user/1000/wayland-0"},  // unset: the first socket
      {"", "/run/user/1000", "/run/user/1000/wayland-0"},
      {"/tmp/own/socket", nullptr, "/tmp/own/socket"},          // a path needs no runtime folder
      {"wayland-1", nullptr, ""},
      {"wayland-1", "", ""},
      {longName.c_str(), "/run/user/1000", ""},                  // longer than a socket address holds
  };
  for (const Case& c : cases)
    EXPECT_EQ(WaylandSocketPath(c.display, c.runtime), c.want)
        << (c.display ? c.display : "(unset)") << " in " << (c.runtime ? c.runtime : "(unset)");
}

}  // namespace
