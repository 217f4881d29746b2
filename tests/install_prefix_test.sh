#!/usr/bin/env bash
# `cmake --install` of a built tree ($1) to a prefix of its own, as a system
# install puts it: the program, the menu entry that names it there (the one
# scripts/setup writes, accepted by desktop-file-validate), and the icon in
# the hicolor theme, scalable and in the usual sizes; with DESTDIR, the entry
# still names the program where it will be run from.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
source "$here/../scripts/lib/desktop_entry.sh"
source "$here/support/script_test.sh"

# The width and height a PNG file declares in its header.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ' ' ')
  read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

prefix="$scratch/a prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install to $prefix"
[ -x "$prefix/bin/quorvale" ] || fail "no program in $prefix/bin"
entry=$prefix/share/applications/quorvale.desktop
diff -u <(quorvale_desktop_entry "$prefix/bin/quorvale") "$entry" || fail "the entry installed"
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refused the entry: $out"
[ -z "$out" ] || fail "desktop-file-validate has a word about the entry: $out"
icon=$(sed -n 's/^Icon=//p' "$entry")
icons=$prefix/share/icons/hicolor
grep -q '<svg' "$icons/scalable/apps/$icon.svg" 2>/dev/null || fail "no scalable icon $icon"
for size in 16 22 24 32 48 64 128 256; do
  file=$icons/${size}x${size}/apps/$icon.png
  if [ ! -f "$file" ]; then
    fail "no $size px icon"
  elif [ "$(png_size "$file")" != "${size}x${size}" ]; then
    fail "the $size px icon is $(png_size "$file")"
  fi
done

DESTDIR=$scratch/staging cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install with DESTDIR"
grep -qx 'Exec=/usr/bin/quorvale %u' "$scratch/staging/usr/share/applications/quorvale.desktop" ||
  fail "with DESTDIR the entry names $(grep '^Exec=' "$scratch/staging/usr/share/applications/quorvale.desktop")"

[ "$failures" -eq 0 ] && echo "the program, its entry and its icon are installed where a prefix wants them"
exit "$failures"
