#include "shell/folderplan.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "shell/gamefolder.h"
#include "shell/mapcfg.h"

namespace folderplan {

namespace {

constexpr const char* kScoreFile = "score.dat";  // in every level set's folder

// The parts of a relative path, split at '/'.
std::vector<std::string_view> Parts(std::string_view rel) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = rel.find('/', at);
    parts.push_back(rel.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
    if (slash == std::string_view::npos) return parts;
    at = slash + 1;
  }
}

// The player's files, wherever they are in the folder, and whatever lies below such a name.
bool PlayersOwn(const std::string& rel) {
  for (std::string_view part : Parts(rel))
    if (part == kMapCfgFile || part == kScoreFile || part == kShippedFilesRecord) return true;
  return false;
}

std::string Parent(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string Name(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// The level numbers of each folder, after the plan.
using Levels = std::map<std::string, std::set<int>>;

}  // namespace

bool StaysInside(const std::string& rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return false;
  for (std::string_view part : Parts(rel))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

int LevelNumber(const std::string& name) {
  const std::size_t dot = name.size() >= 5 ? name.size() - 4 : 0;
  if (dot == 0 || name.compare(dot, 4, ".lvl") != 0 || name[0] == '0' || dot > 9) return 0;
  int n = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

Plan MakePlan(const Listing& installed, const Listing& user, const Record& record,
              const std::function<bool(const std::string&)>& asShipped) {
  Plan plan;
  std::set<std::string> usable{""};  // folders of the player's copy that files may go into
  std::set<std::string> seen;        // installed files
  const auto add = [&](Step step, const std::string& rel) { plan.actions.push_back({step, rel}); };

  for (const auto& [rel, from] : installed) {
    if (!StaysInside(rel) || PlayersOwn(rel) || !usable.count(Parent(rel))) continue;
    const auto have = user.find(rel);
    const bool missing = have == user.end();
    switch (from.kind) {
      case Entry::kFolder:
        if (missing) add(Step::kMakeFolder, rel);
        if (missing || have->second.kind == Entry::kFolder) usable.insert(rel);  // else the player's own thing
        break;
      case Entry::kLink:
        // The link between the two spellings of a level set: made once, and
        // only to a place inside the folder.
        if (missing && StaysInside(from.target)) add(Step::kMakeLink, rel);
        break;
      case Entry::kFile: {
        seen.insert(rel);
        const Shipped now{from.size, from.modified, from.changed, 0};
        if (missing) {
          add(Step::kCopy, rel);
          plan.record[rel] = now;
          break;
        }
        const Entry& mine = have->second;
        if (mine.kind != Entry::kFile) break;  // a link or folder of the player's in its place
        const auto old = record.find(rel);
        const bool untouched =
            old != record.end() && old->second.size == mine.size && old->second.copyTime == mine.modified;
        Shipped same = now;
        same.copyTime = mine.modified;
        if (untouched && old->second == same) {
          add(Step::kKeep, rel);  // up to date
          plan.record[rel] = old->second;
        } else if (untouched) {
          add(Step::kReplace, rel);  // a new install of a file the player left alone
          plan.record[rel] = now;
        } else if (asShipped(rel)) {
          add(Step::kKeep, rel);  // as shipped, though not as recorded (restored, or the record lost)
          plan.record[rel] = same;
        } else {
          add(Step::kKeep, rel);  // the player's version, kept from now on
        }
        break;
      }
      case Entry::kOther:
        break;
    }
  }

  // The levels each folder will hold, before any removal.
  Levels levels;
  for (const auto& [rel, e] : user)
    if (e.kind == Entry::kFile && LevelNumber(Name(rel))) levels[Parent(rel)].insert(LevelNumber(Name(rel)));
  for (const Action& a : plan.actions)
    if (a.step == Step::kCopy && LevelNumber(Name(a.rel))) levels[Parent(a.rel)].insert(LevelNumber(Name(a.rel)));

  // Copies of files no longer installed go, unless the player changed them or
  // a later level of the folder stays: the game reaches a level only through
  // every one before it.
  std::vector<std::string> gone;
  for (const auto& [rel, s] : record) {
    if (seen.count(rel) || !StaysInside(rel)) continue;
    const auto have = user.find(rel);
    if (have == user.end() || have->second.kind != Entry::kFile || have->second.size != s.size ||
        have->second.modified != s.copyTime)
      continue;
    gone.push_back(rel);
  }
  std::map<std::string, int> kept;  // the highest level of each folder that stays
  for (const auto& [folder, numbers] : levels) {
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) {
      const std::string rel = (folder.empty() ? "" : folder + "/") + std::to_string(*n) + ".lvl";
      if (std::find(gone.begin(), gone.end(), rel) == gone.end()) {
        kept[folder] = *n;
        break;
      }
    }
  }
  for (const std::string& rel : gone) {
    const int n = LevelNumber(Name(rel));
    const auto top = kept.find(Parent(rel));
    if (n && top != kept.end() && n < top->second) {
      add(Step::kKeep, rel);
      plan.record[rel] = record.at(rel);
      continue;
    }
    add(Step::kRemove, rel);
    if (n) levels[Parent(rel)].erase(n);
  }

  // What no refresh can mend: a gap, in a folder the game ships levels in, before later levels.
  std::set<std::string> shippedFolders;
  for (const auto& [rel, e] : installed)
    if (e.kind == Entry::kFile && LevelNumber(Name(rel))) shippedFolders.insert(Parent(rel));
  for (const std::string& folder : shippedFolders) {
    const std::set<int>& numbers = levels[folder];
    int next = 1;
    for (int n : numbers) {
      if (n == next) {
        ++next;
        continue;
      }
      plan.unreachable.push_back((folder.empty() ? "" : folder + "/") + std::to_string(n) + ".lvl");
    }
  }
  return plan;
}

}  // namespace folderplan
