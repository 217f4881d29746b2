#!/usr/bin/env bash
# scripts/setup and scripts/test install through quorvale_apt_get, which
# waits while another package manager holds apt's or dpkg's locks. Here a
# stand-in for apt-get answers with apt's own lock messages for its first
# tries: each kind must be waited out and said once, any other failure and a
# lock held past the wait must end the step with apt-get's status and words.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib/packages.sh"
source "$here/support/script_test.sh"

# Fails with $FAKE_ERROR (exit 100) for the first $FAKE_FAILURES calls, then
# succeeds; records each call's arguments.
stand_in apt-get <<'FAKE'
#!/bin/sh
echo "$*" >>"$FAKE_CALLS"
if [ "$(wc -l <"$FAKE_CALLS")" -le "$FAKE_FAILURES" ]; then
  printf '%b\n' "$FAKE_ERROR" >&2
  exit 100
fi
echo "done"
FAKE
export PATH=$scratch/bin:$PATH FAKE_CALLS=$scratch/calls
# Root, so that the stand-in is called without sudo; the waits between tries
# take no time here.
id() { echo 0; }
sleep() { :; }

# name | apt-get's error | failing tries | wait (s) | status | tries | said it waits
cases=(
  "dpkg lock, one try|E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 42 (apt-get)\nE: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?|3|900|0|4|yes"
  "dpkg lock after apt's own wait|E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?|2|900|0|3|yes"
  "package lists|E: Could not get lock /var/lib/apt/lists/lock. It is held by process 42 (apt-get)\nE: Unable to lock directory /var/lib/apt/lists/|1|900|0|2|yes"
  "another failure|E: Unable to locate package nosuchpackage|1|900|100|1|no"
  "held past the wait|E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?|5|0|100|1|no"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name error failing wait status tries said <<<"$entry"
  rm -f "$FAKE_CALLS"
  export FAKE_ERROR=$error FAKE_FAILURES=$failing
  quorvale_lock_wait_seconds=$wait
  got=0
  quorvale_apt_get install -y nosuchpackage >"$scratch/out" 2>"$scratch/err" || got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status"
  [ "$(wc -l <"$FAKE_CALLS")" -eq "$tries" ] || fail "$name: $(wc -l <"$FAKE_CALLS") tries, not $tries"
  grep -q -- '-o DPkg::Lock::Timeout=[0-9]* install -y nosuchpackage' "$FAKE_CALLS" ||
    fail "$name: apt-get was called as: $(head -n 1 "$FAKE_CALLS")"
  waiting=$(grep -c 'Waiting for another package manager' "$scratch/out")
  if [ "$said" = yes ]; then
    [ "$waiting" -eq 1 ] || fail "$name: said it waits $waiting times, not once"
    grep -q "$(printf '%b' "$error" | head -n 1 | sed 's/^E: //')" "$scratch/out" || fail "$name: $(cat "$scratch/out")"
  else
    [ "$waiting" -eq 0 ] || fail "$name: said it waits"
  fi
  # What apt-get said last reaches the user, the failure's words with it.
  if [ "$status" -ne 0 ]; then
    [ "$(cat "$scratch/err")" = "$(printf '%b' "$error")" ] || fail "$name: standard error: $(cat "$scratch/err")"
  fi
done

[ "$failures" -eq 0 ] && echo "each lock is waited out and said once; other failures end the step"
exit $((failures > 0))
