// The game's sound cues, synthesized: short 16-bit mono waves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/bmp.h"

namespace artgen {

constexpr int kSampleRate = 22050;

struct Wave {
  std::string name;  // file name under Sounds/
  std::vector<std::int16_t> samples;
};

// All nine cues, by file name.
std::vector<Wave> MakeSounds();

// RIFF/WAVE, PCM, 16-bit, mono, kSampleRate.
Bytes EncodeWav(const std::vector<std::int16_t>& samples);

// Our own sine and exponential: the library's may round differently from
// one machine to the next, and the waves must come out the same everywhere.
double Sine(double x);
double Exp(double x);

}  // namespace artgen
