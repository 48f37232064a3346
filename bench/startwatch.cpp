// Measures a program from outside: the time from its start until its first
// window is viewable on the X server, its resident memory some time after the
// start, and the processor time it takes over a span of wall time.
//
//   tessik_startwatch [--rss-after MS] [--cpu-after MS --cpu-for MS [--click-after MS]] -- program args...
//
// With STARTWATCH_CLICK set, that shell command runs at --click-after (else as
// the span starts).
//
// Prints "map_ms=... rss_kb=... cpu_share=..." (the last two when asked for).
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <poll.h>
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

// Nanoseconds every thread of the process has been on a processor, by thread.
// The scheduler's own count: the clock ticks of /proc/PID/stat are too coarse
// for a program that takes microseconds a second.
void ReadThreadTimes(pid_t pid, std::map<long, unsigned long long>& times) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(dir + "/" + e->d_name + "/schedstat");
    unsigned long long ns = 0;
    // A thread that is gone keeps the last figure read for it.
    if (f >> ns) times[std::atol(e->d_name)] = ns;
  }
  closedir(d);
}

unsigned long long Sum(const std::map<long, unsigned long long>& times) {
  unsigned long long all = 0;
  for (const auto& [tid, ns] : times) all += ns;
  return all;
}

void SleepUntil(Clock::time_point t) { std::this_thread::sleep_until(t); }

}  // namespace

int main(int argc, char** argv) {
  long rssAfter = -1, cpuAfter = -1, cpuFor = -1, clickAfter = -1;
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
    else if (a == "--click-after") clickAfter = std::atol(argv[++i]);
    else return 2;
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [--rss-after MS] [--cpu-after MS --cpu-for MS [--click-after MS]] -- program args...\n", argv[0]);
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
    if (const char* click = std::getenv("STARTWATCH_CLICK")) {
      // A shell command that puts the program in the state to watch (a click),
      // given time to settle before the span starts.
      SleepUntil(t0 + std::chrono::milliseconds(clickAfter >= 0 ? clickAfter : cpuAfter));
      if (std::system(click) != 0) std::fprintf(stderr, "click command failed\n");
    }
    SleepUntil(t0 + std::chrono::milliseconds(cpuAfter));
    std::map<long, unsigned long long> before, after;
    ReadThreadTimes(pid, before);
    after = before;
    const Clock::time_point w0 = Clock::now(), end = w0 + std::chrono::milliseconds(cpuFor);
    // Read often enough that a thread that ends within the span is not lost.
    for (Clock::time_point t = w0; t < end;) {
      t = std::min(end, t + std::chrono::milliseconds(100));
      SleepUntil(t);
      ReadThreadTimes(pid, after);
    }
    share = double(Sum(after) - Sum(before)) / 1e9 / (Ms(Clock::now() - w0) / 1000.0);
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
  if (share >= 0) std::printf(" cpu_share=%.9f", share);
  std::printf("\n");
  return 0;
}
