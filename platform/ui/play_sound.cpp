// Wave playback on QSoundEffect, with the game's two policies on top.
#include "platform/ui/play_sound.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A file we can hand to the player: a readable RIFF/WAVE file.
bool IsWaveFile(const char* file) {
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  char head[12] = {};
  const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head &&
                  std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
  std::fclose(f);
  return ok;
}

// The real player, loaded from its module once the first window shows, so that
// the start needs none of it. A sound asked for before then waits and starts
// when the player is there; until then it counts as playing.
class CDeferredSoundBackend : public CSoundBackend {
 public:
  bool IsPlaying() override { return m_player ? m_player->IsPlaying() : !m_pending.empty(); }
  bool Play(const char* file) override {
    if (!IsWaveFile(file)) return false;
    if (m_player) return m_player->Play(file);
    if (!m_failed) m_pending = file;
    return true;
  }
  void PlayDefault() override {
    if (qApp) QApplication::beep();
  }
  void Stop() override {
    m_pending.clear();
    if (m_player) m_player->Stop();
  }

  void Load() {
    if (m_player || m_failed) return;
    using Make = CSoundBackend* (*)();
    Make make = nullptr;
    for (const std::string& path : ModulePaths()) {
      if (void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        make = reinterpret_cast<Make>(dlsym(lib, "TessikMakeSoundBackend"));
        if (make) break;
      }
    }
    if (!make) {
      // No player: the game runs silently, as without an audio device.
      m_failed = true;
      m_pending.clear();
      return;
    }
    m_player.reset(make());
    // The player holds Qt objects: it goes with the application object, not
    // after it with the static objects.
    if (qApp) qAddPostRoutine([] { Release(); });
    if (!m_pending.empty()) m_player->Play(m_pending.c_str());
    m_pending.clear();
  }
  static void Release();

 private:
  // Next to the program first, then wherever the loader looks.
  static std::vector<std::string> ModulePaths() {
    std::vector<std::string> paths;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      std::string dir(exe, std::size_t(n));
      dir.erase(dir.rfind('/') + 1);
      paths.push_back(dir + kModule);
    }
    paths.push_back(kModule);
    return paths;
  }
  static constexpr const char* kModule = "libtessik_sound.so";

  std::unique_ptr<CSoundBackend> m_player;
  std::string m_pending;
  bool m_failed = false;
};

CSoundBackend* g_pBackend = nullptr;

CDeferredSoundBackend& RealBackend() {
  static CDeferredSoundBackend real;
  return real;
}

void CDeferredSoundBackend::Release() {
  RealBackend().m_player.reset();
  RealBackend().m_failed = true;  // no player after the application is gone
}

CSoundBackend* Backend() { return g_pBackend ? g_pBackend : &RealBackend(); }

bool FileExists(const char* file) {
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

void LoadSoundBackend() { RealBackend().Load(); }

CSoundBackend* SetSoundBackend(CSoundBackend* backend) {
  CSoundBackend* before = g_pBackend;
  g_pBackend = backend;
  return before;
}

int PlatformPlaySound(const char* file, unsigned flags) {
  CSoundBackend* b = Backend();
  if (!file) {
    b->Stop();
    return 1;
  }
  // A cue yields to any sound still playing; it is dropped, not queued.
  if ((flags & SND_NOSTOP) && b->IsPlaying()) return 0;
  const bool silentIfMissing = flags & SND_NODEFAULT;
  if (!FileExists(file)) {
    if (silentIfMissing) return 0;
    b->Stop();
    b->PlayDefault();
    return 1;
  }
  b->Stop();
  if (b->Play(file)) return 1;
  if (silentIfMissing) return 0;
  b->PlayDefault();
  return 1;
}
