// What the player is told when a file the game keeps cannot be written, and
// when a chosen folder is no level set.
#pragma once

class CHighScoreTable;

// Shows the table's report of a failed save, when it has one for the player.
void TellFailedScoreSave(CHighScoreTable& table);
// Shows why "map.cfg" could not take the choice of level set (err: an errno).
void TellFailedMapCfg(int err);
// The same for the sound switch's "sound.cfg".
void TellFailedSoundCfg(int err);
// 0 when the folder (with its trailing separator) holds a level 1 the game
// can read and that is a level file; else an errno (EINVAL: no level file),
// and the player has been told.
int CheckLevelOne(const char* dir);
