/*
 * Checks the decisions about which shipped files to copy, replace, remove or leave in the player's
 * folder, working from listings in memory without creating a file. Small helpers build the entries
 * of the installed and the player's listing, and MakePlan combines these with the record of
 * earlier copies and a callback that answers whether two files hold the same bytes. The resulting
 * plan is examined in three parts: the step for each path, the record to keep for the next run,
 * and the levels that a gap in the numbering cuts off. The path and level name rules behind these
 * decisions are tested on their own at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/folderplan.h"

using namespace folderplan;

namespace {

// The default for changed equals the status in kCopied, so an installed File(10, 100) matches that
// record in full. Passing 2 makes a file that differs from it in nothing but the status.
Entry File(long long size, long long modified, long long changed = 1) {
  return Entry{Entry::kFile, size, modified, changed, ""};
}
Entry Folder() { return Entry{Entry::kFolder, 0, 0, 0, ""}; }
Entry Link(const char* target) { return Entry{Entry::kLink, 0, 0, 0, target}; }
// Stands for something present whose kind is not known. It must block its path and what lies below
// it, unlike a missing entry, which would let the folder be made.
Entry Unreadable() { return Entry{Entry::kOther, 0, 0, 0, ""}; }

// The step planned for rel; kKeep stands also for "not named at all".
Step StepFor(const Plan& plan, const std::string& rel) {
  // The first action that names the path decides, so a later one for the same path would go unseen
  // here.
  for (const Action& a : plan.actions)
    if (a.rel == rel) return a.step;
  return Step::kKeep;
}

// Steps are compared by these words, so that a failed expectation prints "copy" or "keep" instead
// of a bare number.
const char* StepName(Step s) {
  switch (s) {
    case Step::kMakeFolder: return "make folder";
    case Step::kMakeLink: return "make link";
    case Step::kCopy: return "copy";
    case Step::kReplace: return "replace";
    case Step::kRemove: return "remove";
    case Step::kKeep: return "keep";
  }
  return "?";
}

// One shipped file at 10 bytes, installed at time 100 (status 1), copied at time 500.
const Shipped kCopied{10, 100, 1, 500};

struct Case {
  const char* what;
  // Both listings are keyed by path relative to their own folder, so the same key means the
  // shipped file and the player's copy of it.
  Listing installed, user;
  // What earlier runs copied. A player's file counts as untouched when its size and date equal the
  // recorded size and copy time.
  Record record;
  std::set<std::string> sameBytes;  // player's files that hold the installed bytes
  // Just the paths named here are looked up in the plan, and an expected kKeep is also met by a
  // path the plan leaves out.
  std::vector<std::pair<std::string, Step>> want;
};

TEST(FolderPlan, DecidesEachFileFromTheTwoFoldersAndTheRecord) {
  // Against kCopied, a player's file of 10 bytes dated 500 is untouched, while 11 bytes or date
  // 501 makes it the player's. For an untouched copy the installed side then decides: 10 bytes,
  // date 100 and status 1 mean keep, while a change of size and date, or of the status alone,
  // means replace.
  const Case cases[] = {
      {"a first start copies everything but the player's names",
       {{"Back1.bmp", File(10, 100)},
        {"Default", Folder()},
        {"Default/1.lvl", File(10, 100)},
        {"Default/score.dat", File(5, 100)},
        {"map.cfg", File(5, 100)},
        {"default", Link("Default")}},
       {},
       {},
       {},
       {{"Back1.bmp", Step::kCopy},
        {"Default", Step::kMakeFolder},
        {"Default/1.lvl", Step::kCopy},
        {"default", Step::kMakeLink}}},
      {"an untouched copy: kept while the install is the same, replaced when it changes",
       {{"a.wav", File(10, 100)}, {"b.wav", File(12, 300)}, {"c.wav", File(10, 100, 2)}},
       {{"a.wav", File(10, 500)}, {"b.wav", File(10, 500)}, {"c.wav", File(10, 500)}},
       {{"a.wav", kCopied}, {"b.wav", kCopied}, {"c.wav", kCopied}},
       {},
       {{"a.wav", Step::kKeep}, {"b.wav", Step::kReplace}, {"c.wav", Step::kReplace}}},
      {"a copy the player changed (other size or date) stays theirs",
       {{"a.wav", File(12, 300)}, {"b.wav", File(12, 300)}},
       {{"a.wav", File(11, 500)}, {"b.wav", File(10, 501)}},
       {{"a.wav", kCopied}, {"b.wav", kCopied}},
       {},
       {{"a.wav", Step::kKeep}, {"b.wav", Step::kKeep}}},
      {"a link or a folder of the player's where a file or folder is shipped: nothing goes there or below",
       {{"Sounds", Folder()}, {"Sounds/gong.wav", File(10, 100)}, {"Back1.bmp", File(10, 100)},
        {"Default", Folder()}, {"Default/1.lvl", File(10, 100)}},
       {{"Sounds", Link("/elsewhere")}, {"Back1.bmp", Link("/etc/passwd")}, {"Default", File(3, 3)}},
       {{"Back1.bmp", kCopied}},
       {},
       {{"Sounds/gong.wav", Step::kKeep}, {"Back1.bmp", Step::kKeep}, {"Default/1.lvl", Step::kKeep}}},
      {"a folder of the player's that cannot be read gets nothing put into it",
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 100)}},
       {{"Default", Unreadable()}},
       {},
       {},
       {{"Default", Step::kKeep}, {"Default/1.lvl", Step::kKeep}}},
      {"a link to outside the folder is not made",
       {{"default", Link("../../elsewhere")}, {"abs", Link("/etc")}},
       {},
       {},
       {},
       {{"default", Step::kKeep}, {"abs", Step::kKeep}}},
      {"a copy no longer shipped goes when untouched, stays when changed",
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 100)}},
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 500)}, {"Default/2.lvl", File(10, 500)},
        {"Default/3.lvl", File(10, 777)}, {"old.wav", File(10, 500)}},
       {{"Default/1.lvl", kCopied}, {"Default/2.lvl", kCopied}, {"Default/3.lvl", kCopied},
        {"old.wav", kCopied}},
       {},
       // 2 is needed for 3, which the player changed
       {{"Default/2.lvl", Step::kKeep}, {"Default/3.lvl", Step::kKeep}, {"old.wav", Step::kRemove}}},
      {"the last levels go when nothing of the player's follows them",
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 100)}},
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 500)}, {"Default/2.lvl", File(10, 500)},
        {"Default/3.lvl", File(10, 500)}},
       {{"Default/1.lvl", kCopied}, {"Default/2.lvl", kCopied}, {"Default/3.lvl", kCopied}},
       {},
       {{"Default/2.lvl", Step::kRemove}, {"Default/3.lvl", Step::kRemove}}},
      {"dropped levels stay before the player's own later level",
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 100)}},
       {{"Default", Folder()}, {"Default/1.lvl", File(10, 500)}, {"Default/2.lvl", File(10, 500)},
        {"Default/3.lvl", File(10, 500)}, {"Default/4.lvl", File(4, 900)}},
       {{"Default/1.lvl", kCopied}, {"Default/2.lvl", kCopied}, {"Default/3.lvl", kCopied}},
       {},
       {{"Default/2.lvl", Step::kKeep}, {"Default/3.lvl", Step::kKeep}, {"Default/4.lvl", Step::kKeep}}},
      {"an unrecorded copy: as shipped it follows from now on, else it is the player's",
       {{"a.wav", File(10, 100)}, {"b.wav", File(10, 100)}},
       {{"a.wav", File(10, 600)}, {"b.wav", File(10, 600)}},
       {},
       {"a.wav"},
       {{"a.wav", Step::kKeep}, {"b.wav", Step::kKeep}}},
      {"record lines that leave the folder or go through a link are never acted on",
       {{"default", Link("Default")}},
       {{"default", Link("Default")}, {"Default", Folder()}, {"Default/1.lvl", File(10, 500)}},
       {{"../../../x", kCopied}, {"/etc/x", kCopied}, {"Default/../../../x", kCopied}, {"./x", kCopied},
        {"default/1.lvl", kCopied}, {"Default//1.lvl", kCopied}},
       {},
       {{"../../../x", Step::kKeep}, {"/etc/x", Step::kKeep}, {"Default/../../../x", Step::kKeep},
        {"./x", Step::kKeep}, {"default/1.lvl", Step::kKeep}, {"Default//1.lvl", Step::kKeep},
        {"Default/1.lvl", Step::kKeep}}},
  };
  for (const Case& c : cases) {
    // Fresh for each case, and filled by the callback while MakePlan runs, so it shows which files
    // the planner wanted to have read.
    std::vector<std::string> asked;
    const Plan plan = MakePlan(c.installed, c.user, c.record, [&](const std::string& rel) {
      asked.push_back(rel);
      // Takes the place of comparing real file contents: a path missing from sameBytes counts as
      // having different bytes.
      return c.sameBytes.count(rel) > 0;
    });
    for (const auto& [rel, step] : c.want)
      EXPECT_STREQ(StepName(StepFor(plan, rel)), StepName(step)) << c.what << ": " << rel;
    // No step outside the folder, and nothing read that is not a file in both.
    for (const Action& a : plan.actions) EXPECT_TRUE(StaysInside(a.rel)) << c.what << ": " << a.rel;
    // A byte comparison needs both sides, so asking about a path that is missing from either
    // listing is an error.
    for (const std::string& rel : asked) {
      EXPECT_TRUE(c.installed.count(rel) && c.user.count(rel)) << c.what << ": " << rel;
    }
  }
}

// Compares the whole new record, so a surplus entry fails as surely as a missing one. The names of
// the files tell which situation each one stands for.
TEST(FolderPlan, TheRecordFollowsThePlan) {
  const Listing installed{{"kept.wav", File(10, 100)}, {"new.wav", File(12, 300)}, {"restored.wav", File(10, 100)},
                          {"mine.wav", File(10, 100)}};
  // restored.wav and mine.wav have no record line, so the callback settles whether they are
  // copies. gone.wav still has its recorded 10 bytes and date 500 but is no longer installed.
  const Listing user{{"kept.wav", File(10, 500)}, {"restored.wav", File(10, 600)}, {"mine.wav", File(9, 600)},
                     {"gone.wav", File(10, 500)}};
  const Record record{{"kept.wav", kCopied}, {"gone.wav", kCopied}, {"../x", kCopied}};
  // Answers yes for restored.wav alone, which is thereby taken up in the record with its present
  // date, 600, as copy time. mine.wav stays out of the record and so remains the player's.
  const Plan plan = MakePlan(installed, user, record, [](const std::string& rel) { return rel == "restored.wav"; });
  // gone.wav is absent because its copy is to be removed, and ../x because it points out of the
  // folder. Keeping either would carry a stale line into the next run.
  const Record want{{"kept.wav", kCopied},
                    {"new.wav", Shipped{12, 300, 1, 0}},         // its copy's time comes when it is made
                    {"restored.wav", Shipped{10, 100, 1, 600}}};  // recorded as it is now
  EXPECT_EQ(plan.record, want);
  EXPECT_EQ(StepFor(plan, "gone.wav"), Step::kRemove);
}

TEST(FolderPlan, NamesTheLevelsAGapLeavesUnreached) {
  const Listing installed{{"Default", Folder()}, {"Default/1.lvl", File(10, 100)}, {"Default/2.lvl", File(10, 100)}};
  // The player removed shipped level 2 (it comes back) and 3 of their own
  // before 4 and 6; their own set Mine is theirs to number.
  const Listing user{{"Default", Folder()},          {"Default/1.lvl", File(10, 500)}, {"Default/4.lvl", File(3, 3)},
                     {"Default/6.lvl", File(3, 3)},  {"Default/x.lvl", File(3, 3)},    {"Mine", Folder()},
                     {"Mine/2.lvl", File(3, 3)}};
  // With shipped level 2 copied back, levels 1 and 2 are in place and 3 is missing from both
  // folders, so the run of numbers ends at 2.
  const Plan plan = MakePlan(installed, user, {{"Default/1.lvl", kCopied}}, [](const std::string&) { return false; });
  EXPECT_EQ(StepFor(plan, "Default/2.lvl"), Step::kCopy);
  // Levels 4 and 6 both lie behind the gap at 3, and the order of the list counts too. x.lvl has
  // no level number, and Mine/2.lvl is not reported although Mine has no level 1.
  EXPECT_EQ(plan.unreachable, (std::vector<std::string>{"Default/4.lvl", "Default/6.lvl"}));
}

TEST(FolderPlan, PathsAndLevelNames) {
  // Dots are fine inside a name: "..a" and "a.." are ordinary names, since a part of the path is
  // refused just when it is exactly "." or "..".
  for (const char* rel : {"a", "Default/1.lvl", "a/b/c", ".shipped-files", "..a", "a.."})
    EXPECT_TRUE(StaysInside(rel)) << rel;
  // An absolute path, an empty one, and an empty part, as in "a//b" or "a/", are refused as well.
  // "a/../b" is refused although it would resolve to a place inside the folder.
  for (const char* rel : {"", "/a", "..", "../a", "a/..", "a/../b", "./a", "a/.", "a//b", "a/"})
    EXPECT_FALSE(StaysInside(rel)) << rel;
  // 0 means the name is not a level's. Leading zeros, a sign, a space, other letter case or a
  // trailing character all give 0, and so does a number too large for a 32-bit int.
  const std::pair<const char*, int> levels[] = {{"1.lvl", 1},  {"30.lvl", 30}, {"0.lvl", 0},   {"01.lvl", 0},
                                                {".lvl", 0},   {"a.lvl", 0},   {"1.lvl~", 0},  {"1.LVL", 0},
                                                {"-1.lvl", 0}, {"1 .lvl", 0},  {"99999999999.lvl", 0}};
  for (const auto& [name, n] : levels) EXPECT_EQ(LevelNumber(name), n) << name;
}

}  // namespace
