// The sound back end as a client of the PulseAudio server (or of any server
// that speaks its protocol, PipeWire's too), speaking the server's native
// protocol over its Unix socket itself: the server's own library would bring
// a dozen codec and bus libraries into the game that a player of short wave
// files never calls. One connection for the game, one stream for each sound,
// all on a thread of its own. Where the server is named in a way only the
// server's library reads, the game loads the player built on it instead
// (TessikSoundBackendTakes).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/ui/play_sound.h"
#include "platform/ui/sound_native_wire.h"
#include "platform/ui/sound_span.h"

namespace {

namespace w = snd_wire;

// Samples go in pieces of at most this much, as the server's library sends them.
constexpr std::uint32_t kMaxPiece = 64 * 1024;
// A server that says nothing while we wait for its answer is given up.
constexpr int kAnswerTimeoutMs = 5000;

std::uint8_t SampleFormatOf(const CWaveInfo& w) {
  if (w.format == 1 && w.bits == 8) return w::kU8;
  if (w.format == 1 && w.bits == 16) return w::kS16LE;
  if (w.format == 1 && w.bits == 32) return w::kS32LE;
  if (w.format == 3 && w.bits == 32) return w::kFloat32LE;
  return w::kFormatInvalid;
}

// The samples of a wave file the server can take, read whole.
struct CWave {
  w::CSampleForm form;
  std::vector<std::uint8_t> map;
  std::vector<unsigned char> pcm;
  long lengthMs = 0;
};

bool ReadWave(const char* file, CWave* wave) {
  return ReadPlayableWave(
      file,
      [wave](const CWaveInfo& info) {
        wave->form.format = SampleFormatOf(info);
        wave->form.rate = info.rate;
        wave->form.channels = std::uint8_t(info.channels <= w::kChannelsMax ? info.channels : 0);
        wave->map = w::DefaultChannelMap(wave->form.channels);
        return w::SampleFormValid(wave->form) && !wave->map.empty() &&
               info.blockAlign == w::FrameSize(wave->form);
      },
      &wave->pcm, &wave->lengthMs);
}

// Who we are, as the server's clients list tells it.
std::vector<std::pair<std::string, std::string>> ClientProps() {
  std::vector<std::pair<std::string, std::string>> p;
  p.emplace_back("application.name", program_invocation_short_name);
  p.emplace_back("application.process.id", std::to_string(getpid()));
  struct passwd pw, *got = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &got) == 0 && got && got->pw_name)
    p.emplace_back("application.process.user", got->pw_name);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) p.emplace_back("application.process.host", host);
  p.emplace_back("application.process.binary", program_invocation_short_name);
  return p;
}

class CNativeSoundBackend : public CSoundBackend {
 public:
  explicit CNativeSoundBackend(SoundSay say) : m_say(say), m_sockets(w::ChooseServer().sockets) {}
  ~CNativeSoundBackend() override {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_quit = true;
    }
    Wake();
    m_thread.join();
    CloseSocket();
    close(m_wake[0]);
    close(m_wake[1]);
  }

  // Heard, or about to be: the drop rule asks this, not the stream's life,
  // which outlasts the sound by the server's latency.
  bool IsPlaying() override {
    if (!m_thread.joinable()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const long long now = SoundClockMs();
    if (m_waiting) return now < m_askedMs + kSoundStartTimeoutMs;
    return m_span.Audible(now);
  }

  // The caller has checked that file is a wave file.
  bool Play(const char* file) override {
    std::shared_ptr<const CWave> wave = m_waves.Of(file, ReadWave);
    if (!wave) return false;
    if (!m_thread.joinable() && !StartThread()) return true;  // no sound thread: silent
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      EndStream();
      if (!Connect()) return true;  // no server: silent, as without an audio device
      m_wave = std::move(wave);
      m_waiting = true;
      m_askedMs = SoundClockMs();
      // Still connecting: the stream follows once the server has taken us.
      if (m_state == State::Ready) StartStream();
    }
    Wake();
    return true;
  }

  void PlayDefault() override {}  // the caller beeps

  void Stop() override {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      EndStream();
    }
    Wake();
  }

  void Forget(const char* file) override { m_waves.Forget(file); }

 private:
  enum class State { Unconnected, Authorizing, Naming, Ready, Failed };

  bool StartThread() {
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (...) {
      close(m_wake[0]);
      close(m_wake[1]);
      return false;
    }
    return true;
  }

  void Wake() {
    const char c = 0;
    [[maybe_unused]] const ssize_t r = write(m_wake[1], &c, 1);  // full: it is awake anyway
  }

  // A connection that is, or may soon be, ready; false when the server is
  // not there (asked again a while later). Under the lock.
  bool Connect() {
    if (m_state != State::Unconnected && m_state != State::Failed) return true;
    if (m_state == State::Failed && SoundClockMs() < m_failedMs + kSoundRetryMs) return false;
    CloseSocket();
    int err = ECONNREFUSED;
    for (const std::string& path : m_sockets) {
      sockaddr_un addr{};
      if (path.size() >= sizeof addr.sun_path) continue;
      addr.sun_family = AF_UNIX;
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) continue;
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno == EINPROGRESS ||
          errno == EAGAIN) {
        m_fd = fd;
        break;
      }
      err = errno;
      close(fd);
    }
    if (m_fd < 0) {
      (void)err;
      Failed(w::kErrConnectionRefused);
      return false;
    }
    m_in.clear();
    m_out.clear();
    m_outAt = 0;
    m_credsSent = false;
    // Who we are: the socket's credentials go with this first packet, the
    // cookie for a server that asks for one.
    const std::vector<unsigned char> cookie = w::ReadCookie();
    m_authTag = m_nextTag++;
    Send(w::CTagWriter(w::kCmdAuth, m_authTag).U32(w::kVersion).Arbitrary(cookie.data(), std::uint32_t(cookie.size())));
    m_state = State::Authorizing;
    m_askSince = SoundClockMs();
    return true;
  }

  void CloseSocket() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

  // The server said no, or went: told (the game says a refusal once), and
  // whatever waited for it is given up. Under the lock.
  void Failed(std::uint32_t error) {
    CloseSocket();
    m_state = State::Failed;
    m_failedMs = SoundClockMs();
    m_orphans.clear();
    m_channel = w::kInvalidIndex;
    m_createTag = m_drainTag = 0;
    const std::string text = std::string("sound server: connection failure: ") + w::ErrorText(error);
    if (m_say) m_say(text.c_str());
    EndStream();
  }

  void Send(const w::CTagWriter& t) {
    const std::vector<unsigned char> p = t.Packet();
    m_out.insert(m_out.end(), p.begin(), p.end());
  }

  // Under the lock.
  void StartStream() {
    if (!m_wave || m_wave->pcm.empty()) return EndStream();  // nothing to hear
    const w::CSampleForm& s = m_wave->form;
    m_sent = 0;
    m_requested = 0;
    m_createTag = m_nextTag++;
    w::CTagWriter t(w::kCmdCreatePlayback, m_createTag);
    t.SampleForm(s).ChannelMap(m_wave->map).U32(w::kInvalidIndex).String(m_sink.empty() ? nullptr : m_sink.c_str());
    t.U32(0xFFFFFFFF).Bool(false);  // the longest queue the server likes; not corked
    t.U32(w::UsecToBytes(m_bufferUs, s)).U32(0xFFFFFFFF).U32(0xFFFFFFFF);  // target, prebuffer, request
    t.U32(m_syncId++).Volume(s.channels, w::kVolumeNorm);
    // No remapping, remixing, fixed format, rate or channels, move, variable rate.
    for (int i = 0; i < 7; ++i) t.Bool(false);
    t.Bool(false).Bool(true).Props({{"media.name", "cue"}});  // not muted; latency as asked
    t.Bool(false).Bool(false);                                // volume not set; no early requests
    t.Bool(false).Bool(false).Bool(false);  // mute not set; may suspend; no failing on suspend
    t.Bool(false).Bool(false).U8(0);        // absolute volume; no passthrough; no formats
    Send(t);
  }

  // Cuts the sound off; the span ends with it. Under the lock.
  void EndStream() {
    m_waiting = false;
    m_span.Clear();
    if (m_createTag) m_orphans.push_back(m_createTag);  // its stream goes once it is there
    m_createTag = 0;
    m_drainTag = 0;
    if (m_channel != w::kInvalidIndex && m_fd >= 0)
      Send(w::CTagWriter(w::kCmdDeletePlayback, m_nextTag++).U32(m_channel));
    m_channel = w::kInvalidIndex;
    m_wave.reset();
  }

  // Sends what the server asked for, up to the end of the sound; once all of
  // it is sent, the server plays what it holds, even a sound shorter than it
  // waits for before it starts, and says when it is through.
  void Feed() {
    if (m_channel == w::kInvalidIndex || !m_wave || m_drainTag) return;
    const std::vector<unsigned char>& pcm = m_wave->pcm;
    const unsigned frame = w::FrameSize(m_wave->form);
    const std::size_t piece = kMaxPiece / frame * frame;
    while (m_requested > 0 && m_sent < pcm.size()) {
      std::size_t n = std::min<std::size_t>({m_requested, pcm.size() - m_sent, piece});
      unsigned char head[w::kHeaderLength];
      w::SampleHeader(head, m_channel, std::uint32_t(n));
      m_out.insert(m_out.end(), head, head + sizeof head);
      m_out.insert(m_out.end(), pcm.begin() + long(m_sent), pcm.begin() + long(m_sent + n));
      m_sent += n;
      m_requested -= n;
    }
    if (m_sent == pcm.size()) {
      Send(w::CTagWriter(w::kCmdTrigger, m_nextTag++).U32(m_channel));
      m_drainTag = m_nextTag++;
      Send(w::CTagWriter(w::kCmdDrain, m_drainTag).U32(m_channel));
    }
  }

  // One packet from the server. False: it made no sense, and the connection goes.
  bool Handle(std::uint32_t channel, const unsigned char* data, std::size_t n) {
    if (channel != w::kControlChannel) return true;  // samples: a player records none
    w::CTagReader r(data, n);
    std::uint32_t command, tag;
    if (!r.U32(&command) || !r.U32(&tag)) return false;
    if (command == w::kCmdReply || command == w::kCmdError) {
      std::uint32_t error = 0;
      if (command == w::kCmdError && !r.U32(&error)) return false;
      return Answer(tag, command == w::kCmdError, error, r);
    }
    std::uint32_t ch, bytes;
    if (command == w::kCmdRequest) {
      if (!r.U32(&ch) || !r.U32(&bytes)) return false;
      if (ch == m_channel) {
        m_requested += std::min<std::size_t>(bytes, w::kMaxPacket * 64);
        Feed();
      }
    } else if (command == w::kCmdPlaybackKilled) {
      if (!r.U32(&ch)) return false;
      if (ch == m_channel) {
        m_channel = w::kInvalidIndex;
        EndStream();
      }
    }
    // Anything else (underflows, moves, events) changes nothing for a cue.
    return true;
  }

  bool Answer(std::uint32_t tag, bool error, std::uint32_t code, w::CTagReader& r) {
    if (tag == m_authTag && m_state == State::Authorizing) {
      std::uint32_t version;
      if (error) {
        Failed(code);
        return true;
      }
      if (!r.U32(&version) || (version & w::kVersionMask) < 13) return false;
      m_state = State::Naming;
      m_nameTag = m_nextTag++;
      Send(w::CTagWriter(w::kCmdSetClientName, m_nameTag).Props(ClientProps()));
      return true;
    }
    if (tag == m_nameTag && m_state == State::Naming) {
      if (error) {
        Failed(code);
        return true;
      }
      m_state = State::Ready;
      if (m_waiting && m_channel == w::kInvalidIndex && !m_createTag) StartStream();
      return true;
    }
    if (tag == m_createTag && tag) {
      m_createTag = 0;
      std::uint32_t ch, index, missing;
      if (error) {
        EndStream();
        return true;
      }
      if (!r.U32(&ch) || !r.U32(&index) || !r.U32(&missing) || ch == w::kInvalidIndex) return false;
      // The server has taken the stream: the sound is heard from now on, for
      // as long as its wave lasts.
      m_channel = ch;
      if (m_waiting) {
        m_waiting = false;
        m_span.Start(SoundClockMs(), m_wave->lengthMs);
      }
      m_requested = missing;
      Feed();
      return true;
    }
    if (tag == m_drainTag && tag) {
      // Played out: the stream goes, the span runs on by the clock.
      const CAudibleSpan span = m_span;
      EndStream();
      m_span = span;
      return true;
    }
    for (auto it = m_orphans.begin(); it != m_orphans.end(); ++it) {
      if (*it != tag) continue;
      m_orphans.erase(it);
      std::uint32_t ch;
      if (!error && r.U32(&ch)) Send(w::CTagWriter(w::kCmdDeletePlayback, m_nextTag++).U32(ch));
      return true;
    }
    return true;  // the answer to a deletion or a trigger
  }

  // Reads what the socket holds and handles each whole packet.
  bool ReadSome() {
    unsigned char buf[16384];
    for (;;) {
      const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      m_in.insert(m_in.end(), buf, buf + n);
      std::size_t at = 0;
      while (m_in.size() - at >= w::kHeaderLength) {
        w::CHeader h;
        if (!w::ParseHeader(m_in.data() + at, &h)) return Protocol();
        if (m_in.size() - at < w::kHeaderLength + h.length) break;
        if (!Handle(h.channel, m_in.data() + at + w::kHeaderLength, h.length)) return Protocol();
        if (m_fd < 0) return true;  // refused: it is over
        at += w::kHeaderLength + h.length;
      }
      m_in.erase(m_in.begin(), m_in.begin() + long(at));
    }
  }

  bool Protocol() {
    Failed(w::kErrProtocol);
    return true;
  }

  // Writes what is queued; the first packet carries our credentials.
  bool WriteSome() {
    while (m_outAt < m_out.size()) {
      ssize_t n;
      if (!m_credsSent) {
        iovec iov{m_out.data() + m_outAt, m_out.size() - m_outAt};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_CREDENTIALS;
        c->cmsg_len = CMSG_LEN(sizeof(ucred));
        const ucred cred{getpid(), getuid(), getgid()};
        std::memcpy(CMSG_DATA(c), &cred, sizeof cred);
        n = sendmsg(m_fd, &msg, MSG_NOSIGNAL);
        if (n > 0) m_credsSent = true;
      } else {
        n = send(m_fd, m_out.data() + m_outAt, m_out.size() - m_outAt, MSG_NOSIGNAL);
      }
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      m_outAt += std::size_t(n);
    }
    m_out.clear();
    m_outAt = 0;
    return true;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
      pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_fd, short(POLLIN | (m_out.empty() ? 0 : POLLOUT)), 0}};
      const bool waitingForAnswer = m_state == State::Authorizing || m_state == State::Naming;
      const int nfds = m_fd >= 0 ? 2 : 1;
      lock.unlock();
      const int ready = poll(fds, nfds_t(nfds), waitingForAnswer ? 100 : -1);
      lock.lock();
      char drain[64];
      while (read(m_wake[0], drain, sizeof drain) > 0) {
      }
      if (ready < 0 || m_quit) continue;
      // The socket may have changed while we were away; what poll said is
      // about the one it watched.
      if (nfds == 2 && fds[1].fd == m_fd) {
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
          if (!ReadSome()) Failed(w::kErrConnectionTerminated);
        }
        if (m_fd >= 0 && (fds[1].revents & POLLOUT) && !WriteSome()) Failed(w::kErrConnectionTerminated);
      }
      if (m_fd >= 0 && !m_out.empty() && !WriteSome()) Failed(w::kErrConnectionTerminated);
      if ((m_state == State::Authorizing || m_state == State::Naming) &&
          SoundClockMs() > m_askSince + kAnswerTimeoutMs)
        Failed(w::kErrTimeout);
    }
  }

  SoundSay m_say;
  const std::vector<std::string> m_sockets;
  // The latency a user asks of every client of the server, as its library reads it.
  const std::uint64_t m_bufferUs = [] {
    const char* e = std::getenv("PULSE_LATENCY_MSEC");
    char* end = nullptr;
    const unsigned long ms = e && *e >= '0' && *e <= '9' ? std::strtoul(e, &end, 10) : 0;
    return ms > 0 && ms < 0xFFFFFFFFul && end && *end == '\0' ? std::uint64_t(ms) * 1000 : kSoundBufferUs;
  }();
  const std::string m_sink = [] {
    const char* s = std::getenv("PULSE_SINK");
    return std::string(s ? s : "");
  }();
  std::thread m_thread;
  int m_wake[2] = {-1, -1};
  // Under the lock from here on: the thread reads and writes them too.
  std::mutex m_mutex;
  bool m_quit = false;
  State m_state = State::Unconnected;
  int m_fd = -1;
  std::vector<unsigned char> m_in, m_out;
  std::size_t m_outAt = 0;
  bool m_credsSent = false;
  std::uint32_t m_nextTag = 1, m_authTag = 0, m_nameTag = 0, m_createTag = 0, m_drainTag = 0;
  std::uint32_t m_syncId = 0;
  std::vector<std::uint32_t> m_orphans;  // streams asked for and no longer wanted
  std::uint32_t m_channel = w::kInvalidIndex;
  std::shared_ptr<const CWave> m_wave;
  std::size_t m_sent = 0, m_requested = 0;
  bool m_waiting = false;  // asked for, not yet begun
  long long m_askedMs = 0, m_askSince = 0;
  long long m_failedMs = 0;
  CAudibleSpan m_span;
  // Only the game's thread, outside the lock. Null: not playable.
  CWaveCache<CWave> m_waves;
};

}  // namespace

extern "C" CSoundBackend* TessikMakeSoundBackend(SoundSay say) { return new CNativeSoundBackend(say); }

// Whether this player reaches the server the environment names; when it
// does not, the game loads the player built on the server's own library.
extern "C" bool TessikSoundBackendTakes() { return snd_wire::ChooseServer().ours; }
