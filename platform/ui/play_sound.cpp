// Wave playback through the player module, with the game's two policies on top.
#include "platform/ui/play_sound.h"

#include <QApplication>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/base/files.h"

namespace {

// The real player, loaded from its module once the first window shows, so that
// the start needs none of it. A sound asked for before then waits and starts
// when the player is there; until then it counts as playing.
class CDeferredSoundBackend : public CSoundBackend {
 public:
  bool IsPlaying() override { return m_player ? m_player->IsPlaying() : !m_pending.empty(); }
  // The caller has checked that file is a wave file.
  bool Play(const char* file) override {
    if (!m_ready) {
      m_pending = file;
      return true;
    }
    if (!m_player && m_make) {
      m_player.reset(m_make(SoundPlayerSays));  // again after a release
      // Whoever owns the application object, its end frees the player too.
      static bool registered = false;
      if (qApp && !registered) {
        qAddPostRoutine(ReleaseSound);
        registered = true;
      }
    }
    if (m_player) return m_player->Play(file);
    return true;  // no player: silent, as without an audio device
  }
  void PlayDefault() override {
    if (qApp) QApplication::beep();
  }
  void Stop() override {
    m_pending.clear();
    if (m_player) m_player->Stop();
  }
  void Forget(const char* file) override {
    if (m_player) m_player->Forget(file);
  }

  void Load() {
    if (m_ready) return;
    m_ready = true;
    // The light player first; the one on the server's own library where the
    // light one cannot reach the server.
    for (const char* module : kModules) {
      for (const std::string& path : ModulePaths(module)) {
        if (void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
          const auto takes = reinterpret_cast<bool (*)()>(dlsym(lib, "TessikSoundBackendTakes"));
          m_make = takes && !takes() ? nullptr : reinterpret_cast<Make>(dlsym(lib, "TessikMakeSoundBackend"));
          if (m_make) break;
          dlclose(lib);
        }
      }
      if (m_make) break;
    }
    const std::string pending = std::move(m_pending);
    m_pending.clear();
    if (!pending.empty()) Play(pending.c_str());
  }
  // The player's thread speaks through the toolkit: it goes before the
  // application object does.
  static void Release();

 private:
  using Make = CSoundBackend* (*)(SoundSay);
  // Next to the program first (the build's game directory), then where the
  // install puts it relative to the program, then wherever the loader looks.
  static std::vector<std::string> ModulePaths(const char* module) {
    std::vector<std::string> paths;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      std::string dir(exe, std::size_t(n));
      dir.erase(dir.rfind('/') + 1);
      paths.push_back(dir + module);
#ifdef TESSIK_MODULEDIR_FROM_BIN
      paths.push_back(dir + TESSIK_MODULEDIR_FROM_BIN "/" + module);
#endif
    }
    paths.push_back(module);
    return paths;
  }
  static constexpr const char* kModules[] = {"libtessik_sound_native.so", "libtessik_sound.so"};

  Make m_make = nullptr;
  std::unique_ptr<CSoundBackend> m_player;
  std::string m_pending;
  bool m_ready = false;
};

CSoundBackend* g_pBackend = nullptr;

// Inside a call into the player, on this thread: what the toolkit says then
// is the player's. The player's own thread speaks through SoundPlayerSays.
thread_local int g_nInSound = 0;
// The sound server refused the game: no more tries, each would say so again.
std::atomic<bool> g_bRefused{false};

struct CInSound {
  CInSound() { ++g_nInSound; }
  ~CInSound() { --g_nInSound; }
};

CDeferredSoundBackend& RealBackend() {
  static CDeferredSoundBackend real;
  return real;
}

void CDeferredSoundBackend::Release() { RealBackend().m_player.reset(); }

CSoundBackend* Backend() { return g_pBackend ? g_pBackend : &RealBackend(); }

enum class SoundFile { Missing, NotWave, Wave };

// What the file is, from one open: not there or unreadable (named on the
// console, once per file), or whether it is a RIFF/WAVE file the player takes.
SoundFile ReadSoundFileKind(const char* file) {
  char head[12] = {};
  const long got = ReadFileHead(file, head, sizeof head);
  if (got < 0) {
    const int err = errno;
    static std::set<std::string> reported;
    char cwd[4096];
    const std::string where = getcwd(cwd, sizeof cwd) ? cwd : "";
    if (reported.insert(where + "/" + file).second) ReportGameFile(file, err);
    return SoundFile::Missing;
  }
  const bool wave = got == long(sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
                    std::memcmp(head + 8, "WAVE", 4) == 0;
  return wave ? SoundFile::Wave : SoundFile::NotWave;
}

// What a file was when last read, and which file that was: a cue whose file
// is still that one reads nothing, and one stat(2) tells. A file removed,
// rewritten or another under the name (the working folder changed) is read
// again, by the player too.
struct CKnownFile {
  struct stat st;
  SoundFile kind;
};
std::map<std::string, CKnownFile, std::less<>> g_known;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

SoundFile CheckSoundFile(CSoundBackend* b, const char* file) {
  struct stat st;
  const bool there = stat(file, &st) == 0 && S_ISREG(st.st_mode);
  const auto it = g_known.find(std::string_view(file));
  if (it != g_known.end()) {
    if (there && SameFile(st, it->second.st)) return it->second.kind;
    g_known.erase(it);
    b->Forget(file);
  }
  const SoundFile kind = ReadSoundFileKind(file);
  if (there) g_known.emplace(file, CKnownFile{st, kind});
  return kind;
}

}  // namespace

void LoadSoundBackend() {
  CInSound in;
  RealBackend().Load();
}

void SoundPlayerSays(const char* text) {
  CInSound in;
  qWarning("%s", text);
}

bool SoundMessage(const char* text) {
  if (!text || g_nInSound == 0) return false;
  static constexpr char kDenied[] = "Access denied";
  if (std::strstr(text, kDenied) && !g_bRefused.exchange(true))
    std::fprintf(stderr, "tessik: the sound server refused the game (%s); playing without sound\n", kDenied);
  return true;
}

void ReleaseSound() {
  CInSound in;
  CDeferredSoundBackend::Release();
}

CSoundBackend* SetSoundBackend(CSoundBackend* backend) {
  CSoundBackend* before = g_pBackend;
  g_pBackend = backend;
  g_bRefused = false;
  g_known.clear();
  RealBackend().Forget(nullptr);
  return before;
}

int PlatformPlaySound(const char* file, unsigned flags) {
  CSoundBackend* b = Backend();
  CInSound in;
  if (!file) {
    b->Stop();
    return 1;
  }
  if (g_bRefused) return 0;
  // A cue yields to any sound still playing; it is dropped, not queued.
  if ((flags & SND_NOSTOP) && b->IsPlaying()) return 0;
  const bool silentIfMissing = flags & SND_NODEFAULT;
  const SoundFile kind = CheckSoundFile(b, file);
  if (kind == SoundFile::Missing) {
    if (silentIfMissing) return 0;
    b->Stop();
    b->PlayDefault();
    return 1;
  }
  b->Stop();
  if (kind == SoundFile::Wave && b->Play(file)) return 1;
  if (silentIfMissing) return 0;
  b->PlayDefault();
  return 1;
}
