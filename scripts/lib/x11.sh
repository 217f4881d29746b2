# A private X server and window manager for the X11 tests and benchmarks.
# Sourced by scripts/test and bench/run.
#
# start_x11 starts Xvfb sized to two 1920 x 1080 monitors side by side,
# openbox with our own configuration, and defines the two monitors once the
# window manager is up (it holds the server open: Xvfb resets, and forgets
# its monitors, whenever its last client leaves), and exports DISPLAY.
# stop_x11 stops what it started, by process id.
x11_pids=()
stop_x11() {
  local i
  for ((i = ${#x11_pids[@]} - 1; i >= 0; i--)); do
    kill "${x11_pids[i]}" 2>/dev/null || true
    wait "${x11_pids[i]}" 2>/dev/null || true
  done
}

# Waits up to 10 s for a command to succeed.
x11_wait_for() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

start_x11() {
  local n xvfb_pid openbox_pid output
  for ((n = 90; n < 190; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 3840x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    # Another run may have taken the number in the meantime: then this
    # server exits, and the next number is tried.
    if x11_wait_for xdpyinfo -display ":$n"; then
      x11_pids+=("$xvfb_pid")
      break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  [ ${#x11_pids[@]} -gt 0 ] || { echo "scripts/test: no Xvfb display could be started" >&2; return 1; }
  export DISPLAY=":$n"

  openbox --config-file "$root/tests/x11/openbox-rc.xml" >/dev/null 2>&1 &
  openbox_pid=$!
  x11_pids+=("$openbox_pid")
  x11_wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "scripts/test: openbox did not come up on $DISPLAY" >&2; return 1; }

  # The left monitor takes over Xvfb's one output; with "none" the output
  # would keep a third, automatic monitor spanning both.
  output=$(xrandr | awk '/ connected/ { print $1; exit }')
  xrandr --setmonitor left 1920/508x1080/286+0+0 "${output:-none}" >/dev/null
  xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null
  if [ "$(xrandr --listmonitors | head -n 1)" != "Monitors: 2" ]; then
    echo "scripts/test: the two test monitors could not be defined on $DISPLAY:" >&2
    xrandr --listmonitors >&2
    return 1
  fi
}
