// How large the windows show. Every window, dialog, menu and font is laid out in
// the game's own pixels and the toolkit shows each of them as an N x N block of
// screen pixels; this picks N and keeps it whole, so that nothing blurs.
#pragma once
#include <string>

constexpr int kMaxWindowScale = 10;
// The main window in the game's pixels: what a scale must fit on the screen.
constexpr int kMainWindowW = 640, kMainWindowH = 400;

// The scale "--scale N" or "--scale=N" asks for (the last one counts), or 0 when
// the command line names none. A value that is not a whole number from 1 to
// kMaxWindowScale gives -1 and the line to show in *error.
int ParseWindowScale(int argc, char** argv, std::string* error);

// The first argument that is neither "--scale N" nor "--scale=N", or "" when
// there is none; a "--" ends the options, and whatever follows it is unknown.
// The X plugin's own options (-display, -name, ...) pass on any platform. Called on what the toolkit leaves of the command line once it
// has taken its own options (-platform, -style, ...).
std::string UnknownArgument(int argc, char** argv);

// A factor, or a list as QT_SCREEN_SCALE_FACTORS takes it ("1.5" or
// "DP-1=1.5;HDMI-1=2"), with every factor rounded to the nearest whole one (a
// half up), at least 1. An entry that is no number stays as it is.
std::string WholeScaleFactors(const std::string& list);

// Call before the application object exists. scale > 0: exactly that, whatever
// the screen or the environment say. 0: the screen's own factor, as the toolkit
// works it out from the desktop's settings, rounded to a whole one.
void PrepareWindowScale(int scale);

// The largest scale up to asked at which a w x h window (the game's pixels)
// fits a usable area of areaW x areaH screen pixels; at least 1. An area of
// 0 x 0 (not known) keeps the scale asked for.
int FittingWindowScale(int asked, int areaW, int areaH, int w, int h);

// Where a w x h window meant for (*x, *y) opens: moved the least onto the area
// from (left, top) to (right, bottom) wherever it fits there; along a side
// where it cannot fit, its top or left edge stays on the area.
void PlaceOnArea(int* x, int* y, int w, int h, int left, int top, int right, int bottom);
