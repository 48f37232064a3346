// How long a sound is heard, told from its wave file. Built into the program
// and into the sound module alike, which sees none of the program's symbols.
#pragma once
#include <cstdio>

// The format and the samples' place in a wave file.
struct CWaveInfo {
  unsigned format = 0;  // 1 integer samples, 3 floating point (also of the extensible form)
  unsigned channels = 0, rate = 0, blockAlign = 0, bits = 0, byteRate = 0;
  long long dataOffset = 0, dataSize = 0;  // dataSize: what the file really holds
};

// Opens a wave file and reads its format and where its samples are; null
// when it is no wave file (or not a regular file). The caller closes it.
std::FILE* OpenWave(const char* file, CWaveInfo* info);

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
