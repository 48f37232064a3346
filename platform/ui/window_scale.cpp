// The window scale from the command line and the environment. The toolkit reads
// its scale settings once, when the application object is made.
#include "platform/ui/window_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool WholeScale(const char* text, int* out) {
  const char* end = text + std::strlen(text);
  int v = 0;
  const auto [p, ec] = std::from_chars(text, end, v);
  if (ec != std::errc() || p != end || v < 1 || v > kMaxWindowScale) return false;
  *out = v;
  return true;
}

std::string RoundFactor(const std::string& text) {
  double f = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, f);
  if (ec != std::errc() || p != end || !std::isfinite(f)) return text;
  const double whole = std::floor(f + 0.5);
  return std::to_string(whole < 1 ? 1 : whole > 1000 ? 1000 : int(whole));
}

// How many arguments an option of the toolkit's X plugin takes up (the option
// and its value), else 0. Only that plugin takes them, so a command line that
// starts the game on X would otherwise stop it on Wayland.
int XPluginOption(int i, int argc, char** argv) {
  const char* arg = argv[i];
  if (arg[0] == '-' && arg[1] == '-') ++arg;  // the toolkit takes either dash
  for (const char* flag : {"-nograb", "-dograb"})
    if (std::strcmp(arg, flag) == 0) return 1;
  for (const char* option : {"-display", "-name", "-title", "-geometry", "-visual"})
    if (std::strcmp(arg, option) == 0 && i + 1 < argc) return 2;
  return 0;
}

}  // namespace

int ParseWindowScale(int argc, char** argv, std::string* error) {
  static constexpr char kOption[] = "--scale";
  int scale = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = nullptr;
    if (std::strcmp(arg, kOption) == 0) {
      if (i + 1 >= argc) {
        if (error) *error = "tessik: --scale needs a whole number from 1 to " + std::to_string(kMaxWindowScale);
        return -1;
      }
      value = argv[++i];
    } else if (std::strncmp(arg, kOption, sizeof kOption - 1) == 0 && arg[sizeof kOption - 1] == '=') {
      value = arg + sizeof kOption;
    } else {
      continue;  // the toolkit's own options, and whatever else, are not ours
    }
    if (!WholeScale(value, &scale)) {
      if (error)
        *error = "tessik: --scale wants a whole number from 1 to " + std::to_string(kMaxWindowScale) +
                 ", not \"" + value + "\"";
      return -1;
    }
  }
  return scale;
}

std::string UnknownArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
      ++i;
    else if (const int taken = XPluginOption(i, argc, argv))
      i += taken - 1;
    else if (std::strcmp(argv[i], "--") == 0)
      return i + 1 < argc ? argv[i + 1] : "";  // the end of the options; the game takes no file
    else if (std::strncmp(argv[i], "--scale=", 8) != 0)
      return argv[i];
  }
  return "";
}

std::string WholeScaleFactors(const std::string& list) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t semi = list.find(';', start);
    const std::string entry = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos)
      out += RoundFactor(entry);
    else
      out += entry.substr(0, eq + 1) + RoundFactor(entry.substr(eq + 1));
    if (semi == std::string::npos) break;
    out += ';';
    start = semi + 1;
  }
  return out;
}

void PrepareWindowScale(int scale) {
  if (scale > 0) {
    // The screen's own factor would come on top of the one asked for, and so
    // would its DPI on every font sized in points (menus, message boxes).
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    setenv("QT_FONT_DPI", "96", 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    return;
  }
  // Each part of the toolkit's factor whole makes the product whole: the
  // factor of the desktop's settings by the rounding policy, the explicit ones here.
  setenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round", 1);
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
    if (const char* v = std::getenv(name); v && *v) setenv(name, WholeScaleFactors(v).c_str(), 1);
}

int FittingWindowScale(int asked, int areaW, int areaH, int w, int h) {
  if (areaW <= 0 || areaH <= 0 || w <= 0 || h <= 0) return asked;
  int scale = asked;
  while (scale > 1 && (w * scale > areaW || h * scale > areaH)) --scale;
  return scale;
}

void PlaceOnArea(int* x, int* y, int w, int h, int left, int top, int right, int bottom) {
  auto onto = [](int v, int size, int lo, int hi) { return std::max(lo, std::min(v, hi - size)); };
  *x = onto(*x, w, left, right);
  *y = onto(*y, h, top, bottom);
}
