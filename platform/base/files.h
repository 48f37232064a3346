// Reading text files line by line and the numbers on their lines, opening the
// game's files, and telling the player about game files that are missing.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Opens a file for reading as fopen does, but only a regular file: a FIFO, a
// device or a folder in its place counts as missing (errno ENOENT or EISDIR),
// so that the game never waits on it.
std::FILE* OpenRegularFile(const char* path, const char* mode);

// The open(2) that OpenRegularFile and ReadFileHead make, so that tests can
// make it fail as a machine does (EIO, EMFILE); tests put ::open back after.
using FileOpenCall = int (*)(const char* path, int flags);
FileOpenCall& FileOpenSystemCall();

// The first size bytes of a regular file, read as OpenRegularFile would open
// it but without a stream: how many were read, or -1 with errno set (ENOENT,
// EISDIR, or what open gave). For a check made at every click.
long ReadFileHead(const char* path, void* buf, std::size_t size);

// Reads one line of at most size - 1 characters into buf (a longer line comes
// in pieces). A CR LF ending reads as LF, also where the CR ends one piece and
// the LF would begin the next. Past the end of the file (or after a read
// error) the line reads as empty and the result is false.
bool ReadLine(std::FILE* f, char* buf, int size);

// Removes trailing CR and LF characters; returns how many.
int StripLineEnd(char* line);

// strtol in base 10 (white space, sign, digits), held to the int range; false
// when p starts with no number.
bool ParseInt(const char* p, int& out);

// The integer at the start of a text as atoi reads it, but held to the int
// range where atoi's result would be undefined.
int LeadingInt(const char* text);

// A file's path as the player would look for it: its folder absolute, links
// resolved where it exists, without "./" where it does not.
std::string PlayerPath(const char* path);

// One line on standard error for a game file that could not be read: its name,
// the folder it was looked for in (as an absolute path) and why (errno, or
// the given reason when that is not null).
void ReportGameFile(const char* path, int err, const char* reason = nullptr);
// While one lives, ReportGameFile says nothing on this thread: a read made
// ahead of its time leaves what is wrong to be told when it is read again.
class CHeldGameFileReports {
 public:
  CHeldGameFileReports();
  ~CHeldGameFileReports();
  CHeldGameFileReports(const CHeldGameFileReports&) = delete;
  CHeldGameFileReports& operator=(const CHeldGameFileReports&) = delete;
};
