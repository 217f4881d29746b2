# Private X servers and window managers for the X11 tests and benchmarks.
# Sourced by scripts/test, bench/run, scripts/record-demonstrations and
# tests/x11/own_desktop.sh (a desktop of one test's own).
#
# start_x11 [VARIABLE] starts Xvfb sized to two 1920 x 1080 monitors side by
# side, openbox with our own configuration, and defines the two monitors once
# the window manager is up (it holds the server open: Xvfb resets, and
# forgets its monitors, whenever its last client leaves), and exports its
# display in VARIABLE, or in DISPLAY without one.
#
# start_x11_xfwm4 VARIABLE [on|off] starts a second desktop of the same two
# monitors with xfwm4, compositing or not, and exports its display in
# VARIABLE. xfwm4 takes its monitors from GTK, which sees only monitors that
# have an output of their own; Xvfb has one output, so this desktop runs on
# Xorg's dummy driver, whose outputs give each monitor one.
#
# start_x11_mutter VARIABLE starts a third desktop of the same two monitors
# with Mutter, compositing as it always does on X11, and exports its display
# in VARIABLE. Mutter too takes its monitors from the outputs (Xorg's dummy
# driver again), and sets their modes itself as it starts: they are given
# once it is up.
#
# stop_x11 stops what they started, by process id, and removes their files.
x11_pids=()
x11_dirs=()
stop_x11() {
  local i
  for ((i = ${#x11_pids[@]} - 1; i >= 0; i--)); do
    kill "${x11_pids[i]}" 2>/dev/null || true
    wait "${x11_pids[i]}" 2>/dev/null || true
  done
  x11_pids=()
  for i in "${x11_dirs[@]}"; do rm -rf "$i"; done
  x11_dirs=()
}

# Waits up to a minute for a command to succeed: a machine busy with other
# work can take many seconds to start a server, a window manager or a bus,
# and the wait ends the moment the command succeeds.
x11_wait_for() {
  local deadline=$((SECONDS + 60))
  while true; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Starts `LAUNCHER ARGS...` in the background and waits until its server
# answers; sets x11_display. The launcher execs the server with ARGS in
# place of a display number, so that the server's process id is the
# launcher's and the server picks a free number itself (-displayfd): a number
# chosen here could be taken by another program's server before this one
# listens on it, and the tests would then run on that server.
x11_start_server() {
  local launcher=$1 pid file n i
  file=$(mktemp "${TMPDIR:-/tmp}/quorvale-display.XXXXXX")
  "$launcher" -displayfd 3 3>"$file" &
  pid=$!
  # The server writes its number once it listens; a busy machine can take
  # a while to start one, so the wait is generous and ends early if the
  # server dies.
  for ((i = 0; i < 600; i++)); do
    n=$(head -n 1 "$file" 2>/dev/null)
    if [[ $n =~ ^[0-9]+$ ]] && [[ $(wc -l <"$file") -ge 1 ]]; then
      rm -f "$file"
      x11_pids+=("$pid")
      x11_display=":$n"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$file"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "${0##*/}: no X server could be started with $launcher" >&2
  return 1
}

x11_xvfb() {
  exec Xvfb "$@" -screen 0 3840x1080x24 -nolisten tcp >/dev/null 2>&1
}

# Xorg reads only our configuration (and no configuration folder), and logs
# to the folder of the desktop being started.
x11_xorg_dummy() {
  exec Xorg "$@" -config "$root/tests/x11/xorg-dummy.conf" -configdir "$x11_dir/xorg.conf.d" \
       -logfile "$x11_dir/xorg.log" -nolisten tcp -noreset -novtswitch >/dev/null 2>&1
}

x11_require_monitors() {
  if [ "$(DISPLAY=$1 xrandr --listmonitors | head -n 1)" != "Monitors: 2" ]; then
    echo "${0##*/}: the two test monitors could not be defined on $1:" >&2
    DISPLAY=$1 xrandr --listmonitors >&2
    return 1
  fi
}

# Waits up to a minute for the window manager (process PID, where given) to
# take DISPLAY; says why not, with its LOG, and returns 2 when it ended first.
x11_require_window_manager() {
  local display=$1 name=$2 log=${3:-} pid=${4:-} deadline=$((SECONDS + 60)) status=1
  until DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "${0##*/}: $name ended before it came up on $display" >&2
      status=2
      break
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "${0##*/}: $name did not come up on $display" >&2
      break
    fi
    sleep 0.1
  done
  [ "$status" -eq 1 ] && DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    return 0
  [ -n "$log" ] && [ -f "$log" ] && cat "$log" >&2
  return "$status"
}

start_x11() {
  local variable=${1:-} display openbox_pid output attempt status
  local x11_dir
  x11_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-openbox.XXXXXX")
  x11_dirs+=("$x11_dir")
  x11_start_server x11_xvfb || return 1
  display=$x11_display

  # Once more if it ends as it starts, after showing what it printed: once
  # in many starts on a busy machine it did not come up, and said nothing.
  for attempt in 1 2; do
    DISPLAY=$display openbox --config-file "$root/tests/x11/openbox-rc.xml" >"$x11_dir/openbox.log" 2>&1 &
    openbox_pid=$!
    x11_pids+=("$openbox_pid")
    x11_require_window_manager "$display" openbox "$x11_dir/openbox.log" "$openbox_pid"
    status=$?
    [ "$status" -eq 2 ] && [ "$attempt" -eq 1 ] && continue
    [ "$status" -eq 0 ] || return 1
    break
  done

  # The left monitor takes over Xvfb's one output; with "none" the output
  # would keep a third, automatic monitor spanning both.
  output=$(DISPLAY=$display xrandr | awk '/ connected/ { print $1; exit }')
  DISPLAY=$display xrandr --setmonitor left 1920/508x1080/286+0+0 "${output:-none}" >/dev/null
  DISPLAY=$display xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null
  x11_require_monitors "$display" || return 1
  if [ -n "$variable" ]; then
    export "$variable=$display"
  else
    export DISPLAY=$display
  fi
}

start_x11_xfwm4() {
  local variable=$1 compositor=${2:-off} display pid
  local x11_dir
  x11_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-xfwm4.XXXXXX")
  x11_dirs+=("$x11_dir")
  mkdir -p "$x11_dir/xorg.conf.d" "$x11_dir/config/xfce4/xfconf/xfce-perchannel-xml" "$x11_dir/cache" \
           "$x11_dir/data" "$x11_dir/runtime"
  chmod 700 "$x11_dir/runtime"
  cp "$root"/tests/x11/xfwm4/*.xml "$x11_dir/config/xfce4/xfconf/xfce-perchannel-xml/"

  x11_start_server x11_xorg_dummy || { cat "$x11_dir/xorg.log" >&2 2>/dev/null; return 1; }
  display=$x11_display

  # Both monitors before the window manager starts, so that it finds them
  # at once; the server does not forget them when its clients leave.
  DISPLAY=$display xrandr --newmode quorvale-1920x1080 173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync
  DISPLAY=$display xrandr --addmode DUMMY0 quorvale-1920x1080
  DISPLAY=$display xrandr --addmode DUMMY1 quorvale-1920x1080
  DISPLAY=$display xrandr --output DUMMY0 --mode quorvale-1920x1080 --pos 0x0 --primary \
                          --output DUMMY1 --mode quorvale-1920x1080 --pos 1920x0
  x11_require_monitors "$display" || return 1

  # xfwm4 reads its settings from xfconf, a D-Bus service: a session bus of
  # its own starts xfconfd on demand with this environment, so that it reads
  # the settings copied above and writes nowhere else.
  env -i PATH="$PATH" HOME="$x11_dir" XDG_CONFIG_HOME="$x11_dir/config" XDG_CACHE_HOME="$x11_dir/cache" \
      XDG_DATA_HOME="$x11_dir/data" XDG_RUNTIME_DIR="$x11_dir/runtime" \
      dbus-daemon --session --nofork --nopidfile --address="unix:path=$x11_dir/bus" >"$x11_dir/dbus.log" 2>&1 &
  pid=$!
  x11_pids+=("$pid")
  x11_wait_for test -S "$x11_dir/bus" || { echo "${0##*/}: no session bus for xfwm4" >&2; return 1; }

  env -i PATH="$PATH" HOME="$x11_dir" XDG_CONFIG_HOME="$x11_dir/config" XDG_CACHE_HOME="$x11_dir/cache" \
      XDG_DATA_HOME="$x11_dir/data" XDG_RUNTIME_DIR="$x11_dir/runtime" \
      DBUS_SESSION_BUS_ADDRESS="unix:path=$x11_dir/bus" DISPLAY="$display" \
      xfwm4 --compositor="$compositor" >"$x11_dir/xfwm4.log" 2>&1 &
  pid=$!
  x11_pids+=("$pid")
  x11_require_window_manager "$display" xfwm4 "$x11_dir/xfwm4.log" "$pid" || return 1
  export "$variable=$display"
}

# The dummy driver's two outputs at 1920 x 1080 side by side, the left one
# primary, in a mode given before.
x11_mutter_modes() {
  DISPLAY=$1 xrandr --output DUMMY0 --mode quorvale-1920x1080 --pos 0x0 --primary \
                    --output DUMMY1 --mode quorvale-1920x1080 --pos 1920x0
}

start_x11_mutter() {
  local variable=$1 display
  local x11_dir
  x11_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-mutter.XXXXXX")
  x11_dirs+=("$x11_dir")
  mkdir -p "$x11_dir/xorg.conf.d" "$x11_dir/config" "$x11_dir/cache" "$x11_dir/data" "$x11_dir/runtime"
  chmod 700 "$x11_dir/runtime"

  x11_start_server x11_xorg_dummy || { cat "$x11_dir/xorg.log" >&2 2>/dev/null; return 1; }
  display=$x11_display
  DISPLAY=$display xrandr --newmode quorvale-1920x1080 173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync
  DISPLAY=$display xrandr --addmode DUMMY0 quorvale-1920x1080
  DISPLAY=$display xrandr --addmode DUMMY1 quorvale-1920x1080

  # Mutter's settings are the stock schemas' defaults, held in memory; its
  # session bus and every file it writes are the desktop's own.
  local environment=(env -i PATH="$PATH" HOME="$x11_dir" XDG_CONFIG_HOME="$x11_dir/config"
                     XDG_CACHE_HOME="$x11_dir/cache" XDG_DATA_HOME="$x11_dir/data"
                     XDG_RUNTIME_DIR="$x11_dir/runtime")
  "${environment[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$x11_dir/bus" \
      >"$x11_dir/dbus.log" 2>&1 &
  x11_pids+=("$!")
  x11_wait_for test -S "$x11_dir/bus" || { echo "scripts/test: no session bus for mutter" >&2; return 1; }
  "${environment[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$x11_dir/bus" GSETTINGS_BACKEND=memory \
      DISPLAY="$display" mutter --x11 --replace >"$x11_dir/mutter.log" 2>&1 &
  x11_pids+=("$!")
  x11_require_window_manager "$display" mutter "$x11_dir/mutter.log" "$!" || return 1

  # Mutter gives the outputs modes of its own choosing as it starts, and once
  # more a moment after it is up, over a change made in between: the test
  # monitors are given again until they have stood for two seconds.
  local stood=0 deadline=$((SECONDS + 60))
  x11_mutter_modes "$display"
  while [ "$stood" -lt 20 ]; do
    if DISPLAY=$display xrandr --listmonitors | grep -q '1920/[0-9]*x1080/[0-9]*+1920+0'; then
      stood=$((stood + 1))
    else
      stood=0
      if [ "$SECONDS" -ge "$deadline" ]; then
        echo "scripts/test: mutter did not keep the two test monitors on $display" >&2
        DISPLAY=$display xrandr --listmonitors >&2
        return 1
      fi
      x11_mutter_modes "$display"
    fi
    sleep 0.1
  done
  x11_require_monitors "$display" || return 1
  export "$variable=$display"
}
