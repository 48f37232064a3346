#include "platform/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A descriptor of a regular file open for reading, or -1 with errno set: a
// FIFO, a device or a folder in its place counts as missing (ENOENT, EISDIR).
// Non-blocking, so that opening a FIFO without a writer returns at once.
int OpenRegularFd(const char* path) {
  if (!path) {
    errno = ENOENT;
    return -1;
  }
  const int fd = FileOpenSystemCall()(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    close(fd);
    errno = dir ? EISDIR : ENOENT;
    return -1;
  }
  return fd;
}

int RealOpen(const char* path, int flags) { return ::open(path, flags); }

}  // namespace

FileOpenCall& FileOpenSystemCall() {
  static FileOpenCall call = RealOpen;
  return call;
}

long ReadFileHead(const char* path, void* buf, std::size_t size) {
  const int fd = OpenRegularFd(path);
  if (fd < 0) return -1;
  // A regular file never blocks a read, whatever the flag says.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, static_cast<char*>(buf) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  close(fd);
  return long(got);
}

std::FILE* OpenRegularFile(const char* path, const char* mode) {
  const int fd = OpenRegularFd(path);
  if (fd < 0) return nullptr;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

bool ReadLine(std::FILE* f, char* buf, int size) {
  if (!std::fgets(buf, size, f)) {
    buf[0] = '\0';
    return false;
  }
  std::size_t len = std::strlen(buf);
  // A piece that ends in CR: the LF that completes the pair is the next character.
  if (len > 0 && buf[len - 1] == '\r') {
    const int next = std::fgetc(f);
    if (next == '\n') {
      buf[len - 1] = '\n';
      return true;
    }
    if (next != EOF) std::ungetc(next, f);
  }
  if (len >= 2 && buf[len - 2] == '\r' && buf[len - 1] == '\n') {
    buf[len - 2] = '\n';
    buf[len - 1] = '\0';
  }
  return true;
}

int StripLineEnd(char* line) {
  int removed = 0;
  size_t len = std::strlen(line);
  while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) {
    line[--len] = '\0';
    ++removed;
  }
  return removed;
}

bool ParseInt(const char* p, int& out) {
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  out = static_cast<int>(v);
  return true;
}

int LeadingInt(const char* text) {
  int v = 0;
  return ParseInt(text, v) ? v : 0;
}

namespace {

// The folder of path as PlayerPath gives it, with its trailing separator, and the name.
void SplitForPlayer(const char* path, std::string& dir, std::string& name) {
  const std::string p = path ? path : "";
  const std::size_t slash = p.rfind('/');
  name = slash == std::string::npos ? p : p.substr(slash + 1);
  dir = slash == std::string::npos ? "." : p.substr(0, slash + 1);
  char real[PATH_MAX];
  std::error_code ec;
  if (realpath(dir.c_str(), real))
    dir = real;
  else
    dir = std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
}

}  // namespace

std::string PlayerPath(const char* path) {
  std::string dir, name;
  SplitForPlayer(path, dir, name);
  return dir + name;
}

namespace {
thread_local int t_nHeldReports = 0;
}  // namespace

CHeldGameFileReports::CHeldGameFileReports() { ++t_nHeldReports; }
CHeldGameFileReports::~CHeldGameFileReports() { --t_nHeldReports; }

void ReportGameFile(const char* path, int err, const char* reason) {
  if (t_nHeldReports > 0) return;
  std::string dir, name;
  SplitForPlayer(path, dir, name);
  std::fprintf(stderr, "tessik: cannot read the game file \"%s\" in %s: %s\n", name.c_str(),
               dir.c_str(), reason ? reason : std::strerror(err));
}
