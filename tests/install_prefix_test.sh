#!/usr/bin/env bash
# `cmake --install` of a built tree ($1) to a prefix of its own, as a system
# install puts it: the program, the menu entry that names it there (the one
# scripts/setup writes, accepted by desktop-file-validate), and the icon in
# the hicolor theme, scalable and in the usual sizes, and the applications'
# cache that gio reads the quorvale:// handler from (made where the tool is
# at hand, never into DESTDIR); with DESTDIR, the entry still names the
# program where it will be run from.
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

# The applications' cache names the entry for quorvale:// addresses, so that
# the desktop's gio open finds it there.
grep -qx 'x-scheme-handler/quorvale=quorvale.desktop;' "$prefix/share/applications/mimeinfo.cache" 2>/dev/null ||
  fail "the applications' cache does not name the handler"
handler=$(HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share \
  XDG_CONFIG_DIRS=$scratch/none XDG_DATA_DIRS="$prefix/share" gio mime x-scheme-handler/quorvale 2>&1) || true
grep -q 'quorvale.desktop' <<<"$handler" || fail "gio finds no handler of quorvale:// addresses: $handler"

DESTDIR=$scratch/staging cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install with DESTDIR"
grep -qx 'Exec=/usr/bin/quorvale %u' "$scratch/staging/usr/share/applications/quorvale.desktop" ||
  fail "with DESTDIR the entry names $(grep '^Exec=' "$scratch/staging/usr/share/applications/quorvale.desktop")"
[ ! -e "$scratch/staging/usr/share/applications/mimeinfo.cache" ] || fail "a cache was put into DESTDIR"

# Without update-desktop-database the install goes on and says so.
mkdir -p "$scratch/path"
for tool in /usr/bin/* /bin/*; do
  name=$(basename "$tool")
  [ "$name" = update-desktop-database ] || [ -e "$scratch/path/$name" ] || ln -s "$tool" "$scratch/path/$name"
done
out=$(PATH=$scratch/path "$(command -v cmake)" --install "$build" --prefix "$scratch/other prefix" 2>&1) ||
  fail "cmake --install without update-desktop-database: $out"
grep -q 'update-desktop-database is missing' <<<"$out" || fail "no word about the missing tool: $out"
[ -f "$scratch/other prefix/share/applications/quorvale.desktop" ] || fail "no entry without the tool"

[ "$failures" -eq 0 ] && echo "the program, its entry and its icon are installed where a prefix wants them"
exit "$failures"
