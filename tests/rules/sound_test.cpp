/*
 * Checks which sound file each cue requests, that the two random cues take one rand() draw apiece,
 * and how trace lines are formatted. Seams::sounds records the requests, and Files() reads them
 * back in call order while checking their flags.
 */
#include "fakes.h"

namespace {

struct Cues : ::testing::Test {
  Seams seams;
  std::vector<std::string> Files() const {
    std::vector<std::string> f;
    for (auto& s : Seams::sounds) {
      EXPECT_EQ(s.flags, kCueFlags);
      f.push_back(s.file);
    }
    return f;
  }
};

}  // namespace

TEST_F(Cues, FixedCuesPlayTheirFilesWithTheCueFlags) {
  EXPECT_EQ(kCueFlags, 0x20013u);
  EXPECT_EQ(kStartupFlags, 0x20001u);
  PlayNoPathSound();
  PlayGongSound();
  PlayHeySound();
  PlayMatchSound(1);
  PlayMatchSound(2);
  // Values other than 1 and 2 must request nothing: eight calls, five files expected.
  for (int p : {0, 3, -1}) PlayMatchSound(p);
  EXPECT_EQ(Files(), (std::vector<std::string>{"./Sounds/harhar.wav", "./Sounds/gong.wav",
                                               "./Sounds/hey.wav", "./Sounds/cork.wav",
                                               "./Sounds/cork1.wav"}));
}

TEST_F(Cues, ChoicesDrawOneNumberEach) {
  for (unsigned seed = 1; seed < 40; ++seed) {
    std::srand(seed);
    // Reads ahead what this seed yields; seeding again makes the cues draw the same a and b.
    const int a = std::rand(), b = std::rand(), next = std::rand();
    std::srand(seed);
    Seams::sounds.clear();
    PlayPickSound();
    PlayClearSound();
    // An extra or missing draw in either cue would shift the sequence away from next.
    EXPECT_EQ(std::rand(), next);
    EXPECT_EQ(Files(), (std::vector<std::string>{
                           a % 2 ? "./Sounds/blub1.wav" : "./Sounds/blub2.wav",
                           b % 2 ? "./Sounds/bayernpunk.wav" : "./Sounds/woohh.wav"}));
  }
}

TEST(CuesWithoutPlayer, AreSilent) {
  g_pfnPlaySound = nullptr;
  EXPECT_EQ(PlaySound("./Sounds/gong.wav", kCueFlags), 0);
  PlayPickSound();
  PlayClearSound();
}

TEST(Trace, AddCellLineFormatsColumnAndRow) {
  RecordingTrace trace;
  trace.AddCellLine(15, 5);
  trace.AddCellLine(-1, 100);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"x:15 / y:5", "x:-1 / y:100"}));
}
