/*
 * Picks a display platform from a request or, without one, by probing X before Wayland, and builds
 * the Wayland socket path. An empty string means no result.
 */
#include "platform/ui/display_choice.h"

#include <cstring>
#include <sys/un.h>

std::string AskedPlatform(int argc, char** argv, const char* env) {
  std::string asked;
  // The last flag wins, and a trailing flag without a value is ignored.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) asked = argv[++i];
  if (asked.empty() && env) asked = env;
  return asked;
}

std::string ChoosePlatform(const std::string& asked, const std::function<bool()>& xOpens,
                           const std::function<bool()>& waylandOpens) {
  if (asked.empty()) {
    if (xOpens()) return "xcb";
    if (waylandOpens()) return "wayland";
    return "";
  }
  std::size_t start = 0;
  // With "xcb:a;wayland", end is 5 and the name is "xcb"; if X fails, start becomes 6.
  while (start <= asked.size()) {
    std::size_t end = asked.find(';', start);
    if (end == std::string::npos) end = asked.size();
    // A name may carry options after a colon ("xcb:...").
    const std::string name = asked.substr(start, asked.find(':', start) < end ? asked.find(':', start) - start
                                                                              : end - start);
    if (name == "xcb") {
      // Returns the whole list, options and untried entries included, not just the name that
      // matched.
      if (xOpens()) return asked;
    } else if (name.rfind("wayland", 0) == 0) {
      if (waylandOpens()) return asked;
    } else if (!name.empty()) {
      return asked;  // offscreen, minimal, ...: nothing to connect to
    }
    start = end + 1;
  }
  return "";
}

std::string WaylandSocketPath(const char* display, const char* runtimeDir) {
  std::string path = display && *display ? display : "wayland-0";
  if (path[0] != '/') {
    if (!runtimeDir || !*runtimeDir) return "";
    path = std::string(runtimeDir) + "/" + path;
  }
  // Strictly less, so the terminating NUL still fits in sun_path.
  return path.size() < sizeof(sockaddr_un::sun_path) ? path : "";
}
