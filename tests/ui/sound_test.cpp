// The two play policies, on a recording back end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/files.h"
#include "platform/ui/play_sound.h"
#include "platform/ui/sound_span.h"
#include "rules/sound.h"
#include "tests/common/scratch.h"

namespace {

// Tests the sound policies against a player that only records what it is told to do. The fixture
// makes the recorder the current back end, writes one file with a wave header and one with another
// RIFF type, and names a third that does not exist. Most tests set the recorder's state, ask
// PlatformPlaySound for a sound, then compare the result and the exact order of recorded calls.
// The later ones build wave files byte by byte and read their length and sample format without a
// player. The last checks a span of audible time with plain numbers.
class CRecorder : public CSoundBackend {
 public:
  bool playing = false;
  bool playable = true;
  std::vector<std::string> log;
  bool IsPlaying() override { return playing; }
  bool Play(const char* file) override {
    log.push_back(std::string("play ") + file);
    // A failed Play leaves the recorder idle, so the next cue is not dropped as if a sound were
    // running.
    playing = playable;
    return playable;
  }
  void PlayDefault() override {
    log.push_back("default");
    playing = true;
  }
  void Stop() override {
    log.push_back("stop");
    playing = false;
  }
  // Kept apart from log, so that a Forget does not upset the exact comparisons of stop, play and
  // default.
  std::vector<std::string> forgotten;
  void Forget(const char* file) override { forgotten.push_back(file ? file : "every file"); }
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_wave = (m_dir / "gong.wav").string();
    // The length is given because the bytes hold zeros: 4 for RIFF, 4 for the size and 4 for WAVE
    // make 12. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(m_wave, std::ios::binary).write("RIFF\0\0\0\0WAVE", 12);
    m_missing = (m_dir / "missing.wav").string();
    m_notWave = (m_dir / "notes.wav").string();
    // Differs from the good file only in its last four bytes, so the form type alone must turn it
    // away.
    std::ofstream(m_notWave, std::ios::binary).write("RIFF\0\0\0\0AVI ", 12);
    m_before = SetSoundBackend(&rec);
  }
  void TearDown() override {
    // rec dies with the fixture; left in place, the global back end would point at a destroyed
    // object.
    SetSoundBackend(m_before);
  }
  CRecorder rec;
  CSoundBackend* m_before = nullptr;
  testcommon::ScratchDir m_scratch{"tessik_snd"};
  // A reference into m_scratch, which must stay declared above it because members are initialised
  // in that order.
  const std::filesystem::path& m_dir = m_scratch.path;
  std::string m_wave, m_missing, m_notWave;
};

TEST_F(SoundTest, CueDroppedWhileAnotherPlays) {
  rec.playing = true;
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 0);
  EXPECT_TRUE(rec.log.empty()) << "neither queued nor cutting the other off";
  rec.playing = false;
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 1);
  // The log holds the second request alone. A stop goes before the play even when nothing is
  // playing.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stop", "play " + m_wave}));
}

TEST_F(SoundTest, MissingOrUnplayableCueIsSilent) {
  EXPECT_EQ(PlatformPlaySound(m_missing.c_str(), kCueFlags), 0);
  EXPECT_TRUE(rec.log.empty());
  // A file that is there but no wave never reaches the player.
  EXPECT_EQ(PlatformPlaySound(m_notWave.c_str(), kCueFlags), 0);
  // The missing file was turned away before the player was touched; this one gets as far as the
  // stop.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stop"}));
  rec.log.clear();
  // Now the file is good but the player fails. The cue returns 0 and no default follows, unlike
  // the startup sound.
  rec.playable = false;
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 0);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stop", "play " + m_wave}));
}

TEST_F(SoundTest, StartupSoundFallsBackToDefaultAndCutsOff) {
  enum File { kMissing, kNotWave, kWave };
  struct Case {
    bool playingBefore;
    File file;
    bool playable;
    std::vector<std::string> log;
  } cases[] = {
      {false, kMissing, true, {"stop", "default"}},
      {true, kMissing, true, {"stop", "default"}},
      {true, kNotWave, true, {"stop", "default"}},
      {true, kWave, true, {"stop", "play WAVE"}},
      {false, kWave, false, {"stop", "play WAVE", "default"}},
  };
  for (const Case& c : cases) {
    rec.log.clear();
    rec.playing = c.playingBefore;
    rec.playable = c.playable;
    const std::string& file = c.file == kMissing ? m_missing : c.file == kNotWave ? m_notWave : m_wave;
    // 1 in every row, as the default sound steps in where the file fails. In the last row the
    // player is stopped, fails on the wave and then plays the default.
    EXPECT_EQ(PlatformPlaySound(file.c_str(), kStartupFlags), 1);
    // The scratch path is known only at run time, so the table writes WAVE and this copy gets the
    // real path.
    std::vector<std::string> want = c.log;
    for (std::string& s : want)
      if (s == "play WAVE") s = "play " + m_wave;
    EXPECT_EQ(rec.log, want);
  }
}

// A server that refuses the game says so through the player at every try.
TEST_F(SoundTest, ARefusingServerIsToldOnceAndTheGameGoesSilent) {
  // Reports the refusal from inside Play, yet returns true, so that the message alone and not the
  // result tells of it.
  struct CRefused : CRecorder {
    bool Play(const char* file) override {
      CRecorder::Play(file);
      EXPECT_TRUE(SoundMessage("sound server: connection failure: Access denied"));
      return true;
    }
  } refused;
  SetSoundBackend(&refused);
  EXPECT_FALSE(SoundMessage("QWidget: a message of the game's own")) << "outside the player";
  // Capturing starts before the first sound, since the line is expected only once, at the first
  // refusal.
  testing::internal::CaptureStderr();
  PlatformPlaySound(m_wave.c_str(), kStartupFlags);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "tessik: the sound server refused the game (Access denied); playing without sound\n");
  EXPECT_EQ(refused.log, (std::vector<std::string>{"stop", "play " + m_wave})) << "no more tries";
  // Also takes the local player out of use before it is destroyed at the end of the test.
  SetSoundBackend(&rec);
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 1) << "another player starts afresh";
}

// The player's own thread learns of a refusal later than the call that
// connected: its words reach the toolkit's message handler as the player's.
TEST_F(SoundTest, WhatThePlayersThreadSaysIsThePlayers) {
  // Static because the message handler is a lambda without captures. It outlives a run of the
  // test, hence the clear.
  static std::vector<std::pair<std::string, bool>> seen;
  seen.clear();
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    const std::string t = text.toStdString();
    seen.emplace_back(t, SoundMessage(t.c_str()));
  });
  const std::string refused = "sound server: connection failure: Connection refused";
  const std::string denied = "sound server: connection failure: Access denied";
  testing::internal::CaptureStderr();
  std::thread([&] {
    // The join ends this thread before the main one adds to seen or reads it, so the vector needs
    // no lock.
    for (const std::string* text : {&refused, &denied, &denied}) SoundPlayerSays(text->c_str());
  }).join();
  qWarning("a message of the game's own");
  qInstallMessageHandler(before);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tessik: the sound server refused the game (Access denied); playing without sound\n");
  // Connection refused is claimed as the player's words too, but only Access denied brings the
  // line on stderr, once for its two messages.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {refused, true}, {denied, true}, {denied, true}, {"a message of the game's own", false}}));
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 0) << "silent from then on";
  EXPECT_TRUE(rec.log.empty());
}

// A cue reads its file only when it has changed on disk since the last one.
TEST_F(SoundTest, AFileIsReadAgainOnlyWhenItChanged) {
  static int opens;
  opens = 0;
  // A reference to the open call in use: assigning to it redirects file opening until the old call
  // is put back at the end.
  FileOpenCall& open = FileOpenSystemCall();
  const FileOpenCall before = open;
  open = [](const char* path, int flags) {
    ++opens;
    return ::open(path, flags);
  };
  auto cue = [&] {
    rec.playing = false;  // each after the one before has ended
    return PlatformPlaySound(m_wave.c_str(), kCueFlags);
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cue(), 1);
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(rec.forgotten.empty());
  // Rewritten in place to the same size, then removed, then there again.
  std::ofstream(m_wave, std::ios::binary | std::ios::trunc).write("RIFF\0\0\0\0AVI ", 12);
  EXPECT_EQ(cue(), 0) << "no wave now";
  std::filesystem::remove(m_wave);
  EXPECT_EQ(cue(), 0) << "gone";
  std::ofstream(m_wave, std::ios::binary).write("RIFF\0\0\0\0WAVE", 12);
  EXPECT_EQ(cue(), 1) << "back";
  // One open for the first three cues, then one each for the rewritten, the removed and the
  // restored file. The failed open counts as well, since the counter goes up before the call.
  EXPECT_EQ(opens, 4);
  EXPECT_EQ(rec.forgotten, (std::vector<std::string>{m_wave, m_wave})) << "the player reads it again too";
  EXPECT_EQ(rec.log.back(), "play " + m_wave);
  // Reached even when a check above fails, because EXPECT, unlike ASSERT, does not leave the test.
  open = before;
}

TEST_F(SoundTest, NullFileStops) {
  rec.playing = true;
  PlatformPlaySound(nullptr, 0);
  EXPECT_FALSE(rec.playing);
}

}  // namespace

// The real player loads only once the first window shows; what is asked for
// before then waits for it, and counts as playing meanwhile.
TEST_F(SoundTest, BeforeThePlayerLoadsASoundWaitsAndCountsAsPlaying) {
  SetSoundBackend(nullptr);  // the real one; no window has been shown in this test
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kStartupFlags), 1);
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 0) << "a cue yields to the waiting sound";
  PlatformPlaySound(nullptr, 0);  // stopping drops the waiting sound
  // Accepted only because the null file cleared the waiting startup sound; the same cue got 0 two
  // calls earlier.
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 1);
  EXPECT_EQ(PlatformPlaySound(m_missing.c_str(), kCueFlags), 0) << "a missing cue stays silent";
  // Drops the waiting cue, so that nothing is left over for the real player to play later.
  PlatformPlaySound(nullptr, 0);
  SetSoundBackend(&rec);
}

namespace {

// A wave file of its chunks, in the order given.
std::string Chunk(const char* id, const std::string& body) {
  std::string c(id, 4);
  const auto n = std::uint32_t(body.size());
  // Low byte first: a body of 4410 bytes, 0x113A, gives 3A 11 00 00.
  for (int i = 0; i < 4; ++i) c += char(n >> (8 * i) & 0xFF);
  c += body;
  // Chunks start at even offsets. The pad byte is not in the size: a LIST body of 7 bytes says 7
  // but takes 8.
  if (body.size() & 1) c += '\0';
  return c;
}
// extensible: the sample format (1 or 3) goes into the sub-format of that form.
std::string Format(std::uint32_t rate, int channels, int bits, int extensible = 0) {
  std::string f(extensible ? 40 : 16, '\0');
  auto put = [&](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + i] = char(v >> (8 * i) & 0xFF);
  };
  put(0, extensible ? 0xFFFE : 1, 2);
  if (extensible) {
    // The extension's own size: the 40 bytes less the first 18, which end with this field.
    put(16, 22, 2);
    put(18, bits, 2);
    put(24, extensible, 2);
  }
  put(2, channels, 2);
  put(4, rate, 4);
  // Bytes per second, then bytes per sample frame below: 44100 Hz, 2 channels and 16 bits give
  // 176400 and 4.
  put(8, rate * channels * bits / 8, 4);
  put(12, channels * bits / 8, 2);
  put(14, bits, 2);
  return Chunk("fmt ", f);
}
std::string Riff(const std::string& chunks) { return Chunk("RIFF", "WAVE" + chunks); }

TEST_F(SoundTest, WaveLengthComesFromTheDataItHolds) {
  // ms is the data size over the bytes per second: 4410 / 44100 is 100 ms. In the cut file 12 + 24
  // + 8 = 44 bytes of headers leave 2000 at 8000 a second, so 250 ms, although its header claims
  // 8000. Without a usable format before the data the answer is -1.
  struct Case {
    const char* what;
    std::string bytes;
    long ms;
  } cases[] = {
      {"mono 16 bits", Riff(Format(22050, 1, 16) + Chunk("data", std::string(4410, '\1'))), 100},
      {"stereo 44.1 kHz", Riff(Format(44100, 2, 16) + Chunk("data", std::string(176400, '\1'))), 1000},
      {"a list chunk of odd size before the data",
       Riff(Format(8000, 1, 8) + Chunk("LIST", std::string(7, 'x')) + Chunk("data", std::string(4000, '\1'))), 500},
      {"data cut short: only what is there",
       Riff(Format(8000, 1, 8) + Chunk("data", std::string(8000, '\1'))).substr(0, 44 + 2000), 250},
      {"data before its format", Riff(Chunk("data", std::string(800, '\1')) + Format(8000, 1, 8)), -1},
      {"no format at all", Riff(Chunk("data", std::string(800, '\1'))), -1},
      {"no wave", "RIFF\4\0\0\0AVI ", -1},
  };
  const std::string file = (m_dir / "t.wav").string();
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    EXPECT_EQ(WaveLengthMs(file.c_str()), c.ms) << c.what;
  }
  EXPECT_EQ(WaveLengthMs(m_missing.c_str()), -1);
  EXPECT_EQ(WaveLengthMs(m_dir.string().c_str()), -1) << "a folder";
}

TEST_F(SoundTest, TheSampleFormatOfThePlainAndTheExtensibleForm) {
  struct Case {
    const char* what;
    std::string fmt;
    // For the extensible form format is the sub-format, 1 or 3, and not the 0xFFFE tag in front.
    unsigned format, channels, bits;
  } cases[] = {
      {"plain", Format(22050, 1, 16), 1, 1, 16},
      {"extensible, integer samples", Format(48000, 2, 16, 1), 1, 2, 16},
      {"extensible, floating point", Format(48000, 2, 32, 3), 3, 2, 32},
  };
  const std::string file = (m_dir / "f.wav").string();
  for (const Case& c : cases) {
    const std::string bytes = Riff(c.fmt + Chunk("data", std::string(64, '\0')));
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    CWaveInfo info;
    std::FILE* f = OpenWave(file.c_str(), &info);
    // OpenWave hands over an open file that the caller closes. The ASSERT must come first, as
    // fclose may not be given null.
    ASSERT_NE(f, nullptr) << c.what;
    std::fclose(f);
    EXPECT_EQ(info.format, c.format) << c.what;
    EXPECT_EQ(info.channels, c.channels) << c.what;
    EXPECT_EQ(info.bits, c.bits) << c.what;
    EXPECT_EQ(info.dataSize, 64) << c.what;
  }
}

TEST(AudibleSpan, HeardFromItsStartForItsLength) {
  CAudibleSpan span;
  EXPECT_FALSE(span.Audible(0)) << "nothing started";
  span.Start(1000, 200);
  // The span is half open: started at 1000 for 200, it is heard at 1199 and over at 1200.
  for (auto [now, heard] : {std::pair{1000LL, true}, {1199LL, true}, {1200LL, false}, {5000LL, false}})
    EXPECT_EQ(span.Audible(now), heard) << now;
  span.Clear();
  // 1100 lies inside the old span, so only the Clear can make it silent.
  EXPECT_FALSE(span.Audible(1100)) << "stopped";
}

}  // namespace
