// Sound cues: one function per event, hiding the file names.
#pragma once
#include "platform/base/sound_flags.h"

// Cues yield to a playing sound and stay silent without their file.
constexpr unsigned kCueFlags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP;  // 0x20013
// The start-up sound cuts others off and falls back to the default sound.
constexpr unsigned kStartupFlags = SND_FILENAME | SND_ASYNC;  // 0x20001

constexpr const char* kStartupSound = "./Sounds/blub2.wav";

int PlaySound(const char* file, unsigned flags);

void PlayPickSound();
void PlayMatchSound(int points);
void PlayNoPathSound();
void PlayClearSound();
void PlayGongSound();
void PlayHeySound();
