// Playing wave files in the background with the game's two policies.
#pragma once
#include "platform/base/sound_flags.h"

// Where sounds actually go. The real one plays through the machine's audio
// device (silently when it has none); tests put a recorder in its place.
class CSoundBackend {
 public:
  virtual ~CSoundBackend() = default;
  // A sound is still playing (or about to start).
  virtual bool IsPlaying() = 0;
  // Starts the wave file in the background; false when it cannot be played.
  virtual bool Play(const char* file) = 0;
  // The system's default sound.
  virtual void PlayDefault() = 0;
  // Cuts off whatever plays.
  virtual void Stop() = 0;
  // The file may have changed on disk (null: any file): its next Play reads it
  // again.
  virtual void Forget(const char* /*file*/) {}
};

// How a player module tells the game what the sound server said: a refusal,
// a failed connection. Called from the module's own thread too.
using SoundSay = void (*)(const char* text);

// What the player module says, as the toolkit's words are: off the console
// unless TESSIK_DEBUG is set, and a refusal told once (see SoundMessage).
void SoundPlayerSays(const char* text);

// Loads the real back end; the windows layer calls it once the first window has
// been shown. Sounds asked for before then start now.
void LoadSoundBackend();

// Installs a back end (null: the real one), which starts unrefused; returns
// the one before.
CSoundBackend* SetSoundBackend(CSoundBackend* backend);

// Stops and frees the real player. Runs before the application object goes,
// since what the player's thread says goes through the toolkit; a later sound
// makes a new one.
void ReleaseSound();

// A message of the toolkit, offered by the message handler: true when the sound
// player gave it (while the game called into it on this thread, or through
// SoundPlayerSays), so that it stays off the console like the rest of the
// toolkit's chatter. A sound server that refuses the game is told once, on
// standard error, and the game then plays silently.
bool SoundMessage(const char* text);

// Plays file with the flags of platform/base/sound_flags.h. SND_NOSTOP drops the sound while
// another plays; a missing or unplayable file is silent with SND_NODEFAULT and
// plays the default sound otherwise; without SND_NOSTOP a playing sound is cut
// off. A null file stops playing. Returns 1 when something was started.
// A file is read again only when it has changed on disk since it was read.
int PlatformPlaySound(const char* file, unsigned flags);
