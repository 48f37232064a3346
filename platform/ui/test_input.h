// Input from a file, for tests of the real program where no tool can send
// events to it (a Wayland compositor takes none from outside). Started only
// when TESSIK_TEST_INPUT names the file; lines appended to it run in order:
//
//   press X Y           left press and release at a point of the main window
//   rpress X Y          right press there (the context menu)
//   choose TEXT         the item of that text in the open menu ("&" left out)
//   button TEXT         click the button of that text in the open modal window
//   key Escape|Return   to the open menu, else the modal window, else the main window
//   grab FILE [TITLE]   a PNG of what the window titled TITLE (the main window
//                       without one) shows
//   windows FILE        a line per shown top-level window (see WriteWindowList)
//
// Files are written whole under a temporary name and then renamed, so a test
// that waits for the name reads a complete file.
#pragma once

// Call once the application object exists.
void StartTestInput();
