// Plays two cues through the real player and says whether the second was taken;
// plays one tone in a given sample form; also reads back what a sound server's
// sink received. Driven by sound_gaps.sh and sound_forms.sh.
//   sound_probe play DIR FIRST_MS GAP_MS SECOND_MS
//   sound_probe form DIR FORM MS   (u8 s16 s32 f32 ext-s16 ext-f32)
//   sound_probe rewrite DIR
//   sound_probe heard RECORDING    (raw s16le, mono, 22050 Hz)
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// How a tone's samples are stored: the wave formats the player takes.
struct CSampleForm {
  const char* name;
  unsigned format, bits;  // 1 integer, 3 floating point
  bool extensible;
};
constexpr CSampleForm kForms[] = {
    {"u8", 1, 8, false},        {"s16", 1, 16, false},    {"s32", 1, 32, false},
    {"f32", 3, 32, false},      {"ext-s16", 1, 16, true}, {"ext-f32", 3, 32, true},
};

void WriteTone(const std::string& path, int ms, double hz, int amplitude = 12000,
               const CSampleForm& form = kForms[1]) {
  const std::uint32_t frames = std::uint32_t(kRate * std::int64_t(ms) / 1000);
  const unsigned bytes = form.bits / 8;
  std::string pcm;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * M_PI * hz * i / kRate) / 32768.0;  // -1 .. 1
    std::uint32_t word;
    if (form.format == 3) {
      const float f = float(v);
      std::memcpy(&word, &f, 4);
    } else if (form.bits == 8) {
      word = std::uint32_t(std::lround(128 + 127 * v));  // unsigned, 128 the middle
    } else {
      word = std::uint32_t(std::int32_t(std::lround(v * ((1u << (form.bits - 1)) - 1))));
    }
    for (unsigned b = 0; b < bytes; ++b) pcm += char(word >> (8 * b) & 0xFF);
  }
  std::string fmt;
  auto put = [](std::string& o, std::uint32_t v, int n) {
    for (int b = 0; b < n; ++b) o += char(v >> (8 * b) & 0xFF);
  };
  put(fmt, form.extensible ? 0xFFFE : form.format, 2);
  put(fmt, 1, 2);
  put(fmt, kRate, 4);
  put(fmt, kRate * bytes, 4);
  put(fmt, bytes, 2);
  put(fmt, form.bits, 2);
  if (form.extensible) {
    put(fmt, 22, 2);
    put(fmt, form.bits, 2);
    put(fmt, 4, 4);  // front centre
    put(fmt, form.format, 2);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::ofstream o(path, std::ios::binary);
  std::string file = "WAVEfmt ";
  put(file, std::uint32_t(fmt.size()), 4);
  file += fmt + "data";
  put(file, std::uint32_t(pcm.size()), 4);
  file += pcm;
  o.write("RIFF", 4);
  std::string size;
  put(size, std::uint32_t(file.size()), 4);
  o << size << file;
}

void Wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

// The player, loaded. The first sound of a run also connects to the server:
// a silent one does that before the clock starts.
void LoadAndConnect(const std::string& dir) {
  LoadSoundBackend();
  // Which of the two players the game took, when the script names one.
  if (const char* want = std::getenv("TESSIK_PROBE_PLAYER")) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool found = false;
    while (!found && std::getline(maps, line)) found = line.size() > std::strlen(want) &&
        line.compare(line.size() - std::strlen(want) - 1, std::string::npos, std::string("/") + want) == 0;
    if (!found) {
      std::fprintf(stderr, "the game did not load %s\n", want);
      std::exit(3);
    }
  }
  const std::string warm = dir + "/warm.wav";
  WriteTone(warm, 20, kFirstHz, 0);
  PlatformPlaySound(warm.c_str(), SND_FILENAME | SND_ASYNC);
  Wait(1500);
}

int Play(char** argv) {
  const std::string dir = argv[2];
  const int first = std::atoi(argv[3]), gap = std::atoi(argv[4]), second = std::atoi(argv[5]);
  const std::string a = dir + "/first.wav", b = dir + "/second.wav";
  WriteTone(a, first, kFirstHz);
  WriteTone(b, second, kSecondHz);
  int qargc = 1;
  QApplication app(qargc, argv);
  LoadAndConnect(dir);
  const int tookFirst = PlatformPlaySound(a.c_str(), kCue);
  Wait(gap);
  const int tookSecond = PlatformPlaySound(b.c_str(), kCue);
  std::printf("first %s\nsecond %s\n", tookFirst ? "played" : "dropped", tookSecond ? "played" : "dropped");
  std::fflush(stdout);
  Wait(second + 800);
  ReleaseSound();
  return 0;
}

// One tone of the first pitch in the named sample form, played as a cue is.
int PlayForm(char** argv) {
  const std::string dir = argv[2], name = argv[3];
  const int ms = std::atoi(argv[4]);
  const CSampleForm* form = nullptr;
  for (const CSampleForm& f : kForms)
    if (name == f.name) form = &f;
  if (!form) return 2;
  const std::string file = dir + "/" + name + ".wav";
  WriteTone(file, ms, kFirstHz, 12000, *form);
  int qargc = 1;
  QApplication app(qargc, argv);
  LoadAndConnect(dir);
  std::printf("%s %s\n", name.c_str(), PlatformPlaySound(file.c_str(), kCue) ? "played" : "dropped");
  std::fflush(stdout);
  Wait(ms + 800);
  ReleaseSound();
  return 0;
}

// One cue played twice, then its file rewritten in place with the other pitch
// and played again: the player keeps what it read only while the file stays.
int PlayRewritten(char** argv) {
  const std::string file = std::string(argv[2]) + "/cue.wav";
  constexpr int kMs = 300;
  WriteTone(file, kMs, kFirstHz);
  int qargc = 1;
  QApplication app(qargc, argv);
  LoadAndConnect(argv[2]);
  int took = 0;
  for (double hz : {kFirstHz, kFirstHz, kSecondHz}) {
    if (hz == kSecondHz) WriteTone(file, kMs, hz);  // the same size
    took += PlatformPlaySound(file.c_str(), kCue);
    Wait(kMs + 500);
  }
  std::printf("%d played\n", took);
  std::fflush(stdout);
  Wait(500);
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
  if (mode == "form" && argc == 5) return PlayForm(argv);
  if (mode == "rewrite" && argc == 3) return PlayRewritten(argv);
  std::fprintf(stderr,
               "usage: sound_probe play DIR FIRST_MS GAP_MS SECOND_MS | form DIR FORM MS | rewrite DIR | heard RECORDING\n");
  return 2;
}
