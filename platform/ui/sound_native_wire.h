// The sound server's native protocol, as far as a player of short sounds
// needs it: the packets' framing, the typed values inside a packet, where the
// server and its cookie are. No library beyond the C and C++ ones, so that the
// player module that speaks it pulls nothing else into the game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace snd_wire {

// Commands and replies on the wire.
enum : std::uint32_t {
  kCmdError = 0,
  kCmdReply = 2,
  kCmdCreatePlayback = 3,
  kCmdDeletePlayback = 4,
  kCmdAuth = 8,
  kCmdSetClientName = 9,
  kCmdDrain = 12,
  kCmdTrigger = 43,
  kCmdRequest = 61,
  kCmdPlaybackKilled = 64,
};

// Error codes the server answers with (as the server's library numbers them).
enum : std::uint32_t {
  kErrAccess = 1,
  kErrConnectionRefused = 6,
  kErrProtocol = 7,
  kErrTimeout = 8,
  kErrConnectionTerminated = 11,
};
// The server's library's own words for an error code ("Access denied", ...).
const char* ErrorText(std::uint32_t code);

// The protocol version this player speaks; the server reads what we send by it.
constexpr std::uint32_t kVersion = 35;
constexpr std::uint32_t kVersionMask = 0xFFFF;
constexpr std::size_t kCookieLength = 256;
// A packet's header: length, channel, offset (two words), flags, big-endian.
constexpr std::size_t kHeaderLength = 20;
// Commands and replies; sample data goes to a stream's channel instead.
constexpr std::uint32_t kControlChannel = 0xFFFFFFFF;
// Nothing the server says to a player is longer; a longer packet is refused
// before anything of it is held.
constexpr std::uint32_t kMaxPacket = 1u << 20;
constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFF;
constexpr std::uint32_t kVolumeNorm = 0x10000;

// Sample formats, the server's numbering.
enum : std::uint8_t { kU8 = 0, kS16LE = 3, kFloat32LE = 5, kS32LE = 7, kFormatInvalid = 0xFF };
constexpr unsigned kChannelsMax = 32;
// The server's library takes rates up to 1% above its nominal maximum.
constexpr std::uint32_t kRateMax = 48000u * 8u * 101u / 100u;

struct CSampleForm {
  std::uint8_t format = kFormatInvalid;
  std::uint8_t channels = 0;
  std::uint32_t rate = 0;
};
bool SampleFormValid(const CSampleForm& s);
unsigned FrameSize(const CSampleForm& s);
// Bytes of usec microseconds of sound, whole frames, as the server's library rounds.
std::uint32_t UsecToBytes(std::uint64_t usec, const CSampleForm& s);
// The channel positions the server's library gives a stream of n channels
// when the caller names none; empty when it gives none (more than six).
std::vector<std::uint8_t> DefaultChannelMap(unsigned channels);

// Builds one command's payload, value by value.
class CTagWriter {
 public:
  CTagWriter(std::uint32_t command, std::uint32_t tag) { U32(command).U32(tag); }
  CTagWriter& U32(std::uint32_t v);
  CTagWriter& U8(std::uint8_t v);
  CTagWriter& Bool(bool v);
  CTagWriter& String(const char* s);  // null: the null string
  CTagWriter& Arbitrary(const void* data, std::uint32_t n);
  CTagWriter& SampleForm(const CSampleForm& s);
  CTagWriter& ChannelMap(const std::vector<std::uint8_t>& map);
  CTagWriter& Volume(unsigned channels, std::uint32_t volume);
  // A property list of text values.
  CTagWriter& Props(const std::vector<std::pair<std::string, std::string>>& props);
  // The whole packet, header first, on the control channel.
  std::vector<unsigned char> Packet() const;

 private:
  void Be32(std::uint32_t v);
  std::vector<unsigned char> m_b;
};

// The header of a packet of n bytes of samples for a stream's channel.
void SampleHeader(unsigned char out[kHeaderLength], std::uint32_t channel, std::uint32_t n);

// Reads the values of one packet; every read is bounded by what the packet
// holds, and a value of the wrong kind or cut short fails (and every later read
// with it).
class CTagReader {
 public:
  CTagReader(const unsigned char* data, std::size_t n) : m_p(data), m_end(data + n) {}
  bool U32(std::uint32_t* v);
  bool U8(std::uint8_t* v);
  bool U64(std::uint64_t* v);  // also a time in microseconds
  bool Bool(bool* v);
  bool String(std::string* s, bool* isNull = nullptr);
  bool SampleForm(CSampleForm* s);
  bool ChannelMap(std::vector<std::uint8_t>* map);
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_ok && m_p == m_end; }

 private:
  bool Tag(unsigned char want);
  bool Take(std::size_t n, const unsigned char** at);
  const unsigned char* m_p;
  const unsigned char* m_end;
  bool m_ok = true;
};

// The header of a received packet; false when it cannot be one we take.
struct CHeader {
  std::uint32_t length = 0, channel = 0;
};
bool ParseHeader(const unsigned char in[kHeaderLength], CHeader* h);

// Where the server is, as the environment tells it. The player reads
// PULSE_SERVER (one "unix:" path or a plain absolute path), else the user's
// runtime folder (PULSE_RUNTIME_PATH, $XDG_RUNTIME_DIR/pulse, else
// /run/user/UID/pulse), then the system's socket. ours is false when the
// server is named in a way only the server's own library reads (a TCP address,
// a list of servers, client.conf's default-server, default-sink or
// cookie-file): that library plays then.
struct CServerChoice {
  bool ours = false;
  std::vector<std::string> sockets;  // to try in this order
};
CServerChoice ChooseServer();

// The cookie the server may ask for: PULSE_COOKIE, else the config folder's
// pulse/cookie, else ~/.pulse-cookie; zeros when none can be read.
std::vector<unsigned char> ReadCookie();

}  // namespace snd_wire
