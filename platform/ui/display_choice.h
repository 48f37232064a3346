// Which of Qt's platform plugins the game starts on. In a Wayland session the
// desktop's X server (Xwayland) keeps what a client may not do on Wayland:
// the window at its place, the high scores docked beside it and following it.
// So X comes first, Wayland where no X server takes a connection, and a
// plugin the player names (QT_QPA_PLATFORM or -platform) is kept as it is.
#pragma once
#include <functional>
#include <string>

// The plugin named on the command line ("-platform NAME", "--platform NAME"),
// which the toolkit takes over QT_QPA_PLATFORM, or else that variable's value;
// "" when neither names one.
std::string AskedPlatform(int argc, char** argv, const char* env);

// The plugin to start: the one asked for when any entry of it ("wayland;xcb"
// is a list to try in turn) can open, else "xcb" when the X display opens, else
// "wayland" when the compositor's socket does; "" when nothing can. Each probe
// is called only when its answer decides, X before Wayland.
std::string ChoosePlatform(const std::string& asked, const std::function<bool()>& xOpens,
                           const std::function<bool()>& waylandOpens);

// The compositor's socket as the Wayland plugin finds it: WAYLAND_DISPLAY
// ("wayland-0" when unset or empty) in XDG_RUNTIME_DIR, or the name itself
// when it is a path; "" when there is no runtime folder to look in or the path
// is too long for a socket address.
std::string WaylandSocketPath(const char* display, const char* runtimeDir);
