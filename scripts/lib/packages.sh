# Debian packages Quorvale needs, and an idempotent installer for them.
# Sourced by scripts/setup and scripts/test.

# qt6-base-private-dev: the view tests play a screen reader, which needs the
# platform's accessibility switched on.
QUORVALE_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libicu-dev qt6-base-dev qt6-base-private-dev qt6-multimedia-dev
  breeze-icon-theme libqt6svg6
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-randr0-dev libxcb-xinput-dev
  libxcb-xtest0-dev libxcb-screensaver0-dev libxcb-res0-dev libxcb-keysyms1-dev libxcb-xfixes0-dev
)
# What plays the onboarding demonstrations (VP9 video in MP4): Qt
# Multimedia's GStreamer backend with its MP4 demuxer and VP9 decoder from
# the good plugins (which bring the base plugins along); the view tests and
# the gallery play them too.
QUORVALE_PLAYBACK_PACKAGES=(gstreamer1.0-plugins-good gstreamer1.0-plugins-base)
# What the desktop needs to hand quorvale:// addresses to the program
# (xdg-mime registers the handler); only scripts/setup installs it.
QUORVALE_DESKTOP_PACKAGES=(xdg-utils)
# The second test desktop runs xfwm4 (with xfconf, its settings service, on a
# session bus of its own) on Xorg's dummy driver. The unit tests run under a
# decimal-comma locale (see quorvale_comma_locale). trayer is the tray the
# program's status icon docks into in the tray tests; tint2, a panel in a
# light or a dark colour, shows whether the icon stands out from it. The
# program opens addresses and files with xdg-open, and the deeplink tests see
# it do so.
# Under Mutter the program reads its keybindings with gsettings; the tests
# play Mutter with the stock schemas' defaults, and Layout Lock's strips run
# once more on a desktop of Mutter's own. The tests draw with the DejaVu
# fonts only, whatever else is installed (see TestHome::pinFonts). The menu
# entry setup and the install write is checked with desktop-file-validate.
# A folder deeplink is typed into a terminal's shell, whichever it runs: the
# tests type it into zsh, fish and tcsh as well as bash and dash.
QUORVALE_TEST_PACKAGES=(
  xvfb openbox x11-xserver-utils x11-utils xterm xdotool trayer tint2
  xfwm4 xfconf dbus-daemon xserver-xorg-core xserver-xorg-video-dummy
  locales gdb xdg-utils libglib2.0-bin gsettings-desktop-schemas fonts-dejavu-core
  desktop-file-utils zsh fish tcsh mutter
)
# The snap benchmark times a GTK application as well; the lists benchmark
# sees the program's windows painted through X Damage.
QUORVALE_BENCH_PACKAGES=(gtk-3-examples libxcb-damage0-dev)
# scripts/record-demonstrations films the program on a desktop of its own
# (with a compositing manager, as most desktops have, and a root colour set
# by hsetroot, which it shows): a terminal and a GTK application to move,
# the program's agent socket spoken to with socat, the screen recorded and
# encoded with ffmpeg, and the still frames made small with optipng.
QUORVALE_DEMONSTRATION_PACKAGES=(
  xvfb openbox xcompmgr hsetroot x11-xserver-utils x11-utils xterm fonts-dejavu-core gtk-3-examples xdotool socat
  ffmpeg optipng
)

# apt and dpkg let one package manager work at a time, each taking their
# locks for as long as it works; another one (unattended-upgrades just after
# a machine boots, an install in another terminal) may hold them for
# minutes. The steps here wait for it, and say so, instead of failing.
quorvale_lock_wait_seconds=900

# Runs apt-get (as root) with ARGS; while another package manager holds a
# lock it needs, says so once and tries again every few seconds, for up to
# quorvale_lock_wait_seconds. Each try waits a little for dpkg's locks
# itself (DPkg::Lock::Timeout); that setting does not reach the package
# lists' lock that apt-get update takes, the retries do. apt-get speaks C
# here, so that its lock messages are recognised whatever the user's
# language: "Could not get lock" when it tried once, "Unable to acquire the
# dpkg frontend lock" alone when it waited and gave up, "Unable to lock
# directory" for the package lists.
quorvale_apt_lock_message='Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock directory'
quorvale_apt_get() {
  local sudo=() errors status told=0 deadline=$((SECONDS + quorvale_lock_wait_seconds))
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  errors=$(mktemp)
  while true; do
    status=0
    "${sudo[@]}" env LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=10 "$@" 2>"$errors" || status=$?
    if [ "$status" -eq 0 ] || ! grep -Eq "$quorvale_apt_lock_message" "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$told" -eq 0 ]; then
      told=1
      echo "Waiting for another package manager to finish (up to $((quorvale_lock_wait_seconds / 60)) minutes):" \
           "$(grep -E -m 1 -o "($quorvale_apt_lock_message).*" "$errors")"
    fi
    sleep 5
  done
}

# Installs whatever of the given packages is missing; does nothing (and needs
# no network) when everything is there already.
quorvale_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  quorvale_apt_get update -qq
  quorvale_apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# Generates de_DE.UTF-8 when the system lacks it: Qt gives the program the
# user's LC_NUMERIC, and the unit tests run under this one so that a number
# written through the locale ("1,00") fails them. Does nothing when present.
quorvale_comma_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && return 0
  echo "Generating the de_DE.UTF-8 locale"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" sed -i 's/^# *de_DE.UTF-8/de_DE.UTF-8/' /etc/locale.gen
  "${sudo[@]}" locale-gen
}

quorvale_jobs() {
  nproc 2>/dev/null || echo 2
}
