#!/usr/bin/env bash
# Builds the Debian package of the build and reads it back: the dependencies
# dpkg-shlibdeps found and the files it holds.
# Usage: deb_test.sh BUILD_DIR
set -u
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tessik-deb-XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Under a tight umask, as a careful packager may have it: the package must
# still give every user its folders and files to read.
(umask 077 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/tessik_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no package was made"; }

dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpulse0; do
  echo ", $depends," | grep -q "[ ,]$lib[ ,(]" || { cat "$work/info"; fail "$lib is not among the dependencies"; }
done
grep -q '^ Section: games$' "$work/info" || fail "not in the games section"

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files" || fail "dpkg-deb -c"
closed=$(dpkg-deb -c "$deb" | awk '($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $1 !~ /^-r..r..r/) {print $1, $6}')
[ -z "$closed" ] || fail "not readable by every user: $closed"
for f in ./usr/bin/tessik ./usr/share/tessik/Back1.bmp ./usr/share/tessik/Stone2.bmp \
         ./usr/share/tessik/Default/1.lvl ./usr/share/tessik/Sounds/gong.wav ./usr/share/tessik/default \
         ./usr/share/applications/tessik.desktop ./usr/share/icons/hicolor/256x256/apps/tessik.png \
         ./usr/share/man/man6/tessik.6.gz; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done
grep -qE '^\./usr/lib/(.+/)?tessik/libtessik_sound\.so$' "$work/files" || fail "the package lacks the sound module"
grep -qE '^\./usr/lib/(.+/)?tessik/libtessik_sound_native\.so$' "$work/files" || fail "the package lacks the light sound module"
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
for f in "$work"/root/usr/bin/tessik "$work"/root/usr/lib/*/tessik/libtessik_sound*.so "$work"/root/usr/lib/tessik/libtessik_sound*.so; do
  [ -e "$f" ] || continue
  ! readelf -S "$f" | grep -q '\.debug_info' || fail "${f#"$work"/root} keeps its debugging information"
done
echo "$(basename "$deb"): $(wc -l <"$work/files") entries; Depends: $depends"
