// The sound back end as a client of the PulseAudio server (or of any server
// that speaks its protocol, PipeWire's too). Built as a module of its own, so
// that the game starts without the sound library; it loads once the game's
// window is up (see LoadSoundBackend). One context for the game, one stream
// for each sound, all on the library's own thread.
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/play_sound.h"
#include "platform/ui/sound_span.h"

namespace {


pa_sample_format_t SampleFormatOf(const CWaveInfo& w) {
  if (w.format == 1 && w.bits == 8) return PA_SAMPLE_U8;
  if (w.format == 1 && w.bits == 16) return PA_SAMPLE_S16LE;
  if (w.format == 1 && w.bits == 32) return PA_SAMPLE_S32LE;
  if (w.format == 3 && w.bits == 32) return PA_SAMPLE_FLOAT32LE;
  return PA_SAMPLE_INVALID;
}

// A wave's sample format, rate and channels, in the server's own record.
using CSampleForm = pa_sample_spec;

// The samples of a wave file the server can take, read whole.
struct CWave {
  CSampleForm form{};
  std::vector<unsigned char> pcm;
  long lengthMs = 0;
};

bool ReadWave(const char* file, CWave* wave) {
  return ReadPlayableWave(
      file,
      [wave](const CWaveInfo& info) {
        wave->form.format = SampleFormatOf(info);
        wave->form.rate = info.rate;
        wave->form.channels = std::uint8_t(info.channels <= PA_CHANNELS_MAX ? info.channels : 0);
        return wave->form.format != PA_SAMPLE_INVALID && pa_sample_spec_valid(&wave->form) &&
               info.blockAlign == pa_frame_size(&wave->form);
      },
      &wave->pcm, &wave->lengthMs);
}

class CPulseSoundBackend : public CSoundBackend {
 public:
  explicit CPulseSoundBackend(SoundSay say) : m_say(say) {}
  ~CPulseSoundBackend() override {
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    EndStream();
    EndContext();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
  }

  // Heard, or about to be: the drop rule asks this, not the stream's life,
  // which outlasts the sound by the server's latency.
  bool IsPlaying() override {
    if (!m_loop) return false;
    Lock lock(m_loop);
    const long long now = SoundClockMs();
    if (m_waiting) return now < m_askedMs + kSoundStartTimeoutMs;
    return m_span.Audible(now);
  }

  // The caller has checked that file is a wave file.
  bool Play(const char* file) override {
    std::shared_ptr<const CWave> wave = m_waves.Of(file, ReadWave);
    if (!wave) return false;
    if (!m_loop && !StartLoop()) return true;  // no sound thread: silent
    Lock lock(m_loop);
    EndStream();
    if (!Connect()) return true;  // no server: silent, as without an audio device
    m_wave = std::move(wave);
    m_waiting = true;
    m_askedMs = SoundClockMs();
    // Still connecting: the stream follows once the context is ready.
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY) StartStream();
    return true;
  }

  void PlayDefault() override {}  // the caller beeps

  void Stop() override {
    if (!m_loop) return;
    Lock lock(m_loop);
    EndStream();
  }

  void Forget(const char* file) override { m_waves.Forget(file); }

 private:
  struct Lock {
    explicit Lock(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  bool StartLoop() {
    m_loop = pa_threaded_mainloop_new();
    if (m_loop && pa_threaded_mainloop_start(m_loop) == 0) return true;
    if (m_loop) pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    return false;
  }

  // A context that is, or may soon be, ready; false when the server is not
  // there (asked again a while later).
  bool Connect() {
    if (m_context) {
      const pa_context_state_t state = pa_context_get_state(m_context);
      if (PA_CONTEXT_IS_GOOD(state)) return true;
      if (SoundClockMs() < m_failedMs + kSoundRetryMs) return false;
      EndContext();
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), program_invocation_short_name);
    if (!m_context) return false;
    pa_context_set_state_callback(m_context, &CPulseSoundBackend::OnContextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
      Failed();
      return false;
    }
    return true;
  }

  void EndContext() {
    if (!m_context) return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
  }

  // The server said no, or went: told (the game says a refusal once), and
  // whatever waited for it is given up.
  void Failed() {
    m_failedMs = SoundClockMs();
    const std::string text = std::string("sound server: connection failure: ") + pa_strerror(pa_context_errno(m_context));
    if (m_say) m_say(text.c_str());
    EndStream();
  }

  static void OnContextState(pa_context* c, void* self) {
    auto* me = static_cast<CPulseSoundBackend*>(self);
    switch (pa_context_get_state(c)) {
      case PA_CONTEXT_READY:
        if (me->m_waiting && !me->m_stream) me->StartStream();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        me->Failed();
        break;
      default:
        break;
    }
  }

  void StartStream() {
    if (!m_wave || m_wave->pcm.empty()) return EndStream();  // nothing to hear
    m_stream = pa_stream_new(m_context, "cue", &m_wave->form, nullptr);
    if (!m_stream) return EndStream();
    m_sent = 0;
    pa_stream_set_state_callback(m_stream, &CPulseSoundBackend::OnStreamState, this);
    pa_stream_set_write_callback(m_stream, &CPulseSoundBackend::OnWrite, this);
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(kSoundBufferUs, &m_wave->form));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) EndStream();
  }

  // Cuts the sound off; the span ends with it.
  void EndStream() {
    m_waiting = false;
    m_span.Clear();
    if (m_drain) {
      pa_operation_cancel(m_drain);
      pa_operation_unref(m_drain);
      m_drain = nullptr;
    }
    if (m_stream) {
      pa_stream_set_state_callback(m_stream, nullptr, nullptr);
      pa_stream_set_write_callback(m_stream, nullptr, nullptr);
      pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
      m_stream = nullptr;
    }
    m_wave.reset();
  }

  // The server has taken the stream: the sound is heard from now on, for as
  // long as its wave lasts.
  static void OnStreamState(pa_stream* s, void* self) {
    auto* me = static_cast<CPulseSoundBackend*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY && me->m_waiting) {
      me->m_waiting = false;
      me->m_span.Start(SoundClockMs(), me->m_wave->lengthMs);
    } else if (state == PA_STREAM_FAILED) {
      me->EndStream();
    }
  }

  static void OnWrite(pa_stream* s, std::size_t nbytes, void* self) {
    auto* me = static_cast<CPulseSoundBackend*>(self);
    const std::vector<unsigned char>& pcm = me->m_wave->pcm;
    const std::size_t left = pcm.size() - me->m_sent;
    const std::size_t n = nbytes < left ? nbytes : left;
    if (n > 0 && pa_stream_write(s, pcm.data() + me->m_sent, n, nullptr, 0, PA_SEEK_RELATIVE) == 0)
      me->m_sent += n;
    // All of it sent: the server plays what it holds, even a sound shorter
    // than it waits for before it starts, and says when it is through.
    if (me->m_sent == pcm.size() && !me->m_drain) {
      pa_stream_set_write_callback(s, nullptr, nullptr);
      if (pa_operation* o = pa_stream_trigger(s, nullptr, nullptr)) pa_operation_unref(o);
      me->m_drain = pa_stream_drain(s, &CPulseSoundBackend::OnDrained, me);
    }
  }

  // Played out: the stream goes, the span runs on by the clock.
  static void OnDrained(pa_stream*, int, void* self) {
    auto* me = static_cast<CPulseSoundBackend*>(self);
    pa_operation_unref(me->m_drain);
    me->m_drain = nullptr;
    const bool waiting = me->m_waiting;
    const CAudibleSpan span = me->m_span;
    me->EndStream();
    if (!waiting) me->m_span = span;
  }

  SoundSay m_say;
  pa_threaded_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  pa_stream* m_stream = nullptr;
  pa_operation* m_drain = nullptr;
  // Under the loop's lock from here on: its thread reads and writes them too.
  std::shared_ptr<const CWave> m_wave;
  std::size_t m_sent = 0;
  bool m_waiting = false;  // asked for, not yet begun
  long long m_askedMs = 0;
  long long m_failedMs = 0;
  CAudibleSpan m_span;
  // Only the game's thread, outside the lock. Null: not playable.
  CWaveCache<CWave> m_waves;
};

}  // namespace

extern "C" CSoundBackend* TessikMakeSoundBackend(SoundSay say) {
  // The library writes its own complaints (no server, no runtime folder it can
  // make) to standard error, again at each try; the game keeps its console
  // quiet and says what matters itself. They go to the system log instead,
  // unless the player asked for them or chose where they go. The library reads
  // this once, at its first message, which comes after this.
  const char* debug = std::getenv("TESSIK_DEBUG");
  const bool asked = debug && *debug && std::strcmp(debug, "0") != 0;
  if (!asked && !std::getenv("PULSE_LOG_SYSLOG") && !std::getenv("PULSE_LOG_JOURNAL"))
    setenv("PULSE_LOG_SYSLOG", "1", 0);
  return new CPulseSoundBackend(say);
}
