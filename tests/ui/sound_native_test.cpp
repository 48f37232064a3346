// The light sound player's wire format against the server's own library, where
// it finds the server and its cookie, and the player against a scripted server
// of our own that answers well, badly or not at all.
#include <gtest/gtest.h>
#include <pulse/channelmap.h>
#include <pulse/sample.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/play_sound.h"
#include "platform/ui/sound_native_wire.h"
#include "platform/ui/sound_span.h"
#include "tests/common/scratch.h"

extern "C" CSoundBackend* TessikMakeSoundBackend(SoundSay say);
extern "C" bool TessikSoundBackendTakes();

namespace {

namespace w = snd_wire;
using testcommon::ScratchDir;
using testcommon::WriteFile;

// Sets environment variables for one test and puts back what was there.
class CEnv {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    if (!m_saved.count(name)) {
      const char* was = std::getenv(name);
      m_saved[name] = was ? std::optional<std::string>(was) : std::nullopt;
    }
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~CEnv() {
    for (const auto& [name, value] : m_saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(SoundWire, ChannelMapsAndSampleFormsAreTheServerLibrarys) {
  for (unsigned n = 0; n <= w::kChannelsMax + 1; ++n) {
    pa_channel_map m;
    const bool theirs = n >= 1 && n <= PA_CHANNELS_MAX && pa_channel_map_init_auto(&m, n, PA_CHANNEL_MAP_DEFAULT);
    const std::vector<std::uint8_t> ours = w::DefaultChannelMap(n);
    ASSERT_EQ(theirs, !ours.empty()) << n << " channels";
    for (unsigned i = 0; theirs && i < n; ++i) EXPECT_EQ(ours[i], m.map[i]) << n << " channels, #" << i;
  }
  const std::pair<pa_sample_format_t, std::uint8_t> formats[] = {
      {PA_SAMPLE_U8, w::kU8}, {PA_SAMPLE_S16LE, w::kS16LE}, {PA_SAMPLE_S32LE, w::kS32LE}, {PA_SAMPLE_FLOAT32LE, w::kFloat32LE}};
  for (const auto& [theirFormat, ourFormat] : formats) {
    ASSERT_EQ(unsigned(theirFormat), ourFormat);
    for (std::uint32_t rate : {0u, 1u, 8000u, 22050u, 384000u, w::kRateMax, w::kRateMax + 1}) {
      for (unsigned channels : {0u, 1u, 2u, 32u, 33u}) {
        const pa_sample_spec theirs{theirFormat, rate, std::uint8_t(channels)};
        const w::CSampleForm ours{ourFormat, std::uint8_t(channels), rate};
        ASSERT_EQ(w::SampleFormValid(ours), pa_sample_spec_valid(&theirs) != 0) << rate << " Hz, " << channels;
        if (!w::SampleFormValid(ours)) continue;
        EXPECT_EQ(w::FrameSize(ours), pa_frame_size(&theirs));
        EXPECT_EQ(w::UsecToBytes(250000, ours), pa_usec_to_bytes(250000, &theirs));
      }
    }
  }
}

TEST(SoundWire, ValuesReadBackAsWritten) {
  w::CTagWriter t(w::kCmdCreatePlayback, 7);
  t.SampleForm({w::kS16LE, 2, 44100}).ChannelMap({1, 2}).String(nullptr).String("cue").Bool(true).U8(9);
  const std::vector<unsigned char> p = t.Packet();
  w::CHeader h;
  ASSERT_TRUE(w::ParseHeader(p.data(), &h));
  EXPECT_EQ(h.channel, w::kControlChannel);
  ASSERT_EQ(h.length, p.size() - w::kHeaderLength);
  w::CTagReader r(p.data() + w::kHeaderLength, h.length);
  std::uint32_t cmd, tag;
  w::CSampleForm s;
  std::vector<std::uint8_t> map;
  std::string a, b;
  bool null = false, yes = false;
  std::uint8_t u8;
  ASSERT_TRUE(r.U32(&cmd) && r.U32(&tag) && r.SampleForm(&s) && r.ChannelMap(&map) && r.String(&a, &null));
  EXPECT_TRUE(null);
  ASSERT_TRUE(r.String(&b, &null) && r.Bool(&yes) && r.U8(&u8));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(cmd, w::kCmdCreatePlayback);
  EXPECT_EQ(tag, 7u);
  EXPECT_EQ(s.rate, 44100u);
  EXPECT_EQ(map, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(b, "cue");
  EXPECT_FALSE(null);
  EXPECT_TRUE(yes);
  EXPECT_EQ(u8, 9);
}

// Each packet is cut short, mislabelled or lies about its lengths: the read
// fails inside the bytes it was given, and so does every read after it.
TEST(SoundWire, MalformedValuesFailWithinTheirBytes) {
  const std::vector<std::vector<unsigned char>> cases = {
      {},                                  // nothing
      {'L', 0, 0},                         // a number cut short
      {'t', 'a', 'b'},                     // a text without its end
      {'x', 0, 0, 0, 1},                   // a number of the wrong kind
      {'m', 200, 1, 2},                    // more channels than there can be
      {'m', 3, 1, 2},                      // more channels than the packet holds
      {'a', 3, 1},                         // a sample form cut short
      {'R', 0, 0, 0, 0, 0, 0, 0},          // a 64-bit number cut short
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Copied to a block of exactly its size, so that a read past it shows.
    std::vector<unsigned char> bytes = cases[i];
    auto block = std::make_unique<unsigned char[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    w::CTagReader r(block.get(), bytes.size());
    std::uint32_t u;
    std::string s;
    std::vector<std::uint8_t> map;
    w::CSampleForm form;
    std::uint64_t u64;
    bool ok;
    switch (bytes.empty() ? 'L' : bytes[0]) {
      case 'L': ok = r.U32(&u); break;
      case 't': ok = r.String(&s); break;
      case 'x': ok = r.U32(&u); break;
      case 'm': ok = r.ChannelMap(&map); break;
      case 'a': ok = r.SampleForm(&form); break;
      default: ok = r.U64(&u64); break;
    }
    EXPECT_FALSE(ok) << "case " << i;
    EXPECT_FALSE(r.Ok()) << "case " << i;
    EXPECT_FALSE(r.U8(nullptr)) << "case " << i;  // never touches its argument
  }
  unsigned char huge[w::kHeaderLength] = {0xFF, 0xFF, 0xFF, 0xFF};
  w::CHeader h;
  EXPECT_FALSE(w::ParseHeader(huge, &h));
}

TEST(SoundWire, TheServerIsFoundWhereTheEnvironmentNamesIt) {
  ScratchDir dir;
  const std::string sock = (dir.path / "pulse" / "native").string();
  std::filesystem::create_directories(dir.path / "pulse");
  std::filesystem::create_directories(dir.path / "home");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, sock.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string conf = (dir.path / "client.conf").string();
  struct Case {
    std::optional<std::string> server, runtime, clientConf;
    bool ours;
    std::string first;
  };
  const std::string d = dir.path.string();
  const Case cases[] = {
      {"unix:/x/y", d, std::nullopt, true, "/x/y"},
      {"/x/y", d, std::nullopt, true, "/x/y"},
      {"tcp:localhost:4713", d, std::nullopt, false, ""},
      {"localhost", d, std::nullopt, false, ""},
      {"unix:/a unix:/b", d, std::nullopt, false, ""},
      {std::nullopt, d, std::nullopt, true, sock},
      {std::nullopt, d, "; default-server = tcp:x\n", true, sock},  // a comment
      {std::nullopt, d, "  default-server = tcp:x\n", false, ""},
      {std::nullopt, d, "default-server =\n", true, sock},  // empty: no server named
      {std::nullopt, d, "default-sink=other\n", false, ""},
      {std::nullopt, d, "cookie-file = /c\nautospawn = no\n", false, ""},
      {std::nullopt, d, "autospawn = no\n", true, sock},
      {std::nullopt, d + "/none", std::nullopt, false, d + "/none/pulse/native"},
  };
  for (const Case& c : cases) {
    CEnv env;
    env.Set("PULSE_SERVER", c.server);
    env.Set("XDG_RUNTIME_DIR", c.runtime);
    env.Set("PULSE_RUNTIME_PATH", std::nullopt);
    env.Set("HOME", d + "/home");
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    WriteFile(conf, c.clientConf.value_or(""));
    env.Set("PULSE_CLIENTCONFIG", conf);
    const w::CServerChoice got = w::ChooseServer();
    EXPECT_EQ(got.ours, c.ours) << c.server.value_or("(none)") << " " << c.clientConf.value_or("");
    EXPECT_EQ(got.ours, TessikSoundBackendTakes());
    if (!c.first.empty()) {
      ASSERT_FALSE(got.sockets.empty());
      EXPECT_EQ(got.sockets[0], c.first);
    }
  }
  close(fd);
}

TEST(SoundWire, TheCookieIsReadWhereTheServersLibraryLooks) {
  ScratchDir dir;
  const std::string a(256, 'a'), b(256, 'b'), c(256, 'c');
  std::filesystem::create_directories(dir.path / ".config" / "pulse");
  const std::string env = (dir.path / "env-cookie").string(), config = (dir.path / ".config/pulse/cookie").string(),
                    old = (dir.path / ".pulse-cookie").string();
  CEnv e;
  e.Set("HOME", dir.path.string());
  e.Set("XDG_CONFIG_HOME", std::nullopt);
  const auto cookie = [] {
    const std::vector<unsigned char> v = w::ReadCookie();
    return std::string(v.begin(), v.end());
  };
  e.Set("PULSE_COOKIE", std::nullopt);
  EXPECT_EQ(cookie(), std::string(256, '\0'));  // none: zeros
  WriteFile(old, c);
  EXPECT_EQ(cookie(), c);
  WriteFile(config, b);
  EXPECT_EQ(cookie(), b);
  WriteFile(config, "short");
  EXPECT_EQ(cookie(), c);  // a cookie cut short is none
  WriteFile(env, a);
  e.Set("PULSE_COOKIE", env);
  EXPECT_EQ(cookie(), a);
}

// One connection of a server of our own, on a socket in a scratch folder: the
// script reads what the player sends and answers as it likes.
class CFakeServer {
 public:
  using Script = std::function<void(CFakeServer&)>;
  // On a socket at path, else in a scratch folder of its own.
  explicit CFakeServer(Script script, const std::string& path = "") {
    m_path = path.empty() ? (m_dir.path / "native").string() : path;
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, m_path.c_str());
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_listen, 4);
    m_thread = std::thread([this, script] {
      m_fd = accept(m_listen, nullptr, nullptr);
      if (m_fd < 0) return;
      const int on = 1;
      setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
      script(*this);
      close(m_fd);
    });
  }
  ~CFakeServer() {
    shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    close(m_listen);
    unlink(m_path.c_str());
  }
  const std::string& Path() const { return m_path; }

  // One packet from the player; false once it is gone. The credentials that
  // came with it, if any, are kept.
  bool Read(w::CHeader* h, std::vector<unsigned char>* body) {
    unsigned char head[w::kHeaderLength];
    if (!ReadAll(head, sizeof head)) return false;
    w::ParseHeader(head, h);
    body->resize(h->length);
    return ReadAll(body->data(), body->size());
  }
  // The next command, skipping samples (counted).
  bool Command(std::uint32_t* cmd, std::uint32_t* tag, std::vector<unsigned char>* body) {
    w::CHeader h;
    while (Read(&h, body)) {
      if (h.channel != w::kControlChannel) {
        samples += h.length;
        continue;
      }
      w::CTagReader r(body->data(), body->size());
      return r.U32(cmd) && r.U32(tag);
    }
    return false;
  }
  void Send(const std::vector<unsigned char>& bytes) {
    [[maybe_unused]] const ssize_t n = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Reply(std::uint32_t tag, const std::function<void(w::CTagWriter&)>& fill = {}) {
    w::CTagWriter t(w::kCmdReply, tag);
    if (fill) fill(t);
    Send(t.Packet());
  }
  void Error(std::uint32_t tag, std::uint32_t code) { Send(w::CTagWriter(w::kCmdError, tag).U32(code).Packet()); }
  // Answers the greeting and the name, as a server that takes the player.
  bool Welcome() {
    std::uint32_t cmd, tag;
    std::vector<unsigned char> body;
    if (!Command(&cmd, &tag, &body) || cmd != w::kCmdAuth) return false;
    Reply(tag, [](w::CTagWriter& t) { t.U32(w::kVersion); });
    if (!Command(&cmd, &tag, &body) || cmd != w::kCmdSetClientName) return false;
    Reply(tag, [](w::CTagWriter& t) { t.U32(1); });
    return true;
  }
  // Waits until the player hangs up or the time has passed.
  void UntilGone(int seconds = 1) {
    timeval tv{seconds, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b[256];
    while (recv(m_fd, b, sizeof b, 0) > 0) {
    }
  }

  std::atomic<bool> credsSeen{false};
  std::atomic<unsigned> credsUid{~0u};
  std::size_t samples = 0;

 private:
  bool ReadAll(unsigned char* p, std::size_t n) {
    while (n > 0) {
      iovec iov{p, n};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      const ssize_t got = recvmsg(m_fd, &msg, 0);
      if (got <= 0) return false;
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && !credsSeen) {
          ucred cred;
          std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
          credsUid = cred.uid;
          credsSeen = true;
        }
      }
      p += got;
      n -= std::size_t(got);
    }
    return true;
  }

  ScratchDir m_dir{"tessik-fake-pulse"};
  std::string m_path;
  int m_listen = -1, m_fd = -1;
  std::thread m_thread;
};

// What the player said, from its own thread too.
std::mutex g_saidMutex;
std::vector<std::string> g_said;
void Say(const char* text) {
  std::lock_guard<std::mutex> lock(g_saidMutex);
  g_said.emplace_back(text);
}
std::string Said() {
  std::lock_guard<std::mutex> lock(g_saidMutex);
  std::string all;
  for (const std::string& s : g_said) all += s + "\n";
  return all;
}

// A tone file of ms milliseconds, 16-bit mono at 22050 Hz.
std::string WriteWave(const std::filesystem::path& dir, int ms) {
  const std::uint32_t bytes = std::uint32_t(22050 * ms / 1000 * 2);
  std::string f = "RIFF";
  const auto put = [&f](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f += char(v >> (8 * i) & 0xFF);
  };
  put(36 + bytes, 4);
  f += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  f += "data";
  put(bytes, 4);
  f += std::string(bytes, '\x10');
  const std::string path = (dir / "tone.wav").string();
  WriteFile(path, f);
  return path;
}

bool Within(int ms, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class SoundNativePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(g_saidMutex);
    g_said.clear();
  }
  // A player of the server, playing a tone of ms; the player and how long its
  // destruction took.
  std::unique_ptr<CSoundBackend> Start(CFakeServer& server, int ms) {
    m_env.Set("PULSE_SERVER", "unix:" + server.Path());
    m_env.Set("PULSE_COOKIE", std::nullopt);
    m_env.Set("HOME", m_dir.path.string());
    std::unique_ptr<CSoundBackend> p(TessikMakeSoundBackend(&Say));
    EXPECT_TRUE(p->Play(WriteWave(m_dir.path, ms).c_str()));
    return p;
  }
  // Goes at once: no thread of the player waits for the server.
  static void EndsPromptly(std::unique_ptr<CSoundBackend> p) {
    const auto t0 = std::chrono::steady_clock::now();
    p.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  }
  ScratchDir m_dir{"tessik-native"};
  CEnv m_env;
};

TEST_F(SoundNativePlayer, PlaysAsTheServerAsksAndKnowsWhenTheSoundIsOver) {
  std::vector<std::uint32_t> order;
  bool formOk = false, credsOk = false, cookieOk = false;
  std::size_t samplesAtDrain = 0;
  CFakeServer server([&](CFakeServer& s) {
    std::uint32_t cmd, tag;
    std::vector<unsigned char> body;
    if (!s.Command(&cmd, &tag, &body) || cmd != w::kCmdAuth) return;
    credsOk = s.credsSeen && s.credsUid == getuid();
    // Version, then the cookie: 256 bytes, zeros where there is none.
    const std::vector<unsigned char> zeros(256, 0);
    cookieOk = body.size() == 3 * 5 + 5 + 256 && std::equal(zeros.begin(), zeros.end(), body.end() - 256);
    s.Reply(tag, [](w::CTagWriter& t) { t.U32(w::kVersion); });
    if (!s.Command(&cmd, &tag, &body) || cmd != w::kCmdSetClientName) return;
    s.Reply(tag, [](w::CTagWriter& t) { t.U32(1); });
    if (!s.Command(&cmd, &tag, &body) || cmd != w::kCmdCreatePlayback) return;
    // Read as the server reads it, as far as the buffer lengths.
    w::CTagReader r(body.data(), body.size());
    w::CSampleForm form;
    std::vector<std::uint8_t> map;
    std::uint32_t u, lengths[5];
    std::string sink;
    bool null = false;
    r.U32(&u), r.U32(&u);
    formOk = r.SampleForm(&form) && r.ChannelMap(&map) && r.U32(&u) && r.String(&sink, &null) && null &&
             r.U32(&lengths[0]) && r.Bool(&null) && r.U32(&lengths[1]) && r.U32(&lengths[2]) &&
             r.U32(&lengths[3]) && r.U32(&lengths[4]) && form.format == w::kS16LE && form.channels == 1 &&
             form.rate == 22050 && map == std::vector<std::uint8_t>{0} && lengths[1] == 11024;
    s.Reply(tag, [](w::CTagWriter& t) { t.U32(5).U32(9).U32(4410); });  // channel 5, asks for 100 ms
    std::size_t asked = 4410;
    w::CHeader h;
    while (s.Read(&h, &body)) {
      if (h.channel != w::kControlChannel) {
        s.samples += h.length;
        if (s.samples >= asked && asked < 13230) {  // asks for the rest
          s.Send(w::CTagWriter(w::kCmdRequest, 0xFFFFFFFF).U32(5).U32(8820).Packet());
          asked += 8820;
        }
        continue;
      }
      w::CTagReader c(body.data(), body.size());
      if (!c.U32(&cmd) || !c.U32(&tag)) break;
      order.push_back(cmd);
      if (cmd == w::kCmdDrain) {
        samplesAtDrain = s.samples;
        s.Reply(tag);
      }
      if (cmd == w::kCmdDeletePlayback) break;
    }
    s.UntilGone();
  });
  auto player = Start(server, 300);
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(Within(2000, [&] { return samplesAtDrain > 0; }));
  EXPECT_EQ(samplesAtDrain, std::size_t(22050 * 300 / 1000 * 2));
  EXPECT_TRUE(credsOk);
  EXPECT_TRUE(formOk);
  EXPECT_TRUE(cookieOk);
  // Still heard by the clock after the stream is through; over when the wave is.
  EXPECT_TRUE(Within(1000, [&] { return !player->IsPlaying(); }));
  EndsPromptly(std::move(player));
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], w::kCmdDrain);
  EXPECT_EQ(order.front(), w::kCmdTrigger);
  EXPECT_EQ(Said(), "");
}

TEST_F(SoundNativePlayer, ARefusalIsSaidInTheServersWords) {
  CFakeServer server([](CFakeServer& s) {
    std::uint32_t cmd, tag;
    std::vector<unsigned char> body;
    if (s.Command(&cmd, &tag, &body)) s.Error(tag, w::kErrAccess);
    s.UntilGone();
  });
  auto player = Start(server, 300);
  EXPECT_TRUE(Within(2000, [&] { return !player->IsPlaying(); }));
  EXPECT_TRUE(Within(2000, [&] { return Said().find("Access denied") != std::string::npos; })) << Said();
  // Not asked again before the retry time: no second word.
  EXPECT_TRUE(player->Play(WriteWave(m_dir.path, 100).c_str()));
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(Said(), "sound server: connection failure: Access denied\n");
  EndsPromptly(std::move(player));
}

// Hostile or broken answers: the player neither crashes nor reads past them,
// goes silent, and ends at once.
TEST_F(SoundNativePlayer, NonsenseFromTheServerEndsTheConnection) {
  const std::vector<std::function<void(CFakeServer&, std::uint32_t)>> answers = {
      // A packet longer than anything a server says.
      [](CFakeServer& s, std::uint32_t) { s.Send(std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); },
      // An answer whose text never ends.
      [](CFakeServer& s, std::uint32_t tag) {
        std::vector<unsigned char> p = w::CTagWriter(w::kCmdReply, tag).Packet();
        const unsigned char bad[] = {'t', 'a', 'b', 'c'};
        p.insert(p.end(), bad, bad + 4);
        p[3] = std::uint8_t(p.size() - w::kHeaderLength);
        s.Send(p);
      },
      // A reply with a value of the wrong kind where the version goes.
      [](CFakeServer& s, std::uint32_t tag) { s.Reply(tag, [](w::CTagWriter& t) { t.Bool(true); }); },
      // A packet of one byte, no command.
      [](CFakeServer& s, std::uint32_t) {
        s.Send(std::vector<unsigned char>{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Z'});
      },
      // The server goes without a word.
      [](CFakeServer&, std::uint32_t) {},
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SetUp();
    CFakeServer server([&](CFakeServer& s) {
      std::uint32_t cmd, tag;
      std::vector<unsigned char> body;
      if (s.Command(&cmd, &tag, &body)) answers[i](s, tag);
      if (i + 1 < answers.size()) s.UntilGone();
    });
    auto player = Start(server, 1000);
    EXPECT_TRUE(Within(1500, [&] { return !player->IsPlaying(); })) << "case " << i;
    const char* want = i + 1 < answers.size() ? "Protocol error" : "Connection terminated";
    EXPECT_TRUE(Within(500, [&] { return Said().find(want) != std::string::npos; })) << "case " << i << ": " << Said();
    EndsPromptly(std::move(player));
  }
}

TEST_F(SoundNativePlayer, AServerThatDiesMidSoundSilencesIt) {
  std::atomic<bool> created{false};
  CFakeServer server([&](CFakeServer& s) {
    if (!s.Welcome()) return;
    std::uint32_t cmd, tag;
    std::vector<unsigned char> body;
    if (!s.Command(&cmd, &tag, &body) || cmd != w::kCmdCreatePlayback) return;
    s.Reply(tag, [](w::CTagWriter& t) { t.U32(1).U32(1).U32(4410); });
    created = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });  // and goes
  auto player = Start(server, 3000);
  ASSERT_TRUE(Within(2000, [&] { return created.load(); }));
  EXPECT_TRUE(Within(1000, [&] { return !player->IsPlaying(); }));
  EXPECT_TRUE(Within(1000, [&] { return Said().find("Connection terminated") != std::string::npos; })) << Said();
  EndsPromptly(std::move(player));
}

TEST_F(SoundNativePlayer, AServerThatNeverAnswersHoldsCuesBackNoLongerThanTheStartTimeout) {
  CFakeServer server([](CFakeServer& s) { s.UntilGone(4); });
  auto player = Start(server, 300);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_FALSE(Within(1500, [&] { return !player->IsPlaying(); }));
  EXPECT_TRUE(Within(1000, [&] { return !player->IsPlaying(); }));
  EndsPromptly(std::move(player));
}

TEST_F(SoundNativePlayer, NoServerIsSilentAndAskedAgainOnlyAfterTheRetryTime) {
  m_env.Set("PULSE_SERVER", "unix:" + (m_dir.path / "none").string());
  std::unique_ptr<CSoundBackend> p(TessikMakeSoundBackend(&Say));
  const std::string wave = WriteWave(m_dir.path, 300);
  EXPECT_TRUE(p->Play(wave.c_str()));
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_TRUE(p->Play(wave.c_str()));
  EXPECT_EQ(Said(), "sound server: connection failure: Connection refused\n");
  EndsPromptly(std::move(p));
}

// A server that comes up after a sound found none is asked again with the
// first sound 10 s after that, not sooner.
TEST_F(SoundNativePlayer, AServerThatComesLaterIsFoundWithTheFirstSoundAfterTheRetryTime) {
  const std::string path = (m_dir.path / "later").string();
  m_env.Set("PULSE_SERVER", "unix:" + path);
  m_env.Set("PULSE_COOKIE", std::nullopt);
  std::unique_ptr<CSoundBackend> p(TessikMakeSoundBackend(&Say));
  const std::string wave = WriteWave(m_dir.path, 300);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(p->Play(wave.c_str()));  // none there
  std::atomic<int> greeted{0};
  CFakeServer server([&](CFakeServer& s) {
    std::uint32_t cmd, tag;
    std::vector<unsigned char> body;
    if (s.Command(&cmd, &tag, &body) && cmd == w::kCmdAuth) ++greeted;
    s.UntilGone();
  }, path);
  EXPECT_TRUE(p->Play(wave.c_str()));
  EXPECT_FALSE(Within(300, [&] { return greeted > 0; }));
  std::this_thread::sleep_until(t0 + std::chrono::milliseconds(kSoundRetryMs + 100));
  EXPECT_TRUE(p->Play(wave.c_str()));
  EXPECT_TRUE(Within(1000, [&] { return greeted > 0; }));
  EndsPromptly(std::move(p));
}

// The latency a user asks of every client of the server sets what the server
// holds ahead, as with the server's own library; nonsense there is ignored.
TEST_F(SoundNativePlayer, TheUsersLatencySetsWhatTheServerHoldsAhead) {
  for (const auto& [latency, want] : {std::pair<const char*, std::uint32_t>{"100", 4410}, {"100x", 11024}, {"0", 11024}}) {
    m_env.Set("PULSE_LATENCY_MSEC", std::string(latency));
    std::atomic<std::uint32_t> target{0};
    CFakeServer server([&](CFakeServer& s) {
      std::uint32_t cmd, tag, u;
      std::vector<unsigned char> body;
      if (!s.Welcome() || !s.Command(&cmd, &tag, &body) || cmd != w::kCmdCreatePlayback) return;
      w::CTagReader r(body.data(), body.size());
      w::CSampleForm form;
      std::vector<std::uint8_t> map;
      std::string sink;
      bool corked;
      if (r.U32(&u) && r.U32(&u) && r.SampleForm(&form) && r.ChannelMap(&map) && r.U32(&u) && r.String(&sink) &&
          r.U32(&u) && r.Bool(&corked) && r.U32(&u))
        target = u;
    });
    auto player = Start(server, 300);
    EXPECT_TRUE(Within(1000, [&] { return target != 0; })) << latency;
    EXPECT_EQ(target, want) << latency;
    player.reset();
  }
}

}  // namespace
