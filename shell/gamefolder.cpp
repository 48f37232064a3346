#include "shell/gamefolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "shell/mapcfg.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScoreFile = "score.dat";  // in every level set's folder

// One copied file: the installed file's size and times when it was copied,
// and the copy's modification time right after. A copy with that size and
// time is as it was copied; an installed file with other times is a new one.
struct Shipped {
  long long size = 0;
  long long installedTime = 0;  // modified
  long long installedNode = 0;  // status changed: a new install changes it whatever the file's dates
  long long copyTime = 0;
  bool operator==(const Shipped&) const = default;
};
using Record = std::map<std::string, Shipped>;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

Record ReadRecord(const fs::path& file) {
  Record r;
  std::FILE* f = OpenRegularFile(file.c_str(), "r");
  if (!f) return r;
  char line[4096];
  while (ReadLine(f, line, sizeof line)) {
    StripLineEnd(line);
    Shipped s;
    int at = 0;
    if (std::sscanf(line, "%lld %lld %lld %lld %n", &s.size, &s.installedTime, &s.installedNode, &s.copyTime,
                    &at) == 4 && line[at])
      r[line + at] = s;
  }
  std::fclose(f);
  return r;
}

bool WriteRecord(const fs::path& file, const Record& r) {
  CSafeFile out(file.c_str());
  if (!out.Get()) return false;
  for (const auto& [rel, s] : r)
    std::fprintf(out.Get(), "%lld %lld %lld %lld %s\n", s.size, s.installedTime, s.installedNode, s.copyTime,
                 rel.c_str());
  return out.Commit();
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
// leaves a half file; the copy is the player's to write.
bool CopyShipped(const fs::path& from, const fs::path& to) {
  bool ok = false;
  const std::string bytes = Slurp(from, &ok);
  if (!ok) return false;
  CSafeFile out(to.c_str());
  if (!out.Get()) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.Get()) != bytes.size()) return false;
  if (!out.Commit()) return false;
  std::error_code ec;
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return true;
}

// The player's files, wherever they are in the folder.
bool PlayersOwn(const fs::path& name) {
  return name == kMapCfgFile || name == kScoreFile || name == kShippedFilesRecord;
}

void Fail(std::string* why, const std::string& text) {
  if (why && why->empty()) *why = text;
}

}  // namespace

bool HoldsGameFiles(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "Back1.bmp", ec) || fs::is_regular_file(dir / "Stone2.bmp", ec);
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
  fs::create_directories(user, ec);
  if (!fs::is_directory(user, ec)) {
    Fail(why, "cannot create " + user.string() + (ec ? ": " + ec.message() : ""));
    return false;
  }
  const fs::path recordFile = user / kShippedFilesRecord;
  const Record before = ReadRecord(recordFile);
  Record after;
  bool ok = true;
  std::set<std::string> seen;

  fs::recursive_directory_iterator it(installed, fs::directory_options::skip_permission_denied, ec), end;
  if (ec) {
    Fail(why, "cannot read " + installed.string() + ": " + ec.message());
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      Fail(why, "cannot read " + installed.string() + ": " + ec.message());
      ok = false;
      break;
    }
    const fs::path from = it->path();
    const std::string rel = from.lexically_relative(installed).string();
    const fs::path to = user / rel;
    const fs::file_status have = fs::symlink_status(to, ec);
    if (PlayersOwn(from.filename())) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink(ec)) {
      // The link between the two spellings of the level set: made once.
      if (!fs::exists(have)) fs::copy_symlink(from, to, ec);
      continue;
    }
    if (it->is_directory(ec)) {
      if (!fs::exists(have)) fs::create_directory(to, ec);
      if (!fs::is_directory(to, ec)) it.disable_recursion_pending();  // something of the player's there
      continue;
    }
    struct stat src, dst;
    if (!it->is_regular_file(ec) || stat(from.c_str(), &src) != 0) continue;
    seen.insert(rel);

    const Shipped now{src.st_size, Nanoseconds(src.st_mtim), Nanoseconds(src.st_ctim), 0};
    const auto old = before.find(rel);
    bool copy = false;
    if (lstat(to.c_str(), &dst) != 0) {
      copy = true;
    } else if (S_ISREG(dst.st_mode)) {
      const bool untouched = old != before.end() && old->second.size == dst.st_size &&
                             old->second.copyTime == Nanoseconds(dst.st_mtim);
      Shipped same = now;
      same.copyTime = Nanoseconds(dst.st_mtim);
      if (untouched && old->second == same)
        after[rel] = old->second;  // up to date
      else if (untouched)
        copy = true;  // a new install of a file the player left alone
      else if (SameContent(from, to))
        after[rel] = same;  // as shipped, though not as recorded (restored, or the record lost)
      // else the player's version, kept from now on
    }
    if (!copy) continue;
    if (!CopyShipped(from, to) || lstat(to.c_str(), &dst) != 0) {
      Fail(why, "cannot write " + to.string());
      ok = false;
      continue;
    }
    after[rel] = now;
    after[rel].copyTime = Nanoseconds(dst.st_mtim);
  }

  // Copies of files no longer installed go, unless the player changed them.
  for (const auto& [rel, s] : before) {
    const fs::path to = user / rel;
    struct stat dst;
    if (!seen.count(rel) && lstat(to.c_str(), &dst) == 0 && S_ISREG(dst.st_mode) && dst.st_size == s.size &&
        Nanoseconds(dst.st_mtim) == s.copyTime)
      fs::remove(to, ec);
  }

  if (after != before && !WriteRecord(recordFile, after)) {
    Fail(why, "cannot write " + recordFile.string());
    ok = false;
  }
  return ok;
}

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

fs::path EnterGameFolder(const fs::path& programDir, const fs::path& installedFromProgram) {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (HoldsGameFiles(".")) return here;
  const auto enter = [&](const fs::path& dir) {
    fs::current_path(dir, ec);
    return ec ? here : dir;
  };
  if (programDir.empty()) return here;
  if (HoldsGameFiles(programDir)) return enter(programDir);
  if (installedFromProgram.empty()) return here;
  const fs::path installed = (programDir / installedFromProgram).lexically_normal();
  if (!HoldsGameFiles(installed)) return here;

  const fs::path user = UserGameFolder();
  std::string why = user.empty() ? "no home folder is known" : "";
  if (!user.empty() && UpdateUserGameFolder(installed, user, &why)) {
    const fs::path entered = enter(user);
    if (entered == user) return user;
    why = "cannot enter " + user.string() + ": " + ec.message();
  }
  std::fprintf(stderr, "tessik: no game folder of the player's own (%s); playing in %s\n", why.c_str(),
               installed.c_str());
  return enter(installed);
}
