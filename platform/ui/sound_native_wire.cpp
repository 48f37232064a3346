/*
 * Turns values into the tagged, big-endian bytes of the sound server's native protocol and back,
 * and works out which socket and cookie a client should use. The writer appends to one growing
 * buffer and adds the header only when the packet is asked for. The reader walks a received
 * payload with one cursor and one ok flag, which stays false after the first failure. Both use the
 * same tag bytes, so the two sides must change together. The server choice goes from the
 * environment to the client configuration and then to the usual socket paths, and connects to
 * nothing itself.
 */
#include "platform/ui/sound_native_wire.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snd_wire {

namespace {

// The tags before each value.
enum : unsigned char {
  kTagString = 't',
  kTagStringNull = 'N',
  kTagU32 = 'L',
  kTagU8 = 'B',
  kTagU64 = 'R',
  kTagSampleForm = 'a',
  kTagArbitrary = 'x',
  // For a boolean the tag is the value itself: no byte follows it.
  kTagTrue = '1',
  kTagFalse = '0',
  kTagUsec = 'U',
  kTagChannelMap = 'm',
  kTagVolume = 'v',
  kTagProps = 'P',
};

std::uint32_t GetBe32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void PutBe32(unsigned char* p, std::uint32_t v) {
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}

// Zero marks a format not handled here; SampleFormValid relies on that to refuse it.
unsigned SampleBytes(std::uint8_t format) {
  switch (format) {
    case kU8: return 1;
    case kS16LE: return 2;
    case kFloat32LE:
    case kS32LE: return 4;
    default: return 0;
  }
}

// Tells only that a socket file is there, not that a server listens on it.
bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string HomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  struct passwd pw, *got = nullptr;
  char buf[4096];
  // pw_dir points into buf, so it has to be copied into the returned string before buf goes out of
  // scope.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &got) == 0 && got && got->pw_dir) return got->pw_dir;
  return "";
}

std::string ConfigDir() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/pulse";
  const std::string home = HomeDir();
  return home.empty() ? "" : home + "/.config/pulse";
}

// Whether a client.conf names the server, the sink or the cookie
// ("default-server = ...").
bool NamesServer(const char* file) {
  std::FILE* f = std::fopen(file, "re");
  if (!f) return false;
  char line[1024];
  bool names = false;
  while (!names && std::fgets(line, sizeof line, f)) {
    const char* p = line + std::strspn(line, " \t");
    // The key ends at a blank or '=', so a commented line such as "#default-server = x" yields
    // "#default-server" and matches none of the names.
    const std::size_t key = std::strcspn(p, " \t=");
    const std::string_view k(p, key);
    if (k != "default-server" && k != "default-sink" && k != "cookie-file") continue;
    p += key;
    p += std::strspn(p, " \t");
    if (*p != '=') continue;
    ++p;
    p += std::strspn(p, " \t\r\n");
    // The newline was skipped as a blank, so "default-server =" with nothing after it leaves *p at
    // the end and does not count; the search then goes on.
    names = *p != '\0';
  }
  std::fclose(f);
  return names;
}

// The client configuration the server's library reads: the first file of
// PULSE_CLIENTCONFIG, the user's and the system's, then the system's drop-in
// folder.
bool ConfigNamesServer() {
  std::vector<std::string> files;
  if (const char* e = std::getenv("PULSE_CLIENTCONFIG"); e && *e) files.push_back(e);
  if (const std::string dir = ConfigDir(); !dir.empty()) files.push_back(dir + "/client.conf");
  if (const std::string home = HomeDir(); !home.empty()) files.push_back(home + "/.pulse/client.conf");
  files.push_back("/etc/pulse/client.conf");
  for (const std::string& f : files) {
    if (access(f.c_str(), R_OK) != 0) continue;
    if (NamesServer(f.c_str())) return true;
    // Only the first readable file counts, even when it names nothing; the later ones are not
    // opened.
    break;
  }
  if (DIR* d = opendir("/etc/pulse/client.conf.d")) {
    bool names = false;
    while (dirent* e = readdir(d)) {
      const std::size_t n = std::strlen(e->d_name);
      if (n > 5 && std::strcmp(e->d_name + n - 5, ".conf") == 0)
        names = names || NamesServer((std::string("/etc/pulse/client.conf.d/") + e->d_name).c_str());
    }
    closedir(d);
    if (names) return true;
  }
  return false;
}

bool ReadExactly(const std::string& path, unsigned char* out, std::size_t n) {
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the fstat below then turns
  // away whatever is not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  std::size_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < n) {
      const ssize_t r = read(fd, out + got, n - got);
      if (r <= 0) break;
      got += std::size_t(r);
    }
  }
  close(fd);
  // A longer file passes with its first n bytes; a shorter one fails but has already written part
  // of out.
  return got == n;
}

}  // namespace

const char* ErrorText(std::uint32_t code) {
  switch (code) {
    case kErrAccess: return "Access denied";
    case kErrConnectionRefused: return "Connection refused";
    case kErrProtocol: return "Protocol error";
    case kErrTimeout: return "Timeout";
    case kErrConnectionTerminated: return "Connection terminated";
    default: return "Unknown error code";
  }
}

bool SampleFormValid(const CSampleForm& s) {
  return SampleBytes(s.format) > 0 && s.channels >= 1 && s.channels <= kChannelsMax && s.rate > 0 &&
         s.rate <= kRateMax;
}

unsigned FrameSize(const CSampleForm& s) { return SampleBytes(s.format) * s.channels; }

std::uint32_t UsecToBytes(std::uint64_t usec, const CSampleForm& s) {
  // The division comes before the frame size, so the result is cut to whole frames: 10001 us at
  // 44100 Hz gives 441 frames, and 1764 bytes at 4 bytes a frame.
  return std::uint32_t(usec * s.rate / 1000000 * FrameSize(s));
}

std::vector<std::uint8_t> DefaultChannelMap(unsigned channels) {
  // Positions: 0 mono, 1 front left, 2 front right, 3 front centre, 4 rear
  // centre, 5 rear left, 6 rear right, 8 left of centre, 9 right of centre.
  switch (channels) {
    case 1: return {0};
    case 2: return {1, 2};
    case 3: return {1, 2, 3};
    case 4: return {1, 3, 2, 4};
    case 5: return {1, 2, 3, 5, 6};
    case 6: return {1, 8, 3, 2, 9, 4};
    default: return {};
  }
}

// Appends a bare number with no tag, for use inside values that have already written theirs.
void CTagWriter::Be32(std::uint32_t v) {
  unsigned char b[4];
  PutBe32(b, v);
  m_b.insert(m_b.end(), b, b + 4);
}
CTagWriter& CTagWriter::U32(std::uint32_t v) {
  m_b.push_back(kTagU32);
  Be32(v);
  return *this;
}
CTagWriter& CTagWriter::U8(std::uint8_t v) {
  m_b.push_back(kTagU8);
  m_b.push_back(v);
  return *this;
}
CTagWriter& CTagWriter::Bool(bool v) {
  m_b.push_back(v ? kTagTrue : kTagFalse);
  return *this;
}
CTagWriter& CTagWriter::String(const char* s) {
  if (!s) {
    m_b.push_back(kTagStringNull);
    return *this;
  }
  m_b.push_back(kTagString);
  // The terminating zero goes along, since the reader finds the end of the string by it.
  m_b.insert(m_b.end(), s, s + std::strlen(s) + 1);
  return *this;
}
CTagWriter& CTagWriter::Arbitrary(const void* data, std::uint32_t n) {
  m_b.push_back(kTagArbitrary);
  Be32(n);
  const auto* p = static_cast<const unsigned char*>(data);
  m_b.insert(m_b.end(), p, p + n);
  return *this;
}
CTagWriter& CTagWriter::SampleForm(const CSampleForm& s) {
  m_b.push_back(kTagSampleForm);
  m_b.push_back(s.format);
  m_b.push_back(s.channels);
  Be32(s.rate);
  return *this;
}
CTagWriter& CTagWriter::ChannelMap(const std::vector<std::uint8_t>& map) {
  m_b.push_back(kTagChannelMap);
  // The count travels in one byte, so a map must hold no more than 255 entries.
  m_b.push_back(std::uint8_t(map.size()));
  m_b.insert(m_b.end(), map.begin(), map.end());
  return *this;
}
CTagWriter& CTagWriter::Volume(unsigned channels, std::uint32_t volume) {
  m_b.push_back(kTagVolume);
  m_b.push_back(std::uint8_t(channels));
  for (unsigned i = 0; i < channels; ++i) Be32(volume);
  return *this;
}
CTagWriter& CTagWriter::Props(const std::vector<std::pair<std::string, std::string>>& props) {
  m_b.push_back(kTagProps);
  for (const auto& [key, value] : props) {
    String(key.c_str());
    // A text value is stored with its terminating zero.
    U32(std::uint32_t(value.size() + 1));
    Arbitrary(value.c_str(), std::uint32_t(value.size() + 1));
  }
  // A null string where the next key would stand ends the list.
  m_b.push_back(kTagStringNull);
  return *this;
}
std::vector<unsigned char> CTagWriter::Packet() const {
  std::vector<unsigned char> out(kHeaderLength + m_b.size());
  // The length counts the payload without the 20 header bytes; the offset and flags keep the zeros
  // the vector was made with.
  PutBe32(out.data(), std::uint32_t(m_b.size()));
  PutBe32(out.data() + 4, kControlChannel);
  std::memcpy(out.data() + kHeaderLength, m_b.data(), m_b.size());
  return out;
}

void SampleHeader(unsigned char out[kHeaderLength], std::uint32_t channel, std::uint32_t n) {
  std::memset(out, 0, kHeaderLength);
  PutBe32(out, n);
  PutBe32(out + 4, channel);
  // Offset 0, relative to where the stream stands: the flags stay zero.
}

bool ParseHeader(const unsigned char in[kHeaderLength], CHeader* h) {
  h->length = GetBe32(in);
  h->channel = GetBe32(in + 4);
  // Both fields are filled in even when the length is refused. Exactly kMaxPacket still passes.
  return h->length <= kMaxPacket;
}

bool CTagReader::Take(std::size_t n, const unsigned char** at) {
  // Compares with what is left rather than moving the pointer first, so a huge n cannot run past
  // the end. On failure the cursor and *at stay as they were.
  if (!m_ok || std::size_t(m_end - m_p) < n) return m_ok = false;
  *at = m_p;
  m_p += n;
  return true;
}
bool CTagReader::Tag(unsigned char want) {
  const unsigned char* p;
  if (!Take(1, &p)) return false;
  if (*p != want) return m_ok = false;
  return true;
}
bool CTagReader::U32(std::uint32_t* v) {
  const unsigned char* p;
  if (!Tag(kTagU32) || !Take(4, &p)) return false;
  *v = GetBe32(p);
  return true;
}
bool CTagReader::U8(std::uint8_t* v) {
  const unsigned char* p;
  if (!Tag(kTagU8) || !Take(1, &p)) return false;
  *v = *p;
  return true;
}
bool CTagReader::U64(std::uint64_t* v) {
  const unsigned char* p;
  if (!Take(1, &p)) return false;
  // A plain 64-bit number and a time have the same eight bytes and differ only in the tag, so
  // either is accepted.
  if (*p != kTagU64 && *p != kTagUsec) return m_ok = false;
  if (!Take(8, &p)) return false;
  *v = std::uint64_t(GetBe32(p)) << 32 | GetBe32(p + 4);
  return true;
}
bool CTagReader::Bool(bool* v) {
  const unsigned char* p;
  if (!Take(1, &p)) return false;
  if (*p != kTagTrue && *p != kTagFalse) return m_ok = false;
  *v = *p == kTagTrue;
  return true;
}
bool CTagReader::String(std::string* s, bool* isNull) {
  const unsigned char* p;
  if (!Take(1, &p)) return false;
  if (*p == kTagStringNull) {
    s->clear();
    if (isNull) *isNull = true;
    return true;
  }
  if (*p != kTagString || !m_ok) return m_ok = false;
  // The search stops at the packet's end, so a string without its zero fails instead of being read
  // beyond the buffer.
  const void* nul = std::memchr(m_p, 0, std::size_t(m_end - m_p));
  if (!nul) return m_ok = false;
  const std::size_t n = std::size_t(static_cast<const unsigned char*>(nul) - m_p);
  s->assign(reinterpret_cast<const char*>(m_p), n);
  m_p += n + 1;
  if (isNull) *isNull = false;
  return true;
}
bool CTagReader::SampleForm(CSampleForm* s) {
  const unsigned char* p;
  if (!Tag(kTagSampleForm) || !Take(6, &p)) return false;
  // The fields are taken as sent; whether they make a usable form is for SampleFormValid to tell.
  s->format = p[0];
  s->channels = p[1];
  s->rate = GetBe32(p + 2);
  return true;
}
bool CTagReader::ChannelMap(std::vector<std::uint8_t>* map) {
  const unsigned char* p;
  if (!Tag(kTagChannelMap) || !Take(1, &p)) return false;
  const unsigned n = *p;
  // A count above kChannelsMax fails even if the packet holds that many bytes; zero gives an empty
  // map.
  if (n > kChannelsMax || !Take(n, &p)) return m_ok = false;
  map->assign(p, p + n);
  return true;
}

// PULSE_SERVER, when set, settles the matter by its form alone, without a look at the socket:
// "unix:/run/p" gives the path "/run/p", while "tcp:host" leaves ours false and the list empty.
// Without it, ours needs at least one listed path to be a socket, but paths that are not there
// stay in the list.
CServerChoice ChooseServer() {
  CServerChoice c;
  if (const char* s = std::getenv("PULSE_SERVER"); s && *s) {
    std::string v = s;
    if (v.compare(0, 5, "unix:") == 0) v.erase(0, 5);
    // One local socket by its path; anything else is the server's library's.
    c.ours = !v.empty() && v[0] == '/' && v.find_first_of(" \t\n") == std::string::npos;
    if (c.ours) c.sockets.push_back(v);
    return c;
  }
  if (ConfigNamesServer()) return c;
  if (const char* r = std::getenv("PULSE_RUNTIME_PATH"); r && *r)
    c.sockets.push_back(std::string(r) + "/native");
  else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x)
    c.sockets.push_back(std::string(x) + "/pulse/native");
  else
    c.sockets.push_back("/run/user/" + std::to_string(getuid()) + "/pulse/native");
  c.sockets.push_back("/var/run/pulse/native");
  // No server there: the server's library may still start one or find one
  // elsewhere (the X display's root window names it, say).
  for (const std::string& s : c.sockets) c.ours = c.ours || IsSocket(s);
  return c;
}

std::vector<unsigned char> ReadCookie() {
  std::vector<unsigned char> cookie(kCookieLength, 0);
  std::vector<std::string> files;
  // A PULSE_COOKIE that is set replaces the usual places; if it cannot be read in full, they are
  // not tried.
  if (const char* e = std::getenv("PULSE_COOKIE"); e && *e) {
    files.push_back(e);
  } else {
    if (const std::string dir = ConfigDir(); !dir.empty()) files.push_back(dir + "/cookie");
    if (const std::string home = HomeDir(); !home.empty()) files.push_back(home + "/.pulse-cookie");
  }
  for (const std::string& f : files)
    if (ReadExactly(f, cookie.data(), cookie.size())) return cookie;
  // A file that was too short may have left its bytes in the buffer, so it is cleared again.
  std::fill(cookie.begin(), cookie.end(), 0);
  return cookie;
}

}  // namespace snd_wire
