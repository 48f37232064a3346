#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# As root it installs what is missing; otherwise it names the missing packages and stops.
set -euo pipefail

want=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6
  qt6-qpa-plugins libgl-dev libxcb1-dev libxcb-shm0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
)
# Extras by flag; several may be given.
for flag in "$@"; do
  case "$flag" in
    --play)  # a real window and sound output for the player
      want+=(qt6-wayland gstreamer1.0-plugins-base gstreamer1.0-plugins-good) ;;
    --fuzz)  # clang with libFuzzer and the sanitizer runtimes
      want+=(clang-14 libclang-rt-14-dev) ;;
    --tests)  # the exit test runs the real program on its own display with a null sound sink;
              # the install test checks the desktop entry
      want+=(pulseaudio pulseaudio-utils xvfb xauth xdotool desktop-file-utils) ;;
    --desktop-tests)  # trying the game as a player: screenshots, and a window manager for the drag
      want+=(xvfb xauth xdotool imagemagick openbox) ;;
    --bench)  # the start-up measure: a private X server, a click, the report
      want+=(xvfb xauth xdotool python3) ;;
    *) echo "install-deps.sh: unknown option $flag" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
