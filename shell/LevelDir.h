// Choosing another level set: the folder chooser and what it starts from.
#pragma once
#include "platform/ui/ui.h"

// Shows the chooser; 1 with the chosen folder's path in path (MAX_PATH bytes),
// 0 when it was cancelled, the folder has no path, or no chooser could be shown.
int BrowseForLevelDir(char* path);
// The chooser starts at the working directory and shows the selected path below
// the tree; OK goes off for a selection without a path. Returns 0.
int BrowseCallback(CFolderChooser* pChooser, UINT nEvent, const CFolderItem* pItem, long lUserData);

constexpr const char* kBrowseTitle = "Select a new working directory";
