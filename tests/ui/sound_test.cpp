// The two play policies, on a recording back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/play_sound.h"
#include "rules/sound.h"
#include "tests/common/scratch.h"

namespace {

class CRecorder : public CSoundBackend {
 public:
  bool playing = false;
  bool playable = true;
  std::vector<std::string> log;
  bool IsPlaying() override { return playing; }
  bool Play(const char* file) override {
    log.push_back(std::string("play ") + file);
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
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_wave = (m_dir / "gong.wav").string();
    std::ofstream(m_wave, std::ios::binary).write("RIFF\0\0\0\0WAVE", 12);
    m_missing = (m_dir / "missing.wav").string();
    m_notWave = (m_dir / "notes.wav").string();
    std::ofstream(m_notWave, std::ios::binary).write("RIFF\0\0\0\0AVI ", 12);
    m_before = SetSoundBackend(&rec);
  }
  void TearDown() override {
    SetSoundBackend(m_before);
  }
  CRecorder rec;
  CSoundBackend* m_before = nullptr;
  testcommon::ScratchDir m_scratch{"tessik_snd"};
  const std::filesystem::path& m_dir = m_scratch.path;
  std::string m_wave, m_missing, m_notWave;
};

TEST_F(SoundTest, CueDroppedWhileAnotherPlays) {
  rec.playing = true;
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 0);
  EXPECT_TRUE(rec.log.empty()) << "neither queued nor cutting the other off";
  rec.playing = false;
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 1);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stop", "play " + m_wave}));
}

TEST_F(SoundTest, MissingOrUnplayableCueIsSilent) {
  EXPECT_EQ(PlatformPlaySound(m_missing.c_str(), kCueFlags), 0);
  EXPECT_TRUE(rec.log.empty());
  // A file that is there but no wave never reaches the player.
  EXPECT_EQ(PlatformPlaySound(m_notWave.c_str(), kCueFlags), 0);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stop"}));
  rec.log.clear();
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
    EXPECT_EQ(PlatformPlaySound(file.c_str(), kStartupFlags), 1);
    std::vector<std::string> want = c.log;
    for (std::string& s : want)
      if (s == "play WAVE") s = "play " + m_wave;
    EXPECT_EQ(rec.log, want);
  }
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
  EXPECT_EQ(PlatformPlaySound(m_wave.c_str(), kCueFlags), 1);
  EXPECT_EQ(PlatformPlaySound(m_missing.c_str(), kCueFlags), 0) << "a missing cue stays silent";
  PlatformPlaySound(nullptr, 0);
  SetSoundBackend(&rec);
}
