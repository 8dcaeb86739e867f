#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: a menu entry that
# desktop-file-validate accepts, the icon at every size, the binary; then uninstalls the way
# the README says and checks that nothing is left. The build's own install_manifest.txt is put
# back afterwards, so a real install can still be removed with it.
# Usage: tests/app/desktop_install_test.sh BUILD_DIR
set -uo pipefail

build=$(realpath "$1")
for tool in desktop-file-validate identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (packages desktop-file-utils, imagemagick)"; exit 1; }
done
[ -x "$build/orlina-player" ] || { echo "FAIL: $build/orlina-player is not built (target orlina-player)"; exit 1; }

scratch=$(mktemp -d /tmp/orlina-install.XXXXXX)
manifest="$build/install_manifest.txt"
saved=""
if [ -e "$manifest" ]; then saved="$scratch/manifest.saved"; cp "$manifest" "$saved"; fi
restore() {
  if [ -n "$saved" ]; then cp "$saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT

prefix="$scratch/prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "cmake --install"; exit 1; }

entry="$prefix/share/applications/orlina-player.desktop"
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
  grep -qx 'Exec=orlina-player %f' "$entry" || fail "Exec line"
  grep -qx 'Icon=orlina-player' "$entry" || fail "Icon line"
  grep -qx 'Name=Korvane Orlina Player' "$entry" || fail "Name line"
  for t in audio/mpeg audio/x-wav audio/x-aiff audio/ogg audio/x-ms-wma audio/flac video/x-msvideo video/mpeg \
           video/x-ms-wmv application/vnd.ms-asf video/quicktime; do
    grep -q "^MimeType=.*$t;" "$entry" || fail "MimeType lacks $t"
  done
else
  fail "no $entry"
fi

for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/orlina-player.png"
  if [ -f "$icon" ]; then
    got=$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)
    [ "${got%% *}" = "${size}x${size}" ] || fail "$icon is $got"
    case "$got" in *a*) ;; *) fail "$icon has no alpha channel ($got)";; esac
  else
    fail "no $icon"
  fi
done
[ -x "$prefix/bin/orlina-player" ] || fail "no $prefix/bin/orlina-player"

# Uninstall as the README says.
(cd "$build" && xargs rm < install_manifest.txt) || fail "xargs rm < install_manifest.txt"
left=$(find "$prefix" -type f | head)
[ -z "$left" ] || fail "files left after uninstalling: $left"

[ "$failures" -eq 0 ] && echo "desktop install: entry, icons and binary installed and removed"
exit $((failures > 0))
