// "map.cfg" in the current directory: the one line that remembers the level
// directory between runs.
#pragma once

class CBoard;

// Sets the board's level directory from "map.cfg", or its own directory to
// the default when there is no usable file.
void ReadMapCfg(CBoard& board);
// Stores the board's level directory: 0, or the errno of a failed write,
// which keeps the old file.
int WriteMapCfg(CBoard& board);

constexpr const char* kMapCfgFile = "map.cfg";
constexpr const char* kDefaultLevelDir = "./Default/";
