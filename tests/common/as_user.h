// Runs part of a test as an ordinary user. Root ignores file permissions, so a
// test of them drops its rights in a forked child (to "nobody"), or skips.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <functional>

namespace testcommon {

// The exit code of a child that could not drop its rights.
constexpr int kNoOrdinaryUser = 254;

inline uid_t OrdinaryUid() {
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}
inline gid_t OrdinaryGid() {
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}

// fn's result (0 for a pass, a code of the test's own for a failure), run as
// an ordinary user: in a child that gave up root, or here when we are not root.
// No gtest assertion may run inside fn; the caller checks the code and the files.
inline int RunAsOrdinaryUser(const std::function<int()>& fn) {
  if (geteuid() != 0) return fn();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return kNoOrdinaryUser;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(OrdinaryGid()) != 0 || setuid(OrdinaryUid()) != 0 ||
        geteuid() == 0)
      _exit(kNoOrdinaryUser);
    const int code = fn();
    std::fflush(nullptr);
    _exit(code & 0xFF);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 253;
  return WEXITSTATUS(status);
}

// Hands a file or folder under the temporary directory to the ordinary user (a
// no-op when we are not root). Anything else is a fault of the test: it stops.
inline void GiveToOrdinaryUser(const std::filesystem::path& p) {
  if (geteuid() != 0) return;
  const std::string tmp = std::filesystem::canonical(std::filesystem::temp_directory_path()).string() + "/";
  if (std::filesystem::weakly_canonical(std::filesystem::absolute(p)).string().rfind(tmp, 0) != 0) std::abort();
  [[maybe_unused]] const int r = chown(p.c_str(), OrdinaryUid(), OrdinaryGid());
}

}  // namespace testcommon

#define SKIP_WITHOUT_ORDINARY_USER(code)                                                     \
  if ((code) == testcommon::kNoOrdinaryUser)                                                 \
  GTEST_SKIP() << "cannot drop root rights to an ordinary user, and root ignores file "     \
                  "permissions: skipped"
