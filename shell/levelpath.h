// A level folder inside the game folder is kept relative to it, as the
// default set is, so that "map.cfg" still names it after the game folder moved.
#pragma once
#include <cstddef>

// dir: an absolute folder path with its trailing separator, changed in place
// to "./rest/" when it lies inside the working directory (and fits cap).
void RelativeToGameFolder(char* dir, std::size_t cap);
