#include "shell/gamefolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "shell/folderplan.h"

namespace fs = std::filesystem;
using namespace folderplan;

namespace {

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// The record is the game's own: a link or anything else in its place is never
// followed. *dropped counts the lines that are not taken.
Record ReadRecord(const fs::path& file, int* dropped) {
  Record r;
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return r;
  struct stat st;
  std::FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
  if (!f) {
    close(fd);
    return r;
  }
  char line[4096];
  while (ReadLine(f, line, sizeof line)) {
    StripLineEnd(line);
    Shipped s;
    int at = 0;
    if (std::sscanf(line, "%lld %lld %lld %lld %n", &s.size, &s.installedTime, &s.installedNode, &s.copyTime,
                    &at) == 4 && StaysInside(line + at))
      r[line + at] = s;
    else
      ++*dropped;
  }
  std::fclose(f);
  return r;
}

bool WriteRecord(const fs::path& file, const Record& r, std::string* error) {
  // The writer goes through a link; the record replaces one instead.
  struct stat st;
  if (lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && unlink(file.c_str()) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  CSafeFile out(file.c_str());
  if (!out.Get()) {
    *error = std::strerror(errno ? errno : EACCES);
    return false;
  }
  for (const auto& [rel, s] : r)
    std::fprintf(out.Get(), "%lld %lld %lld %lld %s\n", s.size, s.installedTime, s.installedNode, s.copyTime,
                 rel.c_str());
  if (out.Commit()) return true;
  *error = std::strerror(errno ? errno : EIO);
  return false;
}

// Everything below root, links and all, none of them followed. A folder that
// cannot be read is listed as kOther, so that nothing is put into it blind.
void ListFolder(const fs::path& root, const std::string& rel, Listing& out, std::vector<std::string>& errors) {
  const fs::path dir = rel.empty() ? root : root / rel;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string child = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    Entry e;
    e.kind = S_ISREG(st.st_mode) ? Entry::kFile
             : S_ISDIR(st.st_mode) ? Entry::kFolder
             : S_ISLNK(st.st_mode) ? Entry::kLink
                                   : Entry::kOther;
    e.size = st.st_size;
    e.modified = Nanoseconds(st.st_mtim);
    e.changed = Nanoseconds(st.st_ctim);
    if (e.kind == Entry::kLink) e.target = fs::read_symlink(it->path(), ec).string();
    ec.clear();
    out[child] = e;
    if (e.kind == Entry::kFolder) ListFolder(root, child, out, errors);
  }
  if (ec) {
    errors.push_back("cannot read " + dir.string() + ": " + ec.message());
    if (!rel.empty()) out[rel].kind = Entry::kOther;
  }
}

std::string Slurp(const fs::path& p, bool* ok) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *ok = !in.bad() && in.is_open();
  return bytes;
}

bool SameContent(const fs::path& a, const fs::path& b) {
  bool okA = false, okB = false;
  return Slurp(a, &okA) == Slurp(b, &okB) && okA && okB;
}

// Copies through the safe writer, so that a start that is cut short never
// leaves a half file; the copy is the player's to write. Only onto nothing
// (copy) or a plain file (replace): the writer would follow a link.
bool CopyShipped(const fs::path& from, const fs::path& to, bool replace, std::string* error) {
  struct stat st;
  const bool there = lstat(to.c_str(), &st) == 0;
  if (there != replace || (there && !S_ISREG(st.st_mode))) {
    *error = "changed while the game started";
    return false;
  }
  bool ok = false;
  const std::string bytes = Slurp(from, &ok);
  if (!ok) {
    *error = "cannot read " + from.string();
    return false;
  }
  errno = 0;
  CSafeFile out(to.c_str());
  const bool written = out.Get() && std::fwrite(bytes.data(), 1, bytes.size(), out.Get()) == bytes.size() &&
                       out.Commit();
  if (!written) {
    *error = std::strerror(errno ? errno : EACCES);
    return false;
  }
  std::error_code ec;
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return true;
}

bool Below(const std::string& rel, const std::set<std::string>& folders) {
  for (std::size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
    if (folders.count(rel.substr(0, slash))) return true;
  return false;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& p : parts) all += (all.empty() ? "" : "; ") + p;
  return all;
}

// Makes the folder and those above it; *stopped names the one that could not
// be made and why.
bool MakeFolderChain(const fs::path& dir, std::string* stopped) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *stopped = dir.string() + ": " + std::strerror(ENOTDIR);
    return false;
  }
  const fs::path parent = dir.parent_path();
  if (parent != dir && !parent.empty() && !MakeFolderChain(parent, stopped)) return false;
  if (mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return true;
  *stopped = dir.string() + ": " + std::strerror(errno);
  return false;
}

// The player's folder is made only in a folder of this user's own (or the
// system's): root started with another player's data home (su, sudo -E) would
// otherwise leave that player a folder of root's that they cannot write.
bool AnotherUsersFolder(const fs::path& dir, std::string* why) {
  fs::path at = dir;
  struct stat st;
  bool found = false;
  while (!(found = stat(at.c_str(), &st) == 0) && at.has_parent_path() && at.parent_path() != at)
    at = at.parent_path();
  if (!found || st.st_uid == geteuid() || st.st_uid == 0) return false;
  if (why) *why = "cannot use " + dir.string() + ": " + at.string() + " is another user's";
  return true;
}

// One folder at a time, so that the reason given is the one that stopped it (a
// home the player may not write: "Permission denied" at ~/.local, not "No such
// file" at the folder below it).
bool MakeFolders(const fs::path& dir, std::string* why) {
  std::string stopped;
  if (MakeFolderChain(dir, &stopped)) return true;
  const std::string own = dir.string() + ": ";
  if (why) *why = "cannot create " + (stopped.rfind(own, 0) == 0 ? stopped : own + stopped);
  return false;
}

// Two starts at once (a double click on the menu entry) take turns: the second
// finds the folder brought up to date, where each would otherwise see the
// other's copies appear and give up the folder. The lock is on the folder
// above the player's, since every save in the player's folder locks that one.
class CUpdateLock {
 public:
  explicit CUpdateLock(const fs::path& user) {
    m_fd = open(user.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A start that hangs must not hang this one too: after a while it goes on.
    for (int i = 0; m_fd >= 0 && i < 3000; ++i) {
      if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      usleep(10 * 1000);
    }
  }
  ~CUpdateLock() {
    if (m_fd >= 0) close(m_fd);  // and with it the lock
  }
  CUpdateLock(const CUpdateLock&) = delete;
  CUpdateLock& operator=(const CUpdateLock&) = delete;

 private:
  int m_fd = -1;
};

}  // namespace

bool HoldsGameFiles(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "Back1.bmp", ec) || fs::is_regular_file(dir / "Stone2.bmp", ec);
}

bool WorkingFolderHoldsGameFiles() {
  struct stat st;
  for (const char* art : {"Back1.bmp", "Stone2.bmp"})
    if (stat(art, &st) == 0 && S_ISREG(st.st_mode)) return true;
  return false;
}

fs::path UserGameFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return fs::path(data) / "tessik";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return {};
  return fs::path(home) / ".local" / "share" / "tessik";
}

bool UpdateUserGameFolder(const fs::path& installed, const fs::path& user, std::string* why) {
  std::error_code ec;
  if (AnotherUsersFolder(user, why) || !MakeFolders(user, why)) return false;
  CUpdateLock lock(user);
  std::vector<std::string> errors;
  Listing from, mine;
  ListFolder(installed, "", from, errors);
  ListFolder(user, "", mine, errors);
  const fs::path recordFile = user / kShippedFilesRecord;
  int dropped = 0;
  const Record before = ReadRecord(recordFile, &dropped);
  Plan plan = MakePlan(from, mine, before, [&](const std::string& rel) {
    return SameContent(installed / rel, user / rel);
  });

  std::set<std::string> failedFolders;  // what was to go into them is not named again
  for (const Action& a : plan.actions) {
    if (Below(a.rel, failedFolders)) {
      plan.record.erase(a.rel);
      continue;
    }
    const fs::path to = user / a.rel;
    std::string error;
    switch (a.step) {
      case Step::kMakeFolder:
        if (!fs::create_directory(to, ec) || ec) {
          errors.push_back("cannot create " + to.string() + ": " + (ec ? ec.message() : "something is there"));
          failedFolders.insert(a.rel);
        }
        break;
      case Step::kMakeLink:
        fs::create_symlink(from.at(a.rel).target, to, ec);
        if (ec) errors.push_back("cannot create " + to.string() + ": " + ec.message());
        break;
      case Step::kCopy:
      case Step::kReplace: {
        struct stat st;
        if (!CopyShipped(installed / a.rel, to, a.step == Step::kReplace, &error) || lstat(to.c_str(), &st) != 0) {
          errors.push_back("cannot write " + to.string() + ": " + (error.empty() ? "gone" : error));
          // A copy that failed is recorded as it was before, or not at all.
          const auto old = before.find(a.rel);
          if (old != before.end())
            plan.record[a.rel] = old->second;
          else
            plan.record.erase(a.rel);
          break;
        }
        plan.record[a.rel].copyTime = Nanoseconds(st.st_mtim);
        break;
      }
      case Step::kRemove: {
        struct stat st;
        if (lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(to.c_str()) != 0) {
          errors.push_back("cannot remove " + to.string() + ": " + std::strerror(errno));
          plan.record[a.rel] = before.at(a.rel);  // still the shipped copy: it goes next time
        }
        break;
      }
      case Step::kKeep:
        break;
    }
  }

  std::string error;
  if ((plan.record != before || dropped) && !WriteRecord(recordFile, plan.record, &error))
    errors.push_back("cannot write " + recordFile.string() + ": " + error);
  if (!plan.unreachable.empty() && errors.empty() && why)
    *why = "levels the game will not reach, after a gap in their folder's numbers: " + Join(plan.unreachable);
  if (why && !errors.empty()) *why = Join(errors);
  return errors.empty();
}

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

bool WorkingFolderIsInstalled(const char* installedFromProgram) {
  if (!installedFromProgram || !*installedFromProgram) return false;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  std::string dir(exe, std::size_t(n));
  dir.erase(dir.rfind('/') + 1);
  struct stat installed, here;
  return stat((dir + installedFromProgram).c_str(), &installed) == 0 && stat(".", &here) == 0 &&
         installed.st_dev == here.st_dev && installed.st_ino == here.st_ino;
}

fs::path EnterGameFolder(const fs::path& programDir, const fs::path& installedFromProgram) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  // Started in the installed folder itself (cd there, then tessik), the game
  // plays in the player's folder all the same: the install is not written to.
  const bool inInstalled = !programDir.empty() && !installedFromProgram.empty() &&
                           fs::equivalent(".", programDir / installedFromProgram, ec);
  if (HoldsGameFiles(".") && !inInstalled) return here;
  const auto enter = [&](const fs::path& dir) {
    fs::current_path(dir, ec);
    return ec ? here : dir;
  };
  if (programDir.empty()) return here;
  if (HoldsGameFiles(programDir)) return enter(programDir);
  if (installedFromProgram.empty()) return here;
  const fs::path installed = (programDir / installedFromProgram).lexically_normal();
  if (!HoldsGameFiles(installed)) return here;
  // The install's files are the package's: not even root saves among them,
  // whichever folder the game plays in (a level set may be chosen there).
  ProtectFolderFromWrites(installed.c_str());

  const fs::path user = UserGameFolder();
  std::string why = user.empty() ? "no home folder is known" : "";
  if (!user.empty() && UpdateUserGameFolder(installed, user, &why)) {
    const fs::path entered = enter(user);
    if (entered == user) {
      if (!why.empty()) std::fprintf(stderr, "tessik: in %s, %s\n", user.c_str(), why.c_str());
      return user;
    }
    why = "cannot enter " + user.string() + ": " + ec.message();
  }
  std::fprintf(stderr, "tessik: no game folder of the player's own (%s); playing in %s\n", why.c_str(),
               installed.c_str());
  return enter(installed);
}
