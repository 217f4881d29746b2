#!/usr/bin/env bash
# The desktop entry and icon as scripts/setup installs them: the exact entry
# in the user's data folder, one the desktop accepts (desktop-file-validate),
# the icon in the hicolor theme it names, the registration through xdg-mime,
# nothing rewritten on a second run, and a path that needs quoting quoted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/desktop_entry.sh"
source "$here/support/script_test.sh"

# A stand-in for xdg-mime that records how it was called.
stand_in xdg-mime <<'FAKE'
#!/bin/sh
echo "$*" >>"$XDG_MIME_CALLS"
FAKE
export QUORVALE_XDG_MIME=$scratch/bin/xdg-mime
export XDG_MIME_CALLS=$scratch/calls

expected_entry() {
  printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Quorvale" "GenericName=Window Snapping" \
    "Comment=Snap windows to halves, thirds and quarters, and restore saved workspaces" "Icon=quorvale" \
    "Exec=$1 %u" "Terminal=false" "StartupNotify=false" "Categories=Utility;" \
    "Keywords=window;snap;tile;layout;workspace;" "MimeType=x-scheme-handler/quorvale;"
}

# A build as the program's leaves it: the icons beside the program.
build() {
  local folder=$1
  mkdir -p "$folder/share/icons/hicolor/scalable/apps" "$folder/share/icons/hicolor/48x48/apps"
  printf '<svg/>\n' >"$folder/share/icons/hicolor/scalable/apps/quorvale.svg"
  printf 'png 48\n' >"$folder/share/icons/hicolor/48x48/apps/quorvale.png"
}
build "$scratch/opt/quorvale/bin"
program=$scratch/opt/quorvale/bin/quorvale

# Installed, registered, and left alone the second time.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data
entry=$XDG_DATA_HOME/applications/quorvale.desktop
icons=$XDG_DATA_HOME/icons/hicolor
quorvale_install_desktop_entry "$program" >/dev/null
diff -u <(expected_entry "$program") "$entry" || fail "the entry's text"
if command -v desktop-file-validate >/dev/null 2>&1; then
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refused the entry: $out"
  [ -z "$out" ] || fail "desktop-file-validate has a word about the entry: $out"
else
  fail "desktop-file-validate is missing (desktop-file-utils)"
fi
# The name the entry gives is the name of an installed icon.
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in scalable/apps/$icon.svg 48x48/apps/$icon.png; do
  cmp -s "$scratch/opt/quorvale/bin/share/icons/hicolor/$size" "$icons/$size" || fail "icon $size not installed"
done
touch -d '2001-01-01' "$entry" "$icons/scalable/apps/quorvale.svg"
before=$(stat -c '%i %Y' "$entry" "$icons/scalable/apps/quorvale.svg")
quorvale_install_desktop_entry "$program" >/dev/null
[ "$(stat -c '%i %Y' "$entry" "$icons/scalable/apps/quorvale.svg")" = "$before" ] ||
  fail "a second run rewrote an unchanged entry or icon"
[ "$(cat "$XDG_MIME_CALLS")" = "$(printf '%s\n' 'default quorvale.desktop x-scheme-handler/quorvale' \
    'default quorvale.desktop x-scheme-handler/quorvale')" ] || fail "xdg-mime calls: $(cat "$XDG_MIME_CALLS")"
[ "$(ls -A "$XDG_DATA_HOME/applications")" = "quorvale.desktop" ] || fail "files left beside the entry"
[ -z "$(find "$icons" -name '.quorvale.*')" ] || fail "files left beside the icons"
[ "$(stat -c '%a' "$entry" "$icons/48x48/apps/quorvale.png" | sort -u)" = 644 ] || fail "modes"

# A changed icon replaces the installed one; a theme cache there is made
# anew or dropped, so that it does not hide it.
printf 'png 48 again\n' >"$scratch/opt/quorvale/bin/share/icons/hicolor/48x48/apps/quorvale.png"
printf 'stale' >"$icons/icon-theme.cache"
quorvale_install_desktop_entry "$program" >/dev/null
[ "$(cat "$icons/48x48/apps/quorvale.png")" = "png 48 again" ] || fail "a changed icon was left as it was"
if cmp -s <(printf stale) "$icons/icon-theme.cache"; then fail "the stale icon cache was kept"; fi

# Another build: the entry follows it.
build "$scratch/srv/other"
quorvale_install_desktop_entry "$scratch/srv/other/quorvale" >/dev/null
diff -u <(expected_entry "$scratch/srv/other/quorvale") "$entry" || fail "the entry after a move"

# Reserved characters quoted and escaped as the entry format asks.
odd=$scratch/'my apps/q"$`\%'
build "$odd"
quorvale_install_desktop_entry "$odd/quorvale" >/dev/null
diff -u <(expected_entry "\"${scratch}/my apps/q\\\\\"\\\\\$\\\\\`\\\\\\\\%%/quorvale\"") "$entry" ||
  fail "a path that needs quoting"

# A relative XDG_DATA_HOME counts as unset; without xdg-mime the entry is
# still written.
export XDG_DATA_HOME=relative QUORVALE_XDG_MIME=$scratch/bin/no-such-program
out=$(quorvale_install_desktop_entry "$program")
[ -f "$HOME/.local/share/applications/quorvale.desktop" ] || fail "a relative XDG_DATA_HOME was used"
[ -f "$HOME/.local/share/icons/hicolor/scalable/apps/quorvale.svg" ] || fail "the icon under a relative XDG_DATA_HOME"
[ ! -e relative ] || fail "a relative folder was made"
grep -q "xdg-mime is missing" <<<"$out" || fail "no word about the missing xdg-mime: $out"

# A relative path is refused; a build without icons is refused before
# anything is written.
if quorvale_install_desktop_entry build/quorvale 2>/dev/null; then fail "a relative path was taken"; fi
export XDG_DATA_HOME=$scratch/empty
mkdir -p "$scratch/bare"
if quorvale_install_desktop_entry "$scratch/bare/quorvale" 2>/dev/null; then fail "a build without icons was taken"; fi
[ ! -e "$XDG_DATA_HOME/applications/quorvale.desktop" ] || fail "an entry without its icon was written"

[ "$failures" -eq 0 ] && echo "the entry and icon are written, registered and kept as they should be"
exit "$failures"
