#!/usr/bin/env bash
# Usage: own_desktop.sh openbox|xfwm4|xfwm4-composited|mutter
#
# A test desktop for one test alone, started as scripts/test starts the
# shared ones (scripts/lib/x11.sh), for a test that changes what every later
# test on a desktop would meet: X resources, monitors, the keyboard map.
# Prints its display on standard output once it is up, and stops what it
# started, by process id, once standard input ends: the test closes its end
# when it is done, and the kernel closes it when the test dies, however it
# dies, so that the change goes with the desktop.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/x11.sh"
# The tests point XDG_DATA_DIRS at a folder of their own, so that only their
# desktop entries count; the window managers find their themes in the
# system's folders.
unset XDG_DATA_DIRS
trap stop_x11 EXIT
trap 'exit 1' TERM INT HUP

# What the desktop starts writes to standard error: standard output is the
# test's pipe, which carries the display alone.
case ${1:-} in
  openbox) start_x11 OWN_DISPLAY >&2 ;;
  xfwm4) start_x11_xfwm4 OWN_DISPLAY off >&2 ;;
  xfwm4-composited) start_x11_xfwm4 OWN_DISPLAY on >&2 ;;
  mutter) start_x11_mutter OWN_DISPLAY >&2 ;;
  *) echo "usage: own_desktop.sh openbox|xfwm4|xfwm4-composited|mutter" >&2; exit 2 ;;
esac || exit 1
# A test that gave up waiting has closed its end: the write then fails,
# rather than ending the script before it has stopped the desktop.
trap '' PIPE
echo "$OWN_DISPLAY"
exec 1>&-
while read -r _; do :; done
