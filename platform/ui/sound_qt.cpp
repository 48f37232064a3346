// The sound back end on QSoundEffect. Built as a module of its own: Qt
// Multimedia, its audio client and the network library it pulls in load only
// once the game's window is up (see LoadSoundBackend).
#include <QAudioDevice>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

#include "platform/ui/play_sound.h"

namespace {

class CQtSoundBackend : public CSoundBackend {
 public:
  bool IsPlaying() override {
    if (!m_effect) return false;
    return m_effect->isPlaying() || m_effect->status() == QSoundEffect::Loading;
  }
  // The caller has checked that file is a wave file.
  bool Play(const char* file) override {
    // Without an audio device the game runs silently.
    if (!qApp || QMediaDevices::audioOutputs().isEmpty()) return true;
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromUtf8(file)).absoluteFilePath()));
    m_effect->play();
    return true;
  }
  void PlayDefault() override {}  // the caller beeps
  void Stop() override {
    if (m_effect) m_effect->stop();
    m_effect.reset();
  }

 private:
  std::unique_ptr<QSoundEffect> m_effect;
};

}  // namespace

extern "C" CSoundBackend* TessikMakeSoundBackend() { return new CQtSoundBackend; }
