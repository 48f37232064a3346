/*
 * Each cue goes through PlaySound to one function pointer; while that is null, the call returns 0
 * and nothing plays.
 */
#include "rules/sound.h"

#include <cstdlib>

#include "rules/seams.h"

int PlaySound(const char* file, unsigned flags) {
  return g_pfnPlaySound ? g_pfnPlaySound(file, flags) : 0;
}

// Uses up one std::rand() value even when no player is set, which shifts what later callers draw.
void PlayPickSound() {
  PlaySound(std::rand() % 2 ? "./Sounds/blub1.wav" : "./Sounds/blub2.wav", kCueFlags);
}

// Points other than 1 or 2 play nothing.
void PlayMatchSound(int points) {
  if (points == 1)
    PlaySound("./Sounds/cork.wav", kCueFlags);
  else if (points == 2)
    PlaySound("./Sounds/cork1.wav", kCueFlags);
}

void PlayNoPathSound() { PlaySound("./Sounds/harhar.wav", kCueFlags); }

void PlayClearSound() {
  PlaySound(std::rand() % 2 ? "./Sounds/bayernpunk.wav" : "./Sounds/woohh.wav", kCueFlags);
}

void PlayGongSound() { PlaySound("./Sounds/gong.wav", kCueFlags); }

void PlayHeySound() { PlaySound("./Sounds/hey.wav", kCueFlags); }
