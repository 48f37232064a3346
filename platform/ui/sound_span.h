// How long a sound is heard, told from its wave file. Built into the program
// and into the sound module alike, which sees none of the program's symbols.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The players' common timings and limits.
// A sound that has not begun after this long never will; it stops holding
// the cues back.
inline constexpr long long kSoundStartTimeoutMs = 2000;
// A server that was not there is asked again with a later sound, not sooner.
inline constexpr long long kSoundRetryMs = 10000;
// Larger wave files are not read whole.
inline constexpr long long kMaxWaveBytes = 64ll << 20;
// What the server holds of a stream ahead of playing it, in microseconds:
// short sounds go whole, at once, and start when they are all there.
inline constexpr unsigned long long kSoundBufferUs = 250 * 1000;

// The format and the samples' place in a wave file.
struct CWaveInfo {
  unsigned format = 0;  // 1 integer samples, 3 floating point (also of the extensible form)
  unsigned channels = 0, rate = 0, blockAlign = 0, bits = 0, byteRate = 0;
  long long dataOffset = 0, dataSize = 0;  // dataSize: what the file really holds
};

// Opens a wave file and reads its format and where its samples are; null
// when it is no wave file (or not a regular file). The caller closes it.
std::FILE* OpenWave(const char* file, CWaveInfo* info);

// The samples of a wave file opened by OpenWave, read whole: whole frames of
// info's form only (a server refuses a write that ends inside one). The length
// in milliseconds is that of the data chunk.
void ReadWaveData(std::FILE* f, const CWaveInfo& info, std::vector<unsigned char>* pcm, long* lengthMs);

// A wave file read whole when the player takes its form (take fills the
// player's own record of it and says whether the server can play it) and it
// is not too large; false, with nothing read, otherwise.
bool ReadPlayableWave(const char* file, const std::function<bool(const CWaveInfo&)>& take,
                      std::vector<unsigned char>* pcm, long* lengthMs);

// Each file is read once, on its first sound, until the caller forgets it;
// one the player cannot play is kept as null.
template <class Wave>
class CWaveCache {
 public:
  std::shared_ptr<const Wave> Of(const char* file, const std::function<bool(const char*, Wave*)>& read) {
    const auto it = m_waves.find(std::string_view(file));
    if (it != m_waves.end()) return it->second;
    auto wave = std::make_shared<Wave>();
    if (!read(file, wave.get())) wave.reset();
    return m_waves.emplace(file, std::move(wave)).first->second;
  }
  // Null: every file.
  void Forget(const char* file) {
    if (!file)
      m_waves.clear();
    else if (const auto it = m_waves.find(std::string_view(file)); it != m_waves.end())
      m_waves.erase(it);
  }

 private:
  std::map<std::string, std::shared_ptr<const Wave>, std::less<>> m_waves;
};

// How long a wave file sounds, in milliseconds: its data chunk (as much of it
// as the file holds) over the format's byte rate. -1 when the file is no wave
// file or its length cannot be told.
long WaveLengthMs(const char* file);

// Whether a sound is still heard: from when it started for as long as its wave
// lasts. The player's own "playing" outlives the sound by seconds (its stream
// to the sound server stays open), so the drop rule asks this instead.
class CAudibleSpan {
 public:
  // A sound of lengthMs starts at nowMs.
  void Start(long long nowMs, long lengthMs) {
    m_startMs = nowMs;
    m_lengthMs = lengthMs;
  }
  void Clear() { m_lengthMs = 0; }
  bool Audible(long long nowMs) const { return m_lengthMs > 0 && nowMs < m_startMs + m_lengthMs; }

 private:
  long long m_startMs = 0;
  long m_lengthMs = 0;
};

// A steady clock in milliseconds for the spans.
long long SoundClockMs();
