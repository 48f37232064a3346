#include "platform/base/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Temporary files are ".<name>.tessik-XXXXXX" beside the file they replace:
// hidden, and never mistaken for a level or score file.
constexpr const char* kTempTag = ".tessik-";
constexpr int kTempRandom = 6;  // the X's of mkstemp

bool IsOurTempName(const char* name) {
  const std::size_t len = std::strlen(name), tag = std::strlen(kTempTag);
  if (name[0] != '.' || len < 1 + 1 + tag + kTempRandom) return false;
  const char* r = name + len - kTempRandom;
  if (std::strncmp(r - tag, kTempTag, tag) != 0) return false;
  for (int i = 0; i < kTempRandom; ++i) {
    const char c = r[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Follows symbolic links to the file they name, relative targets read from the
// link's folder. A loop ends at a link, which the writer then refuses.
std::string ResolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char to[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
    if (n <= 0) return path;
    to[n] = '\0';
    std::string next = to;
    const std::size_t slash = path.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return path;
}

// Another copy holds the folder only for the length of one save; a copy that
// hangs while it holds it must not hang this one too.
bool LockFolder(int dirFd) {
  for (int i = 0; i < 500; ++i) {
    if (flock(dirFd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// With the folder locked no save of this game is under way in it, so every
// temporary file of ours there is left over from a save that was killed.
void RemoveStaleIn(int dirFd) {
  const int scanFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scanFd < 0) return;
  DIR* d = fdopendir(scanFd);
  if (!d) {
    close(scanFd);
    return;
  }
  while (dirent* e = readdir(d)) {
    if (!IsOurTempName(e->d_name)) continue;
    struct stat st;
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dirFd, e->d_name, 0);
  }
  closedir(d);
}

ssize_t RealWrite(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }
int RealFsync(int fd) { return ::fsync(fd); }
int RealRenameat(int a, const char* from, int b, const char* to) { return ::renameat(a, from, b, to); }
int RealFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

bool WriteAll(int fd, const char* p, std::size_t n, ssize_t (*put)(int, const void*, std::size_t)) {
  while (n > 0) {
    const ssize_t w = put(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

// The folder no save may write into, by device and inode, so that any path to it counts.
bool g_protected = false;
dev_t g_protectedDev = 0;
ino_t g_protectedIno = 0;

// Whether the folder open as dirFd is the protected one or lies below it.
bool UnderProtectedFolder(int dirFd) {
  if (!g_protected) return false;
  int fd = dup(dirFd);
  bool under = false;
  for (int depth = 0; fd >= 0 && depth < 4096; ++depth) {
    struct stat st, up;
    if (fstat(fd, &st) != 0) break;
    if (st.st_dev == g_protectedDev && st.st_ino == g_protectedIno) {
      under = true;
      break;
    }
    const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = parent;
    if (fd < 0 || (fstat(fd, &up) == 0 && up.st_dev == st.st_dev && up.st_ino == st.st_ino)) break;
  }
  if (fd >= 0) close(fd);
  return under;
}

}  // namespace

void ProtectFolderFromWrites(const char* dir) {
  struct stat st;
  g_protected = dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
  g_protectedDev = g_protected ? st.st_dev : 0;
  g_protectedIno = g_protected ? st.st_ino : 0;
}

SafeFileCalls RealSafeFileCalls() { return SafeFileCalls{RealWrite, RealFsync, RealRenameat, RealFtruncate}; }

SafeFileCalls& SafeFileSystemCalls() {
  static SafeFileCalls calls = RealSafeFileCalls();
  return calls;
}

void RemoveStaleTempFiles(const char* dir) {
  const int fd = open(dir && *dir ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (!UnderProtectedFolder(fd) && LockFolder(fd)) {
    RemoveStaleIn(fd);
    flock(fd, LOCK_UN);
  }
  close(fd);
}

CSafeFile::CSafeFile(const char* path) { Open(path); }

void CSafeFile::Open(const char* path) {
  m_error = ENOENT;
  if (!path || !*path) return;
  m_target = ResolveLinks(path);
  const std::size_t slash = m_target.rfind('/');
  m_dir = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
  m_base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
  m_error = EISDIR;
  if (m_base.empty()) return;

  m_dirFd = open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_dirFd < 0) return Fail();
  if (UnderProtectedFolder(m_dirFd)) {
    m_error = kProtectedFolder;
    return;
  }
  if (!LockFolder(m_dirFd)) {
    m_error = EWOULDBLOCK;
    return;
  }
  m_locked = true;

  struct stat st;
  if (fstatat(m_dirFd, m_base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A FIFO, a folder, a link loop: not ours to replace.
    if (!S_ISREG(st.st_mode)) {
      m_error = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
      return;
    }
    // A file the user may not change stays as it is, even where the folder
    // would let a rename replace it.
    if (faccessat(m_dirFd, m_base.c_str(), W_OK, AT_EACCESS) != 0) return Fail();
    m_hadOld = true;
    m_oldMode = st.st_mode & 07777;
    m_oldUid = st.st_uid;
    m_oldGid = st.st_gid;
  } else if (errno != ENOENT) {
    return Fail();
  }

  RemoveStaleIn(m_dirFd);
  // A read-only folder can still take the new text in a file that is writable.
  if (faccessat(m_dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    if (!m_hadOld) return Fail();
    m_inPlace = true;
  }
  m_f = open_memstream(&m_buf, &m_size);
  if (!m_f) return Fail();
  m_error = 0;
}

void CSafeFile::Fail() { m_error = errno ? errno : EIO; }

CSafeFile::~CSafeFile() {
  if (m_f) std::fclose(m_f);
  std::free(m_buf);
  if (m_dirFd >= 0) {
    if (m_locked) flock(m_dirFd, LOCK_UN);
    close(m_dirFd);
  }
}

bool CSafeFile::Commit() {
  if (!m_f) return false;
  const bool streamOk = std::fflush(m_f) == 0 && !std::ferror(m_f);
  std::fclose(m_f);
  m_f = nullptr;
  if (!streamOk || !m_buf) {
    m_error = ENOMEM;
    return false;
  }
  if (!m_inPlace) {
    if (CommitByRename(m_buf, m_size)) return true;
    // Only a folder that refuses the new file, or refuses it the old one's
    // name (sticky, and the file another user's), leads to the direct write.
    if (!m_hadOld || (errno != EACCES && errno != EPERM)) return Fail(), false;
    m_inPlace = true;
  }
  if (CommitInPlace(m_buf, m_size)) return true;
  Fail();
  return false;
}

bool CSafeFile::CommitByRename(const char* data, std::size_t size) {
  const SafeFileCalls& sys = SafeFileSystemCalls();
  // A name near the folder's longest leaves no room for the tag: the
  // temporary file takes as much of it as fits.
  long nameMax = fpathconf(m_dirFd, _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  const std::size_t room = std::size_t(nameMax) - 1 - std::strlen(kTempTag) - kTempRandom;
  std::string tmp = m_dir + "/." + m_base.substr(0, room) + kTempTag + std::string(kTempRandom, 'X');
  const int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string tmpName = tmp.substr(tmp.rfind('/') + 1);

  mode_t mode;
  if (m_hadOld) {
    // Owner first: a change of owner may clear mode bits.
    if (fchown(fd, m_oldUid, m_oldGid) != 0) {
      [[maybe_unused]] const int groupOnly = fchown(fd, uid_t(-1), m_oldGid);
    }
    mode = m_oldMode;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;  // mkstemp's file is private; a new data file is not
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, data, size, sys.write) && sys.fsync(fd) == 0;
  int saved = errno;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlinkat(m_dirFd, tmpName.c_str(), 0);
    errno = saved == EACCES || saved == EPERM ? EIO : saved;  // rights were checked by mkstemp
    return false;
  }
  if (sys.renameat(m_dirFd, tmpName.c_str(), m_dirFd, m_base.c_str()) == 0) {
    // The rename is in the folder's data: sync it, so that a power cut keeps the new file.
    sys.fsync(m_dirFd);
    return true;
  }
  saved = errno;  // EPERM or EACCES: the folder will not let us replace this file
  unlinkat(m_dirFd, tmpName.c_str(), 0);
  errno = saved;
  return false;
}

bool CSafeFile::CommitInPlace(const char* data, std::size_t size) {
  const SafeFileCalls& sys = SafeFileSystemCalls();
  int fd = openat(m_dirFd, m_base.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // The old text, to put back should the new one not go in whole.
  std::string old;
  char chunk[4096];
  for (ssize_t n; (n = pread(fd, chunk, sizeof chunk, off_t(old.size()))) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    old.append(chunk, std::size_t(n));
  }
  // Over a longer old text the new one goes in padded to the old length, and is
  // synced before the cut: a save stopped between the two leaves NULs after
  // the new text, where every reader stops, never the old text's tail.
  std::string text(data, size);
  if (old.size() > size) text.append(old.size() - size, '\0');
  bool ok = lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text.data(), text.size(), sys.write) &&
            sys.fsync(fd) == 0 && sys.ftruncate(fd, off_t(size)) == 0 && sys.fsync(fd) == 0;
  int saved = errno;
  if (!ok) {
    if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.data(), old.size(), RealWrite) &&
        ftruncate(fd, off_t(old.size())) == 0) {
      ::fsync(fd);
    }
  }
  ok = close(fd) == 0 && ok;
  if (!ok && saved) errno = saved;
  return ok;
}

const char* SafeFileErrorText(int err) {
  switch (err) {
    case EWOULDBLOCK:
      return "another copy of the game kept its folder locked";
    case kNotARegularFile:
      return "something that is not a file is in its place";
    case kProtectedFolder:
      return "the installed game folder is not written to";
    default:
      return std::strerror(err);
  }
}
