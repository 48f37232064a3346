// Failing stand-ins for the system calls of the safe file writer, and the
// directory listing that shows what a save left behind.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/safe_file.h"

namespace testcommon {

// Bytes the failing write lets through before it fails.
inline long g_writeBudget = 0;

inline ssize_t WriteThenFail(int fd, const void* buf, std::size_t n) {
  if (g_writeBudget <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t k = std::min<std::size_t>(n, std::size_t(g_writeBudget));
  g_writeBudget -= long(k);
  return ::write(fd, buf, k);
}
inline int FailingFsync(int) {
  errno = EIO;
  return -1;
}
inline int FailingRename(int, const char*, int, const char*) {
  errno = EXDEV;
  return -1;
}

// The real calls; for the injected ones, put one of the above in a field.
inline SafeFileCalls WithWrite(long budget) {
  g_writeBudget = budget;
  SafeFileCalls c = RealSafeFileCalls();
  c.write = WriteThenFail;
  return c;
}
inline SafeFileCalls WithFsync(int (*fsync)(int)) {
  SafeFileCalls c = RealSafeFileCalls();
  c.fsync = fsync;
  return c;
}
inline SafeFileCalls WithFailingRename() {
  SafeFileCalls c = RealSafeFileCalls();
  c.renameat = FailingRename;
  return c;
}

// One way for a save to fail, and the calls that make it fail so (made when
// the save is about to run: a write's budget starts then).
struct InjectedFault {
  std::string what;
  std::function<SafeFileCalls()> calls;
};

// A write that fails after 0, 1, half and all but one of the size bytes of
// the new text, an fsync that fails, and a rename that fails.
inline std::vector<InjectedFault> InjectedFaults(long size) {
  std::vector<InjectedFault> out;
  for (long budget : {0L, 1L, size / 2, size - 1})
    out.push_back({"write fails after " + std::to_string(budget) + " bytes", [budget] { return WithWrite(budget); }});
  out.push_back({"fsync fails", [] { return WithFsync(FailingFsync); }});
  out.push_back({"rename fails", [] { return WithFailingRename(); }});
  return out;
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Puts the real calls back when a test ends, whatever it injected.
struct RealCallsAfter {
  ~RealCallsAfter() { SafeFileSystemCalls() = RealSafeFileCalls(); }
};

}  // namespace testcommon
