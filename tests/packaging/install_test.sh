#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed game as a
# player would, offscreen, with a home of its own: the first start makes the
# player's game folder, a later one keeps the player's files and takes the
# new version of the shipped ones, a start in a folder with the game's art
# plays there. Each start is ended once its window is up, which the sound
# module shows: it loads after the first paint, from the install's own folder.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR MODULE_DIR GAME_DIR
set -u
build=$1
source=$2
moduledir=$3
gamedir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/tessik-install-XXXXXX")
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

prefix=$work/prefix
shipped=$prefix/$gamedir
# Under a tight umask, as a careful administrator may have it: the game's own
# folders must still be open to every user.
(umask 077 && cmake --install "$build" --prefix "$prefix") >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
closed=$(find "$shipped" "$prefix/$moduledir" -type d ! -perm 755)
[ -z "$closed" ] || fail "folders not open to every user: $closed"

# What the install holds.
for f in bin/tessik "$moduledir/libtessik_sound.so" "$moduledir/libtessik_sound_native.so" "$gamedir/Back1.bmp" "$gamedir/Stone2.bmp" \
         share/applications/tessik.desktop; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/tessik" ] || fail "the program is not executable"
# A plain install strips the program and its module.
for f in bin/tessik "$moduledir/libtessik_sound.so" "$moduledir/libtessik_sound_native.so"; do
  ! readelf -S "$prefix/$f" | grep -q '\.debug_info' || fail "$f keeps its debugging information"
done
[ "$(readlink "$shipped/default")" = Default ] || fail "no link default -> Default"
levels=$(cd "$source/data/Default" && ls -- *.lvl | sort)
[ "$(cd "$shipped/Default" && ls | sort)" = "$levels" ] || fail "the level set differs from the sources'"
[ "$(ls "$shipped/Sounds"/*.wav | wc -l)" -ge 9 ] || fail "sounds missing"
found=$(find "$prefix" -name score.dat -o -name map.cfg)
[ -z "$found" ] || fail "a player's file was installed: $found"
# The manual page, compressed, naming the installed game folder and the options.
man=$prefix/share/man/man6/tessik.6.gz
gzip -t "$man" 2>/dev/null || fail "no compressed manual page share/man/man6/tessik.6.gz"
for want in "$shipped" "scale" "XDG_DATA_HOME"; do
  gzip -dc "$man" | grep -qF -- "$want" || fail "the manual page does not name $want"
done
# Icons: PNG files of the size their folder names.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/tessik.png
  [ -f "$png" ] || fail "no icon $size"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "icon $size is no PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
  [ "$dims" = "$size $size" ] || fail "icon $size measures $dims"
done
# The menu entry starts the installed program by its full path.
launcher=$(sed -n 's/^Exec=//p' "$prefix/share/applications/tessik.desktop")
[ "$launcher" = "$prefix/bin/tessik" ] || fail "the desktop entry starts '$launcher'"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/tessik.desktop" || fail "the desktop entry does not validate"
else
  echo "note: desktop-file-validate is not installed; the desktop entry is not validated"
fi

# One start: in folder $2, with env(1) settings after that. Leaves the folder the
# game played in in $played_in.
start() {
  local name=$1 cwd=$2
  shift 2
  local out=$work/out.$name module=$prefix/$moduledir/libtessik_sound  # either player
  (cd "$cwd" && exec env -u XDG_DATA_HOME -u TESSIK_DEBUG QT_QPA_PLATFORM=offscreen "$@" "$launcher") \
    </dev/null >"$out" 2>&1 &
  game_pid=$!
  local up=""
  for _ in $(seq 600); do
    grep -qF "$module" "/proc/$game_pid/maps" 2>/dev/null && { up=1; break; }
    if ! kill -0 "$game_pid" 2>/dev/null; then
      wait "$game_pid"
      local status=$?
      game_pid=""
      cat "$out"
      fail "$name: the game ended (status $status) before its window showed"
    fi
    sleep 0.1
  done
  [ -n "$up" ] || fail "$name: no window and no sound module after 60 s"
  played_in=$(readlink "/proc/$game_pid/cwd")
  sleep 0.5  # anything the start has to say is said by now
  kill "$game_pid"
  wait "$game_pid"
  local status=$?
  game_pid=""
  [ "$status" -eq 143 ] || fail "$name: status $status, where the game should still have run"
  [ -s "$out" ] && { cat "$out"; fail "$name: the console was not quiet"; }
  return 0
}

# The first start, from the home folder as a desktop launcher starts it.
home=$work/home
user=$home/.local/share/tessik
mkdir -p "$home"
start first "$home" HOME="$home"
[ "$played_in" = "$user" ] || fail "first start played in $played_in, not in $user"
diff -r --no-dereference "$shipped" "$user" -x .shipped-files >"$work/diff" || { cat "$work/diff"; fail "the player's folder is no copy of the installed one"; }

# The player's state, then a new version of the game with another level 1.
printf 'my scores\n' >"$user/Default/score.dat"
printf './Default/\n' >"$user/map.cfg"
mkdir "$user/Mine" && cp "$shipped/Default/2.lvl" "$user/Mine/1.lvl"
cp "$shipped/Default/2.lvl" "$work/new.lvl" && printf '\n' >>"$work/new.lvl"
cp "$work/new.lvl" "$shipped/Default/1.lvl"
cp -a "$user" "$work/before"

# The second start, from an empty working directory, the data home named.
mkdir "$work/empty"
start second "$work/empty" HOME="$home" XDG_DATA_HOME="$home/.local/share"
[ "$played_in" = "$user" ] || fail "second start played in $played_in, not in $user"
for f in Default/score.dat map.cfg Mine/1.lvl; do
  cmp -s "$work/before/$f" "$user/$f" || fail "the second start changed the player's $f"
done
cmp -s "$work/new.lvl" "$user/Default/1.lvl" || fail "the new level 1 did not reach the player's folder"

# Started in the installed folder itself, the game plays in the player's folder.
start installed "$shipped" HOME="$home"
[ "$played_in" = "$user" ] || fail "a start in the installed folder played in $played_in, not in $user"

# A folder with the game's art is played in, and no player's folder is made.
cp -a "$shipped" "$work/own"
start own "$work/own" HOME="$work/home2"
[ "$played_in" = "$work/own" ] || fail "a start in a game folder played in $played_in"
[ ! -e "$work/home2/.local/share/tessik" ] || fail "a start in a game folder made a player's folder"

# A prefix with a space in its path (a home such as /home/Jane Doe): the menu
# entry quotes the program, or a launcher would split it in two.
spaced="$work/a prefix"
cmake --install "$build" --prefix "$spaced" >"$work/install2.log" 2>&1 || { cat "$work/install2.log"; fail "cmake --install into '$spaced'"; }
exec_line=$(sed -n 's/^Exec=//p' "$spaced/share/applications/tessik.desktop")
[ "$exec_line" = "\"$spaced/bin/tessik\"" ] || fail "the desktop entry in '$spaced' starts '$exec_line'"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$spaced/share/applications/tessik.desktop" || fail "the quoted desktop entry does not validate"
fi

echo "installed, started three times, the player's folder made and kept"
