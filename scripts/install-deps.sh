#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need.
# As root it installs what is missing; otherwise it names the missing packages and stops.
set -euo pipefail

want=(
  build-essential cmake pkg-config
  lld  # the program's link lays out the code a start runs together (shell/startup.order)
  qt6-base-dev qt6-base-dev-tools libpulse-dev
  qt6-qpa-plugins libgl-dev libxcb1-dev libxcb-shm0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
)
# Extras by flag; several may be given.
for flag in "$@"; do
  case "$flag" in
    --play)  # a real window for the player on Wayland too
      want+=(qt6-wayland) ;;
    --fuzz)  # clang with libFuzzer and the sanitizer runtimes
      want+=(clang-14 libclang-rt-14-dev) ;;
    --tests)  # the exit test runs the real program on its own display with a null sound sink;
              # the install test checks the desktop entry; the Wayland test runs a headless
              # weston and the game on Qt's Wayland plugin, and compares its screen with Xvfb's;
              # the drag test needs a window manager
      want+=(pulseaudio pulseaudio-utils xvfb xauth xdotool desktop-file-utils
             weston qt6-wayland faketime imagemagick python3 openbox) ;;
    --desktop-tests)  # trying the game as a player: screenshots, and a window manager for the drag
      want+=(xvfb xauth xdotool imagemagick openbox) ;;
    --bench)  # the start-up measure: a private X server, a click, the report; the game's
              # sound player on a private sound server
      want+=(xvfb xauth xdotool python3 pulseaudio pulseaudio-utils) ;;
    *) echo "install-deps.sh: unknown option $flag" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# apt-get, waiting up to five minutes while another package manager holds its lock.
apt_get() {
  local err holder waited=0 said=""
  err=$(mktemp)
  while ! apt-get -o DPkg::Lock::Timeout=0 "$@" 2>"$err"; do
    if ! grep -q 'Could not get lock\|Unable to lock\|Unable to acquire' "$err" || [ "$waited" -ge 300 ]; then
      cat "$err" >&2
      rm -f "$err"
      return 1
    fi
    if [ -z "$said" ]; then
      holder=$(grep -o 'process [0-9]* ([^)]*)' "$err" | head -n1)
      echo "install-deps.sh: another package manager${holder:+, $holder,} holds the package lock;" \
        "waiting up to 5 minutes for it, to install: ${missing[*]}" >&2
      said=1
    fi
    sleep 5
    waited=$((waited + 5))
  done
  cat "$err" >&2
  rm -f "$err"
}

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
