// Measures a program from outside: the time from its start until its first
// window is viewable on the X server, its resident memory some time after the
// start, and the processor time it takes over a span of wall time.
//
//   tessik_startwatch [--rss-after MS] [--cpu-after MS --cpu-for MS] -- program args...
//
// Prints "map_ms=... rss_kb=... cpu_share=..." (the last two when asked for).
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long RssKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// User plus system time of the process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime is 14, stime 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void SleepUntil(Clock::time_point t) { std::this_thread::sleep_until(t); }

}  // namespace

int main(int argc, char** argv) {
  long rssAfter = -1, cpuAfter = -1, cpuFor = -1;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return 2;
    if (a == "--rss-after") rssAfter = std::atol(argv[++i]);
    else if (a == "--cpu-after") cpuAfter = std::atol(argv[++i]);
    else if (a == "--cpu-for") cpuFor = std::atol(argv[++i]);
    else return 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [--rss-after MS] [--cpu-after MS --cpu-for MS] -- program args...\n", argv[0]);
    return 2;
  }

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }
  // Every window mapped on the screen shows up as a MapNotify on its root.
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(argv[i], argv + i);
    _exit(127);
  }

  double mapMs = -1;
  pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (mapMs < 0) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY && mapMs < 0) mapMs = Ms(Clock::now() - t0);
      std::free(e);
    }
    if (mapMs >= 0) break;
    if (Ms(Clock::now() - t0) > 30000 || waitpid(pid, nullptr, WNOHANG) == pid) break;
    poll(&pfd, 1, 50);
  }

  long rss = -1;
  if (rssAfter >= 0) {
    SleepUntil(t0 + std::chrono::milliseconds(rssAfter));
    rss = RssKb(pid);
  }
  double share = -1;
  if (cpuAfter >= 0 && cpuFor > 0) {
    SleepUntil(t0 + std::chrono::milliseconds(cpuAfter));
    const double c0 = CpuSeconds(pid);
    const Clock::time_point w0 = Clock::now();
    if (const char* click = std::getenv("STARTWATCH_CLICK")) {
      // A shell command that puts the program in the state to watch (a click).
      if (std::system(click) != 0) std::fprintf(stderr, "click command failed\n");
    }
    SleepUntil(w0 + std::chrono::milliseconds(cpuFor));
    share = (CpuSeconds(pid) - c0) / (Ms(Clock::now() - w0) / 1000.0);
  }

  kill(pid, SIGTERM);
  int status = 0;
  for (int k = 0; k < 50 && waitpid(pid, &status, WNOHANG) == 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  xcb_disconnect(c);

  if (mapMs < 0) {
    std::fprintf(stderr, "no window was mapped\n");
    return 1;
  }
  std::printf("map_ms=%.2f", mapMs);
  if (rss >= 0) std::printf(" rss_kb=%ld", rss);
  if (share >= 0) std::printf(" cpu_share=%.6f", share);
  std::printf("\n");
  return 0;
}
