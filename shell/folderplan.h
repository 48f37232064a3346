// Bringing the player's game folder up to date with the installed one is done
// in two steps: a plan of what to copy, replace, remove and keep, made from
// what the two folders hold and the record of earlier copies alone, and then
// the file work. The plan reads no disk, so every case can be tried on paper.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace folderplan {

// What a folder holds at one path relative to it ("Default/1.lvl"). Links are
// listed as links and never followed, so nothing below a link is listed.
struct Entry {
  enum Kind { kFile, kFolder, kLink, kOther };  // kOther: also a folder that cannot be read
  Kind kind = kFile;
  long long size = 0;
  long long modified = 0;  // nanoseconds
  long long changed = 0;   // status change, nanoseconds: a new install changes it whatever the file's dates
  std::string target;      // of a link
};
using Listing = std::map<std::string, Entry>;

// One copied file: the installed file's size and times when it was copied,
// and the copy's modification time right after. A copy with that size and
// time is as it was copied; an installed file with other times is a new one.
struct Shipped {
  long long size = 0;
  long long installedTime = 0;
  long long installedNode = 0;
  long long copyTime = 0;
  bool operator==(const Shipped&) const = default;
};
using Record = std::map<std::string, Shipped>;

// A relative path that stays inside its folder: not absolute, no empty, "."
// or ".." part. Only such paths are ever acted on, whatever the record says.
bool StaysInside(const std::string& rel);

// A level file's number ("12.lvl": 12), else 0.
int LevelNumber(const std::string& name);

enum class Step {
  kMakeFolder,  // a folder the player's copy lacks
  kMakeLink,    // a link the player's copy lacks, to the installed link's target
  kCopy,        // a file the player's copy lacks
  kReplace,     // a copy the player left alone, of a file the install changed
  kRemove,      // a copy the player left alone, of a file no longer installed
  kKeep,        // left as it is: up to date, the player's own version, or still needed
};
struct Action {
  Step step;
  std::string rel;
  bool operator==(const Action&) const = default;
};

struct Plan {
  std::vector<Action> actions;  // a folder comes before what goes into it
  // The record once the plan is carried out; a copy still to be made has its
  // copyTime filled in when it is.
  Record record;
  // Levels of a shipped level folder that the game will not reach, behind a
  // gap in the numbering that the refresh cannot fill.
  std::vector<std::string> unreachable;
};

// asShipped(rel) tells whether the player's file rel holds the installed
// bytes; it is asked only where the record cannot tell.
Plan MakePlan(const Listing& installed, const Listing& user, const Record& record,
              const std::function<bool(const std::string&)>& asShipped);

}  // namespace folderplan
