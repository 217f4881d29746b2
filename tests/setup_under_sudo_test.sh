#!/usr/bin/env bash
# scripts/setup run through sudo registers Quorvale for the user who ran
# sudo, not for root: who that user is, and the registration run as that
# user in a home of the test's own (as root, with the system's "nobody"
# standing in for the user, whose files and xdg-mime call are then theirs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/desktop_entry.sh"
source "$here/support/script_test.sh"

me=$(id -un)
check_user() {
  local sudo_user=$1 expected=$2 got
  if [ "$sudo_user" = "<unset>" ]; then
    got=$(unset SUDO_USER; quorvale_setup_user)
  else
    got=$(SUDO_USER=$sudo_user quorvale_setup_user)
  fi
  [ "$got" = "$expected" ] || fail "SUDO_USER=$sudo_user: registered for $got, not $expected"
}
check_user "<unset>" "$me"
check_user "" "$me"
check_user root "$me"
check_user quorvale-no-such-user "$me"
if [ "$(id -u)" -eq 0 ]; then
  check_user nobody nobody
else
  check_user nobody "$me"  # only root acts for another user
fi

if [ "$(id -u)" -ne 0 ] || ! id -u nobody >/dev/null 2>&1 || ! command -v runuser >/dev/null 2>&1; then
  echo "SKIP: registering for another user needs root, runuser and the user nobody"
  [ "$failures" -eq 0 ] && echo "the user to register for is the one who ran sudo"
  exit "$failures"
fi

# The other user reaches the test's files, and owns the home it is given.
chmod 755 "$scratch"
home=$scratch/home
mkdir -p "$home"
chown nobody "$home"
stand_in xdg-mime <<'FAKE'
#!/bin/sh
echo "$(id -un) $HOME $*" >>"$HOME/xdg-mime-calls"
FAKE
export QUORVALE_XDG_MIME=$scratch/bin/xdg-mime
build=$scratch/opt/quorvale/bin
mkdir -p "$build/share/icons/hicolor/scalable/apps"
printf '<svg/>\n' >"$build/share/icons/hicolor/scalable/apps/quorvale.svg"
chmod -R a+rX "$scratch/opt" "$scratch/bin"
# Root's own data folder is not the one written.
export XDG_DATA_HOME=$scratch/root-data

out=$(SUDO_USER=nobody quorvale_install_desktop_entry_as nobody "$home" "$build/quorvale") ||
  fail "registering for nobody: $out"
entry=$home/.local/share/applications/quorvale.desktop
[ -f "$entry" ] || fail "no entry in the user's data folder"
grep -qx "Exec=$build/quorvale %u" "$entry" || fail "the entry names $(grep '^Exec=' "$entry")"
[ -f "$home/.local/share/icons/hicolor/scalable/apps/quorvale.svg" ] || fail "no icon in the user's data folder"
owners=$(find "$home/.local" -printf '%u\n' | sort -u)
[ "$owners" = nobody ] || fail "files owned by $owners"
[ "$(cat "$home/xdg-mime-calls" 2>/dev/null)" = "nobody $home default quorvale.desktop x-scheme-handler/quorvale" ] ||
  fail "xdg-mime calls: $(cat "$home/xdg-mime-calls" 2>/dev/null)"
[ ! -e "$XDG_DATA_HOME" ] || fail "root's data folder was written"

# For the user running it, it is the plain registration.
out=$(quorvale_install_desktop_entry_as "$me" "$scratch/unused" "$build/quorvale")
[ -f "$XDG_DATA_HOME/applications/quorvale.desktop" ] || fail "the plain registration for $me: $out"
if quorvale_install_desktop_entry_as nobody "$scratch/no-such-home" "$build/quorvale" 2>/dev/null; then
  fail "a user without a home folder was registered"
fi

[ "$failures" -eq 0 ] && echo "under sudo the program is registered for the user who ran it"
exit "$failures"
