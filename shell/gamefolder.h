// The folder the game plays in. The game names all its files relative to the
// working directory; started where its art is not, it moves to a folder that
// has it:
//   1. the working directory, when it holds "Back1.bmp" or "Stone2.bmp" and
//      is not the installed game folder;
//   2. else the program's own folder, when it holds them (the build's game
//      directory, an unpacked game folder);
//   3. else, when the installed game folder (found relative to the program)
//      holds them, the player's copy of it, made or refreshed first; should
//      that fail, the installed folder itself, with a line on standard error;
//      either way nothing is saved into the installed folder;
//   4. else the working directory, where the missing files are then named.
#pragma once
#include <filesystem>
#include <string>

// Whether a folder holds the game's art.
bool HoldsGameFiles(const std::filesystem::path& dir);
// HoldsGameFiles(".") without the path library: a start in the game's own
// folder, the usual one, then maps none of that library's code.
bool WorkingFolderHoldsGameFiles();

// The player's game folder: $XDG_DATA_HOME/tessik (an absolute path only),
// else ~/.local/share/tessik; empty when no home is known.
std::filesystem::path UserGameFolder();

// Brings the player's folder up to date with the installed one. Missing files
// are copied; a copy the player has not changed follows the installed file
// when that changes and goes when it goes. Whatever the player changed or
// added stays, and no "map.cfg" or "score.dat" is ever written. Nothing
// outside the folder is touched, whatever its record says, and no link in it
// is followed. A shipped level that is no longer installed stays while a later
// level of its folder does, so that the game still reaches that one. False,
// with every error in *why, when the folder or one of its files cannot be
// written; true with a note in *why when levels are left that the game will
// not reach.
bool UpdateUserGameFolder(const std::filesystem::path& installed, const std::filesystem::path& user,
                          std::string* why);

// Picks the folder by the rule above and makes it the working directory;
// returns it. installedFromProgram is the installed game folder relative to
// programDir (empty: there is none).
std::filesystem::path EnterGameFolder(const std::filesystem::path& programDir,
                                      const std::filesystem::path& installedFromProgram);

// Whether the working directory is the installed game folder, found relative
// to the running program; without the path library, as WorkingFolderHoldsGameFiles.
bool WorkingFolderIsInstalled(const char* installedFromProgram);

// The folder of the running program; empty when it cannot be told.
std::filesystem::path ProgramFolder();

// The record in the player's folder of the files copied from the installed one.
constexpr const char* kShippedFilesRecord = ".shipped-files";
