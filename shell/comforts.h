// The player's comforts beside the game itself: pause, hint, undo, the
// dead-board check and reshuffle, the level-cleared moment, the quit that
// asks, help and the sound switch. None of them changes a game played without them.
#pragma once
#include "platform/ui/ui.h"
#include "rules/moves.h"

constexpr UINT kClearedTimer = 1236;  // ends the level-cleared moment
constexpr int kClearedMs = 1200;
constexpr int kHintMs = 1500;  // how long a hint's line shows
// Seconds each command takes from the clock.
constexpr int kHintCost = 10;
constexpr int kReshuffleCost = 15;

constexpr UINT kVkF1 = 112, kVkH = 72, kVkP = 80, kVkR = 82, kVkZ = 90;

constexpr const char* kEndGameQuestion =
    "A game is running. End it and quit? Its score is not kept.";
constexpr const char* kSoundCfgFile = "./sound.cfg";

struct CComforts {
  bool paused = false;
  bool clearing = false;      // the level-cleared moment runs
  int clearedSeconds = 0;     // what the moment shows
  bool dead = false;          // no pair of the board can be joined
  bool ctrlDown = false;
  bool clockDelayed = false;  // the clock's next tick waits for the moment to end
  bool asking = false;        // a question of ours is open: the clock waits
  bool quitAsked = false;     // the quit question is open: the board is covered
  bool soundCfgTold = false;  // the player heard once that "sound.cfg" takes no choice
  int pairsBefore = 0;        // the pair count before the click being handled
  CMatchUndo undo;
  // The layers the last dead-board check saw: a board changed another way
  // (a new level set, the editor) is checked again at the next tick.
  unsigned char checked[3][geo::kCols * geo::kRows] = {};
};

// The sound switch: every cue and the start-up sound go through it to the
// platform's player, and stop there while it is off.
bool SoundOn();
void SetSoundOn(bool on);
// The player's choice, from and to "sound.cfg" beside "map.cfg" (never the level set's folder).
void ReadSoundSetting();
// 0 when written, else why not (an errno, as the safe file gives it).
int WriteSoundSetting();
// The seam's implementation: forwards to g_pfnSwitchedSound while the switch is on.
int SwitchedPlaySound(const char* file, unsigned flags);
extern int (*g_pfnSwitchedSound)(const char* file, unsigned flags);

// What `tessik --help` prints.
extern const char* const kUsageText;
// Handles --help and --version: prints and returns 0, else -1 (the game starts).
int HandleInfoOptions(int argc, char** argv);
