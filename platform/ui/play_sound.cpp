// Wave playback on QSoundEffect, with the game's two policies on top.
#include "platform/ui/play_sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/base/files.h"

namespace {

// A file we can hand to the player: a readable RIFF/WAVE file.
bool IsWaveFile(const char* file) {
  std::FILE* f = OpenRegularFile(file, "rb");
  if (!f) return false;
  char head[12] = {};
  const bool ok = std::fread(head, 1, sizeof head, f) == sizeof head &&
                  std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
  std::fclose(f);
  return ok;
}

class CQtSoundBackend : public CSoundBackend {
 public:
  bool IsPlaying() override {
    if (!m_effect) return false;
    return m_effect->isPlaying() || m_effect->status() == QSoundEffect::Loading;
  }
  bool Play(const char* file) override {
    if (!IsWaveFile(file)) return false;
    // Without an audio device the game runs silently.
    if (!qApp || QMediaDevices::audioOutputs().isEmpty()) return true;
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromUtf8(file)).absoluteFilePath()));
    m_effect->play();
    return true;
  }
  void PlayDefault() override {
    if (qApp) QApplication::beep();
  }
  void Stop() override {
    if (m_effect) m_effect->stop();
    m_effect.reset();
  }

 private:
  std::unique_ptr<QSoundEffect> m_effect;
};

CSoundBackend* g_pBackend = nullptr;

// The real player holds Qt objects, so it must go before the application
// object does: never a function-static, whose destructor runs after main.
std::unique_ptr<CQtSoundBackend>& RealBackend() {
  static std::unique_ptr<CQtSoundBackend> real;
  return real;
}

CSoundBackend* Backend() {
  if (g_pBackend) return g_pBackend;
  std::unique_ptr<CQtSoundBackend>& real = RealBackend();
  if (!real) {
    real = std::make_unique<CQtSoundBackend>();
    // Whoever owns the application object, its end frees the player too.
    static bool registered = false;
    if (qApp && !registered) {
      qAddPostRoutine(ReleaseSound);
      registered = true;
    }
  }
  return real.get();
}

// A sound file that is not there or cannot be read is named on the console,
// once per file.
bool FileExists(const char* file) {
  std::FILE* f = OpenRegularFile(file, "rb");
  if (!f) {
    const int err = errno;
    static std::set<std::string> reported;
    char cwd[4096];
    const std::string where = getcwd(cwd, sizeof cwd) ? cwd : "";
    if (reported.insert(where + "/" + file).second) ReportGameFile(file, err);
    return false;
  }
  std::fclose(f);
  return true;
}

}  // namespace

void ReleaseSound() {
  RealBackend().reset();
  // The effect hands its audio sink to deleteLater, and no event loop runs
  // any more: delete it now, or its live stream meets the audio back end's
  // teardown at exit.
  if (qApp) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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
