// Whether a file is a level file as the game writes them, and if not, where
// and why it stops being one: what the editor tells a designer before a load
// replaces the board with whatever the reader makes of it.
#pragma once

struct CLevelVerdict {
  int err = 0;        // errno when the file could not be read, else 0
  int line = 0;       // the line where it stops being a level file; 0: none
  char what[160] = {};  // why, in words for the designer
};

// 1 when the file holds all 28 lines of a level, numbers where the reader
// takes them; else 0 with the reason in v.
int CheckLevelFile(const char* path, CLevelVerdict& v);
