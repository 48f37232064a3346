/*
 * Builds each sound cue as samples in memory and can wrap them as a WAV file. A cue function opens
 * a silent Buffer, mixes layers into it with Add, and hands it to Finish, which fades, scales and
 * rounds it to 16 bits. The layers are lambdas called once per sample, and their oscillators,
 * noise and filters keep state between calls, so samples have to be produced in time order and a
 * separate stream needs its own objects. MakeSounds runs the cue functions; EncodeWav takes one
 * result at a time.
 */
#include "tools/artgen/synth.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace artgen {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;
}  // namespace

// Takes off whole turns, mirrors the rest into -pi/2..pi/2, where the series converges fast, then
// sums terms up to x^19. For x = 4, k is 1, x becomes -2.283 and is mirrored to -0.858, giving
// -0.757.
double Sine(double x) {
  double k = std::floor(x / (2 * kPi) + 0.5);
  x -= k * 2 * kPi;
  if (x > kPi / 2)
    x = kPi - x;
  else if (x < -kPi / 2)
    x = -kPi - x;
  double x2 = x * x, term = x, sum = x;
  for (int n = 1; n <= 9; ++n) {
    term *= -x2 / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Splits x into k * ln 2 + r with r within about 0.35 of zero, sums the series for r and scales by
// 2^k. For x = 1, k is 1 and r is 0.307, so the sum 1.359 is doubled to 2.718.
double Exp(double x) {
  // The result is negligible here, and the early return keeps int(k) in range for hugely negative
  // x.
  if (x < -700) return 0.0;
  double k = std::floor(x / kLn2 + 0.5);
  double r = x - k * kLn2, term = 1.0, sum = 1.0;
  for (int n = 1; n <= 16; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, int(k));
}

namespace {

double Cosine(double x) { return Sine(x + kPi / 2); }

// A fixed noise source, the same on every run.
struct Noise {
  // Must not be zero, or the shifts and xors would yield zero for ever. Two Noise objects give the
  // same sequence, as both start here.
  std::uint32_t s = 0x1234567u;
  double operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // s runs from 1 to 2^32 - 1, so the result lies above -1 and reaches at most 1.
    return double(s) / 2147483647.5 - 1.0;
  }
};

// Phase-accumulating oscillator, so that frequency sweeps stay smooth.
struct Osc {
  double phase = 0;  // in cycles
  double Step(double freq) {
    phase += freq / kSampleRate;
    // Keeps the phase in 0..1 however long the tone lasts; at 441 Hz a sample advances it by 0.02.
    phase -= std::floor(phase);
    return phase;
  }
  double Sin(double freq) { return Sine(2 * kPi * Step(freq)); }
};

// Two-pole resonator: the formants of the voices and the bands of the noises.
struct Reso {
  double y1 = 0, y2 = 0;
  double Run(double x, double freq, double bw) {
    // The decay per sample: a wider band gives a smaller r and a shorter ring. A positive bw keeps
    // r below 1, without which the feedback would not die away; 90 Hz gives about 0.987.
    double r = Exp(-kPi * bw / kSampleRate);
    double a1 = 2 * r * Cosine(2 * kPi * freq / kSampleRate), a2 = -r * r;
    double y = (1 - r) * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct Buffer {
  std::vector<double> s;
  explicit Buffer(double seconds) : s(std::size_t(seconds * kSampleRate), 0.0) {}
  // Clamped to the buffer at both ends, so a layer that runs past the end is cut off there.
  std::size_t At(double t) const { return std::min(s.size(), std::size_t(std::max(0.0, t) * kSampleRate)); }
  // Adds f(t) for t from 0 over the given length, starting at start.
  void Add(double start, double length, const std::function<double(double)>& f) {
    std::size_t a = At(start), b = At(start + length);
    // Adds to what is there, so layers may overlap, and calls f in rising time order, which the
    // stateful lambdas rely on.
    for (std::size_t i = a; i < b; ++i) s[i] += f(double(i - a) / kSampleRate);
  }
};

double Attack(double t, double tau) { return 1 - Exp(-t / tau); }

// Short fades at both ends, then scaled to a fixed peak well under clipping.
std::vector<std::int16_t> Finish(Buffer& b, double peak = 0.85) {
  // 44 samples in and 220 out, about 2 ms and 10 ms; the first and last samples become zero, so
  // the cue starts and ends without a click.
  std::size_t n = b.s.size(), in = kSampleRate / 500, out = kSampleRate / 100;
  for (std::size_t i = 0; i < std::min(in, n); ++i) b.s[i] *= double(i) / double(in);
  for (std::size_t i = 0; i < std::min(out, n); ++i) b.s[n - 1 - i] *= double(i) / double(out);
  double m = 0;
  for (double v : b.s) m = std::max(m, std::fabs(v));
  // Measured after the fades, so the loudest sample lands on the peak, 27852 at 0.85. Silence gets
  // gain 0 instead of a division by zero.
  double g = m > 0 ? peak * 32767.0 / m : 0.0;
  std::vector<std::int16_t> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = std::int16_t(std::lround(b.s[i] * g));
  return r;
}

// A bubble: a sine whose pitch rises as it closes, dying fast.
void Bubble(Buffer& b, double start, double f0, double f1, double len, double amp) {
  Osc o;
  b.Add(start, len, [&](double t) {
    // Starts at f0 and closes in on f1: from 380 to 1150 Hz it has reached about 867 Hz after 25
    // ms.
    double f = f1 + (f0 - f1) * Exp(-t / 0.025);
    return amp * Attack(t, 0.003) * Exp(-t / 0.032) * o.Sin(f);
  });
}

// A cork: a click of noise and a quickly falling hollow tone.
void Pop(Buffer& b, double start, double hi, double lo, double amp) {
  Osc o, thump;
  Noise n;
  Reso band;
  b.Add(start, 0.12, [&](double t) {
    // The click fades with a time constant of 2.5 ms, so the tone (28 ms) and the 150 Hz thump (20
    // ms) outlast it.
    double click = band.Run(n(), 2500, 1800) * 6.0 * Exp(-t / 0.0025);
    double f = lo + (hi - lo) * Exp(-t / 0.01);
    double tone = Attack(t, 0.0008) * Exp(-t / 0.028) * o.Sin(f);
    double low = 0.35 * Exp(-t / 0.02) * thump.Sin(150);
    return amp * (click + tone + low);
  });
}

// A voice: a buzzing source through three formants that glide between vowels.
struct Vowel {
  double f1, f2, f3;
};
Vowel Lerp(Vowel a, Vowel b, double u) {
  // Callers may pass u outside 0..1: HarHar's is negative for the first 45% of a laugh, which
  // holds the first vowel.
  u = std::clamp(u, 0.0, 1.0);
  return {a.f1 + (b.f1 - a.f1) * u, a.f2 + (b.f2 - a.f2) * u, a.f3 + (b.f3 - a.f3) * u};
}
struct Voice {
  Osc src;
  Noise breath;
  Reso r1, r2, r3;
  double lp = 0;
  // pitch in Hz; voiced and breathy amounts 0..1
  double Run(double pitch, Vowel v, double voiced, double breathy) {
    double saw = 2 * src.Step(pitch) - 1;
    // A one-pole low-pass: moving 35% of the way to the saw per sample takes the edge off its
    // jumps before the formants.
    lp += 0.35 * (saw - lp);
    double x = voiced * lp + breathy * 0.6 * breath();
    return r1.Run(x, v.f1, 90) * 1.0 + r2.Run(x, v.f2, 110) * 0.55 + r3.Run(x, v.f3, 150) * 0.22;
  }
};

std::vector<std::int16_t> Blub1() {
  Buffer b(0.2);
  Bubble(b, 0.0, 380, 1150, 0.2, 1.0);
  return Finish(b);
}

std::vector<std::int16_t> Blub2() {
  Buffer b(0.34);
  // The second and third bubbles start before the one ahead has ended. Amplitudes count only
  // relative to each other, since Finish rescales the sum.
  Bubble(b, 0.0, 300, 900, 0.16, 1.0);
  Bubble(b, 0.1, 520, 1500, 0.14, 0.75);
  Bubble(b, 0.2, 420, 1250, 0.14, 0.5);
  return Finish(b);
}

std::vector<std::int16_t> Cork() {
  Buffer b(0.14);
  Pop(b, 0.0, 900, 380, 1.0);
  return Finish(b);
}

std::vector<std::int16_t> Cork1() {
  Buffer b(0.22);
  Pop(b, 0.0, 1200, 500, 1.0);
  Pop(b, 0.08, 1500, 650, 0.8);
  return Finish(b);
}

// "Har, har, har": falling, a little nasal, each laugh starting on a breath.
std::vector<std::int16_t> HarHar() {
  Buffer b(1.05);
  const Vowel ah{780, 1180, 2500}, er{520, 1350, 1700};
  const double pitch[3] = {160, 146, 128};
  for (int k = 0; k < 3; ++k) {
    Voice v;
    double len = 0.3;
    // Laughs start 0.34 s apart and last 0.3 s, leaving 40 ms of silence between them.
    b.Add(0.34 * k, len, [&, k](double t) {
      double u = t / len;
      double f = pitch[k] * (1.0 + 0.12 * Sine(kPi * std::min(u * 1.6, 1.0)) - 0.18 * u);
      // Voicing sets in at 35 ms while the breath lasts until 50 ms, so the two overlap and no gap
      // is heard.
      double voiced = t < 0.035 ? 0.0 : Attack(t - 0.035, 0.012) * std::min(1.0, (len - t) / 0.09);
      double breathy = t < 0.05 ? 1.0 - t / 0.05 : 0.0;
      return v.Run(f, Lerp(ah, er, (u - 0.45) / 0.55), voiced, breathy);
    });
  }
  return Finish(b);
}

// A small crowd going "woo-hoo!" over a rustle of clapping.
std::vector<std::int16_t> Woohh() {
  const double len = 1.5;
  Buffer b(len);
  const Vowel oo{320, 800, 2300}, oh{520, 950, 2400};
  const double scale[4] = {1.0, 0.76, 1.26, 1.5}, start[4] = {0.0, 0.04, 0.07, 0.11}, gain[4] = {1.0, 0.7, 0.6, 0.45};
  for (int k = 0; k < 4; ++k) {
    Voice v;
    Osc vib;
    // The later a singer starts, the shorter the part, so all four end together with the buffer.
    double d = len - start[k];
    b.Add(start[k], d, [&, k, d](double t) {
      double rise = std::min(t / 0.45, 1.0);
      double f = scale[k] * (210 + 200 * rise * rise) * (1 + 0.025 * vib.Sin(5.5 + k));
      double env = Attack(t, 0.04) * std::min(1.0, (d - t) / 0.35);
      return gain[k] * v.Run(f, Lerp(oo, oh, t / 0.6), env, 0.08 * env);
    });
  }
  Noise n;
  Reso band;
  // The gate runs at about 23 cycles a second, open for 18% of each; between claps the noise drops
  // to a quarter, not to silence.
  b.Add(0.15, len - 0.15, [&](double t) {
    // clapping: bursts of noise at uneven moments
    double gate = std::fmod(t * 23.0 + 0.37 * Sine(t * 31.0), 1.0) < 0.18 ? 1.0 : 0.25;
    double env = Attack(t, 0.1) * std::min(1.0, (len - 0.15 - t) / 0.4);
    return 1.2 * gate * env * band.Run(n(), 1800, 1400);
  });
  return Finish(b);
}

// A quick, brash jingle: a square-wave run up to a held chord over kick and snare.
std::vector<std::int16_t> Bayernpunk() {
  const double len = 1.7, step = 0.11;
  Buffer b(len);
  const double melody[] = {392.0, 523.25, 659.26, 783.99, 659.26, 783.99};
  // The first four odd harmonics of a square wave. The top one of the highest note, 7 * 1046.5 =
  // 7325.5 Hz, stays below half the sample rate, so nothing folds back.
  auto square = [](Osc& o, double f) {
    double p = 2 * kPi * o.Step(f);
    return Sine(p) + Sine(3 * p) / 3 + Sine(5 * p) / 5 + Sine(7 * p) / 7;
  };
  for (int i = 0; i < 6; ++i) {
    Osc o;
    b.Add(step * i, step, [&, i](double t) { return 0.5 * Attack(t, 0.002) * Exp(-t / 0.09) * square(o, melody[i]); });
  }
  const double chord[] = {1046.5, 783.99, 659.26, 261.63};
  for (double f : chord) {
    Osc o, trem;
    double d = len - 6 * step;
    b.Add(6 * step, d, [&, f, d](double t) {
      double env = Attack(t, 0.004) * std::min(1.0, (d - t) / 0.3) * (0.85 + 0.15 * trem.Sin(7));
      return 0.3 * env * square(o, f);
    });
  }
  for (int beat = 0; beat < 6; ++beat) {
    Osc o;
    b.Add(2 * step * beat, 0.2, [&](double t) {
      double f = 45 + 90 * Exp(-t / 0.03);
      return 0.9 * Exp(-t / 0.06) * o.Sin(f);
    });
    // The snare falls half a beat after kicks 1, 3 and 5, at 0.33, 0.77 and 1.21 s.
    if (beat % 2 == 1 || beat == 3) {
      Noise n;
      Reso band;
      b.Add(2 * step * beat + step, 0.12, [&](double t) { return 3.0 * Exp(-t / 0.035) * band.Run(n(), 2200, 2000); });
    }
  }
  // a little overdrive for the punk in it
  for (double& v : b.s) v = 1.6 * v / (1 + std::fabs(1.6 * v));
  // The overdrive has bent each sample below 1 in size (1 becomes about 0.62), so Finish scales
  // the already distorted wave.
  return Finish(b);
}

// A gong: inharmonic partials, beating pairs, a long fall.
std::vector<std::int16_t> Gong() {
  const double len = 1.9;
  Buffer b(len);
  struct Partial {
    double ratio, amp, decay;
  };
  const Partial parts[] = {{1.0, 1.0, 1.5},  {1.006, 0.5, 1.4}, {1.48, 0.6, 1.0},  {2.03, 0.5, 0.8},
                           {2.52, 0.35, 0.6}, {2.95, 0.3, 0.5},  {3.67, 0.22, 0.4}, {4.3, 0.15, 0.3}, {5.1, 0.1, 0.22}};
  // The partials at 98 and 98.59 Hz drift in and out of step about every 1.7 s, which is the slow
  // beat.
  for (const Partial& p : parts) {
    Osc o;
    b.Add(0, len, [&](double t) {
      double fade = std::min(1.0, (len - t) / 0.45);
      return p.amp * Attack(t, 0.004) * Exp(-t / p.decay) * fade * o.Sin(98.0 * p.ratio);
    });
  }
  Noise n;
  Reso band;
  b.Add(0, 0.08, [&](double t) { return 4.0 * Exp(-t / 0.015) * band.Run(n(), 700, 900); });
  return Finish(b);
}

// "Hey!": a breath, then a rising e sliding towards i.
std::vector<std::int16_t> Hey() {
  const double len = 0.5;
  Buffer b(len);
  const Vowel eh{560, 1850, 2550}, ee{330, 2250, 3000};
  Voice v;
  b.Add(0, len, [&](double t) {
    double u = std::clamp((t - 0.06) / 0.3, 0.0, 1.0);
    // Climbs from 205 to 290 Hz by 0.36 s, then sinks at 120 Hz a second, to about 273 Hz at the
    // end.
    double f = 205 + 85 * u - (t > 0.36 ? 120 * (t - 0.36) : 0.0);
    double voiced = t < 0.05 ? 0.0 : Attack(t - 0.05, 0.015) * std::min(1.0, (len - t) / 0.12);
    double breathy = t < 0.06 ? 1.0 - t / 0.06 : 0.05;
    return v.Run(f, Lerp(eh, ee, u), voiced, breathy);
  });
  return Finish(b);
}

// Writes exactly four characters and no terminator, so tag needs at least four; "fmt " carries its
// space for that.
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(tag[i]));
}

}  // namespace

std::vector<Wave> MakeSounds() {
  return {
      {"blub1.wav", Blub1()},   {"blub2.wav", Blub2()}, {"cork.wav", Cork()},
      {"cork1.wav", Cork1()},   {"harhar.wav", HarHar()}, {"woohh.wav", Woohh()},
      {"bayernpunk.wav", Bayernpunk()}, {"gong.wav", Gong()}, {"hey.wav", Hey()},
  };
}

Bytes EncodeWav(const std::vector<std::int16_t>& samples) {
  std::uint32_t data = std::uint32_t(samples.size() * 2);
  Bytes b;
  b.reserve(44 + data);
  PutTag(b, "RIFF");
  // The size counts what follows this field: 36 more header bytes and the samples.
  Put32(b, 36 + data);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kSampleRate);
  Put32(b, kSampleRate * 2);
  Put16(b, 2);
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, data);
  for (std::int16_t s : samples) Put16(b, std::uint16_t(s));
  return b;
}

}  // namespace artgen
