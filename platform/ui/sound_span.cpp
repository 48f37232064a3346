/*
 * Finds the samples of a RIFF/WAVE file and works out how long they sound. OpenWave walks the
 * chunks and, on success, hands back a stream that is still open along with a filled CWaveInfo;
 * the other readers start from that pair. They divide by byteRate and blockAlign unchecked,
 * relying on OpenWave to succeed only when both are nonzero.
 */
#include "platform/ui/sound_span.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lowest byte first: 10 02 00 00 gives 528. Widening before the shift keeps a high top byte out of
// the sign bit of an int.
std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
unsigned Le16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

}  // namespace

std::FILE* OpenWave(const char* file, CWaveInfo* info) {
  // A regular file only: a FIFO in its place would hold the game up.
  const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Once fdopen succeeds the stream owns fd and fclose releases it; until then fd must be closed
  // directly.
  std::FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    close(fd);
    return nullptr;
  }
  const long long fileSize = st.st_size;
  *info = CWaveInfo{};
  unsigned char head[12];
  bool haveFormat = false;
  if (std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0) {
    long long at = 12;
    unsigned char chunk[8];
    // Chunks in any order; a data chunk before its format cannot be played.
    while (at + 8 <= fileSize && std::fseek(f, long(at), SEEK_SET) == 0 && std::fread(chunk, 1, 8, f) == 8) {
      const std::uint32_t size = Le32(chunk + 4);
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        unsigned char fmt[16];
        if (size < 16 || std::fread(fmt, 1, 16, f) != 16) break;
        info->format = Le16(fmt);
        info->channels = Le16(fmt + 2);
        info->rate = Le32(fmt + 4);
        info->blockAlign = Le16(fmt + 12);
        info->bits = Le16(fmt + 14);
        info->byteRate = Le32(fmt + 8);
        // The extensible form names its sample format in its sub-format's first two bytes.
        unsigned char ext[24];
        // This read continues after the 16 bytes already taken, so ext + 8 is byte 24 of the
        // chunk.
        if (info->format == 0xFFFE && size >= 40 && std::fread(ext, 1, sizeof ext, f) == sizeof ext)
          info->format = Le16(ext + 8);
        if (info->byteRate == 0) info->byteRate = info->rate * info->blockAlign;
        haveFormat = info->byteRate > 0 && info->channels > 0 && info->blockAlign > 0;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        if (!haveFormat) break;
        info->dataOffset = at + 8;
        // A file cut short plays only what it holds.
        info->dataSize = std::min<long long>(size, fileSize - info->dataOffset);
        return f;
      }
      // A 5-byte chunk at 12 puts the next at 12 + 8 + 5 + 1 = 26. The sum is 64-bit, so a huge
      // size cannot wrap it backwards.
      at += 8 + (long long)size + (size & 1);  // chunks are padded to even sizes
    }
  }
  std::fclose(f);
  return nullptr;
}

void ReadWaveData(std::FILE* f, const CWaveInfo& info, std::vector<unsigned char>* pcm, long* lengthMs) {
  pcm->resize(std::size_t(info.dataSize));
  const std::size_t got =
      std::fseek(f, long(info.dataOffset), SEEK_SET) == 0 ? std::fread(pcm->data(), 1, pcm->size(), f) : 0;
  // With 4-byte frames, 10 bytes read are cut to 8.
  pcm->resize(got - got % info.blockAlign);
  *lengthMs = long(info.dataSize * 1000 / info.byteRate);
}

bool ReadPlayableWave(const char* file, const std::function<bool(const CWaveInfo&)>& take,
                      std::vector<unsigned char>* pcm, long* lengthMs) {
  CWaveInfo info;
  std::FILE* f = OpenWave(file, &info);
  if (!f) return false;
  // take runs before the size check, so its record may be filled even when the result is false.
  const bool ok = take(info) && info.dataSize <= kMaxWaveBytes;
  if (ok) ReadWaveData(f, info, pcm, lengthMs);
  std::fclose(f);
  return ok;
}

long WaveLengthMs(const char* file) {
  CWaveInfo info;
  std::FILE* f = OpenWave(file, &info);
  if (!f) return -1;
  std::fclose(f);
  // Multiplying first keeps fractions of a second: 88200 bytes at 176400 per second give 500, not
  // 0.
  return long(info.dataSize * 1000 / info.byteRate);
}

long long SoundClockMs() {
  using namespace std::chrono;
  // Unaffected by changes to the wall clock; only differences between readings mean anything.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
