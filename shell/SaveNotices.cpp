/*
 * Words the message boxes for files that could not be saved and for a folder refused as a level
 * set. The save notices only report a failure that has already happened; CheckLevelOne tests the
 * folder itself, tells the player and returns the reason.
 */
#include "shell/SaveNotices.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/files.h"
#include "platform/base/safe_file.h"
#include "platform/ui/ui.h"
#include "rules/level_verdict.h"
#include "scores/HighScoreTable.h"
#include "shell/comforts.h"
#include "shell/mapcfg.h"

void TellFailedScoreSave(CHighScoreTable& table) {
  const std::string report = table.TakeSaveReport();
  if (!report.empty()) AfxMessageBox(report.c_str());
}

void TellFailedMapCfg(int err) {
  const std::string text = "The choice of level set could not be saved in \"" + PlayerPath(kMapCfgFile) +
                           "\": " + SafeFileErrorText(err) +
                           ". It holds until the game ends; the next start takes the set from before.";
  AfxMessageBox(text.c_str());
}

void TellFailedSoundCfg(int err) {
  const std::string text = "The sound setting could not be saved in \"" + PlayerPath(kSoundCfgFile) +
                           "\": " + SafeFileErrorText(err) +
                           ". It holds until the game ends; the next start takes the setting from before.";
  AfxMessageBox(text.c_str());
}

int CheckLevelOne(const char* dir) {
  // Joined as it stands: "sets/" gives "sets/1.lvl", but "sets" would give "sets1.lvl".
  const std::string level = std::string(dir) + "1.lvl";
  CLevelVerdict verdict;
  if (CheckLevelFile(level.c_str(), verdict)) return 0;
  // A file that was read but is no level leaves verdict.err at 0; EINVAL keeps that from being
  // returned as success.
  const int err = verdict.err ? verdict.err : EINVAL;
  std::string folder = PlayerPath(level.c_str());
  folder.erase(folder.size() - std::strlen("1.lvl"));
  // ENOENT is tested first: it sets verdict.err too and would otherwise be told as a read error.
  const std::string text =
      err == ENOENT ? "There is no level 1 (\"1.lvl\") in \"" + folder + "\", so it is no level set. The level set stays as it was."
      : verdict.err ? "Level 1 (\"1.lvl\") in \"" + folder + "\" cannot be read: " + std::strerror(err) +
                          ". The level set stays as it was."
                    : "Level 1 (\"1.lvl\") in \"" + folder + "\" is no level file: " + verdict.what +
                          ". The level set stays as it was.";
  AfxMessageBox(text.c_str());
  return err;
}
