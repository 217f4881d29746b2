# Debian packages Quorvale needs, and an idempotent installer for them.
# Sourced by scripts/setup and scripts/test.

QUORVALE_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config binutils
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libicu-dev qt6-base-dev qt6-multimedia-dev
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
# fonts only, whatever else is installed (see TestHome::pinFonts).
QUORVALE_TEST_PACKAGES=(
  xvfb openbox x11-xserver-utils x11-utils xterm xdotool trayer tint2
  xfwm4 xfconf dbus-daemon xserver-xorg-core xserver-xorg-video-dummy
  locales gdb xdg-utils libglib2.0-bin gsettings-desktop-schemas fonts-dejavu-core mutter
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
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
