// The sound back end on Qt Multimedia's audio sink. Built as a module of its
// own: Qt Multimedia, its audio client and the network library it pulls in
// load only once the game's window is up (see LoadSoundBackend).
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QMediaDevices>
#include <cstdio>
#include <memory>

#include "platform/ui/play_sound.h"
#include "platform/ui/sound_span.h"

namespace {

// A sound that has not begun after this long never will; it stops holding
// the cues back.
constexpr long long kStartTimeoutMs = 2000;
// Silence after each sound: the sink drops what the server still holds when
// its data runs out, which would be the sound's last tenth of a second.
constexpr int kTailMs = 300;
// Larger wave files are not read whole.
constexpr long long kMaxWaveBytes = 64ll << 20;

QAudioFormat::SampleFormat SampleFormatOf(const CWaveInfo& w) {
  if (w.format == 1 && w.bits == 8) return QAudioFormat::UInt8;
  if (w.format == 1 && w.bits == 16) return QAudioFormat::Int16;
  if (w.format == 1 && w.bits == 32) return QAudioFormat::Int32;
  if (w.format == 3 && w.bits == 32) return QAudioFormat::Float;
  return QAudioFormat::Unknown;
}

class CQtSoundBackend : public CSoundBackend {
 public:
  // A sink destroyed while it plays still runs the feeds queued for it after
  // its stream is gone, and the sound library aborts the program; stopped
  // first, it takes none.
  ~CQtSoundBackend() override { Stop(); }
  // Heard, or about to be. The sink's own state says "active" for as long as
  // its stream to the server lives, which is longer than the sound.
  bool IsPlaying() override {
    if (!m_sink) return false;
    const long long now = SoundClockMs();
    if (!m_started) return m_sink->error() == QAudio::NoError && now < m_askedMs + kStartTimeoutMs;
    return m_span.Audible(now);
  }
  // The caller has checked that file is a wave file.
  bool Play(const char* file) override {
    // Without an audio device the game runs silently.
    if (!qApp) return true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return true;
    CWaveInfo info;
    std::FILE* f = OpenWave(file, &info);
    if (!f) return false;
    QAudioFormat format;
    format.setSampleRate(int(info.rate));
    format.setChannelCount(int(info.channels));
    format.setSampleFormat(SampleFormatOf(info));
    const bool playable = format.isValid() && info.dataSize <= kMaxWaveBytes &&
                          int(info.blockAlign) == format.bytesPerFrame();
    QByteArray pcm;
    if (playable) {
      const qint32 tail = format.bytesForDuration(kTailMs * 1000);
      pcm.resize(qsizetype(info.dataSize));
      const std::size_t got = std::fseek(f, long(info.dataOffset), SEEK_SET) == 0
                                  ? std::fread(pcm.data(), 1, std::size_t(info.dataSize), f)
                                  : 0;
      pcm.resize(qsizetype(got));
      pcm.append(QByteArray(qsizetype(tail), format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : 0));
    }
    std::fclose(f);
    if (!playable) return false;

    m_sink = std::make_unique<QAudioSink>(device, format);
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(pcm);
    m_buffer->open(QIODevice::ReadOnly);
    m_started = false;
    m_askedMs = SoundClockMs();
    const long lengthMs = long(info.dataSize * 1000 / info.byteRate);
    QAudioSink* sink = m_sink.get();
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink, lengthMs](QAudio::State state) {
      if (sink != m_sink.get()) return;
      if (state == QAudio::ActiveState && !m_started) {
        m_started = true;
        m_span.Start(SoundClockMs(), lengthMs);
      } else if (state == QAudio::IdleState) {
        sink->stop();  // all of it, silence too, has gone to the server
      }
    });
    m_sink->start(m_buffer.get());
    return true;
  }
  void PlayDefault() override {}  // the caller beeps
  void Stop() override {
    if (m_sink) m_sink->stop();
    m_sink.reset();
    m_buffer.reset();
    m_span.Clear();
  }

 private:
  std::unique_ptr<QAudioSink> m_sink;
  std::unique_ptr<QBuffer> m_buffer;
  bool m_started = false;
  long long m_askedMs = 0;
  CAudibleSpan m_span;
};

}  // namespace

extern "C" CSoundBackend* TessikMakeSoundBackend() { return new CQtSoundBackend; }
