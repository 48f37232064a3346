// Plays two cues through the real player and says whether the second was taken;
// also reads back what a sound server's sink received. Driven by sound_gaps.sh.
//   sound_probe play DIR FIRST_MS GAP_MS SECOND_MS
//   sound_probe heard RECORDING    (raw s16le, mono, 22050 Hz)
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/play_sound.h"


namespace {

// The flags of the game's cues.
constexpr unsigned kCue = SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP;
constexpr int kRate = 22050;
// Told apart in the recording by their pitch.
constexpr double kFirstHz = 440, kSecondHz = 1760;

void WriteTone(const std::string& path, int ms, double hz, int amplitude = 12000) {
  const std::uint32_t frames = std::uint32_t(kRate * std::int64_t(ms) / 1000);
  std::vector<std::int16_t> pcm(frames);
  for (std::uint32_t i = 0; i < frames; ++i)
    pcm[i] = std::int16_t(amplitude * std::sin(2 * M_PI * hz * i / kRate));
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(path, std::ios::binary);
  o.write("RIFF", 4);
  u32(o, 36 + frames * 2);
  o.write("WAVEfmt ", 8);
  u32(o, 16);
  u16(o, 1);
  u16(o, 1);
  u32(o, kRate);
  u32(o, kRate * 2);
  u16(o, 2);
  u16(o, 16);
  o.write("data", 4);
  u32(o, frames * 2);
  o.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
}

void Wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

int Play(char** argv) {
  const std::string dir = argv[2];
  const int first = std::atoi(argv[3]), gap = std::atoi(argv[4]), second = std::atoi(argv[5]);
  const std::string a = dir + "/first.wav", b = dir + "/second.wav";
  WriteTone(a, first, kFirstHz);
  WriteTone(b, second, kSecondHz);
  int qargc = 1;
  QApplication app(qargc, argv);
  LoadSoundBackend();
  // The first sound of a run also connects to the server: a silent one does
  // that before the clock starts.
  const std::string warm = dir + "/warm.wav";
  WriteTone(warm, 20, kFirstHz, 0);
  PlatformPlaySound(warm.c_str(), SND_FILENAME | SND_ASYNC);
  Wait(1500);
  const int tookFirst = PlatformPlaySound(a.c_str(), kCue);
  Wait(gap);
  const int tookSecond = PlatformPlaySound(b.c_str(), kCue);
  std::printf("first %s\nsecond %s\n", tookFirst ? "played" : "dropped", tookSecond ? "played" : "dropped");
  std::fflush(stdout);
  Wait(second + 800);
  ReleaseSound();
  return 0;
}

// Milliseconds of each tone in the recording, by 10 ms windows: loud enough,
// and the rate of zero crossings near the tone's pitch.
int Heard(char** argv) {
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<std::int16_t> pcm;
  std::int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), 2)) pcm.push_back(s);
  constexpr int kWin = kRate / 100;
  int firstMs = 0, secondMs = 0;
  for (std::size_t at = 0; at + kWin <= pcm.size(); at += kWin) {
    double energy = 0;
    int crossings = 0;
    for (int i = 0; i < kWin; ++i) {
      energy += double(pcm[at + i]) * pcm[at + i];
      if (i && (pcm[at + i - 1] < 0) != (pcm[at + i] < 0)) ++crossings;
    }
    if (std::sqrt(energy / kWin) < 2000) continue;
    const double hz = crossings * 100 / 2.0;
    if (std::fabs(hz - kFirstHz) < 150) firstMs += 10;
    else if (std::fabs(hz - kSecondHz) < 400) secondMs += 10;
  }
  std::printf("first %d\nsecond %d\n", firstMs, secondMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "play" && argc == 6) return Play(argv);
  if (mode == "heard" && argc == 3) return Heard(argv);
  std::fprintf(stderr, "usage: sound_probe play DIR FIRST_MS GAP_MS SECOND_MS | heard RECORDING\n");
  return 2;
}
