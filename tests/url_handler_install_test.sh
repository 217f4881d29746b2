#!/usr/bin/env bash
# The quorvale:// handler's desktop entry as scripts/setup installs it: the
# exact text in the user's data folder, the registration through xdg-mime,
# nothing rewritten on a second run, and a path that needs quoting quoted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/url_handler.sh"
source "$here/support/script_test.sh"

# A stand-in for xdg-mime that records how it was called.
stand_in xdg-mime <<'FAKE'
#!/bin/sh
echo "$*" >>"$XDG_MIME_CALLS"
FAKE
export QUORVALE_XDG_MIME=$scratch/bin/xdg-mime
export XDG_MIME_CALLS=$scratch/calls

expected_entry() {
  printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Quorvale" \
    "Comment=Opens quorvale:// addresses in the running Quorvale" "Exec=$1 %u" \
    "MimeType=x-scheme-handler/quorvale;" "NoDisplay=true" "Terminal=false"
}

# Installed, registered, and left alone the second time.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data
entry=$XDG_DATA_HOME/applications/quorvale.desktop
quorvale_install_url_handler /opt/quorvale/bin/quorvale >/dev/null
diff -u <(expected_entry /opt/quorvale/bin/quorvale) "$entry" || fail "the entry's text"
touch -d '2001-01-01' "$entry"
before=$(stat -c '%i %Y' "$entry")
quorvale_install_url_handler /opt/quorvale/bin/quorvale >/dev/null
[ "$(stat -c '%i %Y' "$entry")" = "$before" ] || fail "a second run rewrote an unchanged entry"
[ "$(cat "$XDG_MIME_CALLS")" = "$(printf '%s\n' 'default quorvale.desktop x-scheme-handler/quorvale' \
    'default quorvale.desktop x-scheme-handler/quorvale')" ] || fail "xdg-mime calls: $(cat "$XDG_MIME_CALLS")"
[ "$(ls -A "$XDG_DATA_HOME/applications")" = "quorvale.desktop" ] || fail "files left beside the entry"
[ "$(stat -c '%a' "$entry")" = 644 ] || fail "mode $(stat -c '%a' "$entry")"

# Another build: the entry follows it.
quorvale_install_url_handler /srv/other/quorvale >/dev/null
diff -u <(expected_entry /srv/other/quorvale) "$entry" || fail "the entry after a move"

# Reserved characters quoted and escaped as the entry format asks.
quorvale_install_url_handler '/opt/my apps/q"$`\%' >/dev/null
diff -u <(expected_entry '"/opt/my apps/q\\"\\$\\`\\\\%%"') "$entry" || fail "a path that needs quoting"

# A relative XDG_DATA_HOME counts as unset; without xdg-mime the entry is
# still written.
export XDG_DATA_HOME=relative QUORVALE_XDG_MIME=$scratch/bin/no-such-program
out=$(quorvale_install_url_handler /opt/quorvale/bin/quorvale)
[ -f "$HOME/.local/share/applications/quorvale.desktop" ] || fail "a relative XDG_DATA_HOME was used"
[ ! -e relative ] || fail "a relative folder was made"
grep -q "xdg-mime is missing" <<<"$out" || fail "no word about the missing xdg-mime: $out"

# A relative path is refused.
if quorvale_install_url_handler build/quorvale 2>/dev/null; then fail "a relative path was taken"; fi

[ "$failures" -eq 0 ] && echo "the entry is written, registered and kept as it should be"
exit "$failures"
