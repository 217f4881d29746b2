# The desktop entry that puts Quorvale in the desktop's application menu,
# with its icon, and makes it the handler of quorvale:// addresses; and the
# icon in the hicolor theme. Sourced by scripts/setup for the user who runs
# it (under sudo, the user who ran sudo), and by `cmake --install` for the
# entry of the installed program.

# The Exec value's program part: as it is when it needs no quoting, else in
# double quotes with the characters the entry format reserves escaped, and
# every backslash doubled once more for the string value it sits in.
quorvale_exec_argument() {
  local path=$1
  if [[ "$path" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
    printf '%s' "$path"
    return
  fi
  local escaped=${path//\\/\\\\\\\\}
  escaped=${escaped//\"/\\\\\"}
  escaped=${escaped//\`/\\\\\`}
  escaped=${escaped//\$/\\\\\$}
  escaped=${escaped//%/%%}
  printf '"%s"' "$escaped"
}

# The entry's text for the program at the absolute path $1. Started from
# the menu while a copy runs, the program has that copy show its settings;
# handed an address, it has the running copy open it.
quorvale_desktop_entry() {
  cat <<ENTRY
[Desktop Entry]
Type=Application
Name=Quorvale
GenericName=Window Snapping
Comment=Snap windows to halves, thirds and quarters, and restore saved workspaces
Icon=quorvale
Exec=$(quorvale_exec_argument "$1") %u
Terminal=false
StartupNotify=false
Categories=Utility;
Keywords=window;snap;tile;layout;workspace;
MimeType=x-scheme-handler/quorvale;
ENTRY
}

# Puts the text $1 (a final line break added) at the path $2 with mode 644,
# in one rename, and only when the file's text differs: running it again
# changes nothing.
quorvale_replace_file_text() {
  local text=$1 file=$2
  if [ -f "$file" ] && [ "$(cat "$file")" == "$text" ]; then
    return
  fi
  local temporary
  temporary=$(mktemp "$(dirname "$file")/.$(basename "$file").XXXXXX")
  printf '%s\n' "$text" >"$temporary"
  chmod 644 "$temporary"
  mv -f "$temporary" "$file"
}

# Writes the entry for the program at $1 to the file $2, making its folder.
quorvale_write_desktop_entry() {
  local program=$1 entry=$2
  if [[ "$program" != /* || "$program" == *$'\n'* ]]; then
    echo "quorvale_write_desktop_entry: needs the program's absolute path on one line" >&2
    return 1
  fi
  mkdir -p "$(dirname "$entry")"
  quorvale_replace_file_text "$(quorvale_desktop_entry "$program")" "$entry"
}

# Copies the icon theme folder $1 (the build's share/icons/hicolor) into the
# folder $2, each file replaced in one rename and only when it differs. A
# cache of the theme there, which would hide the new files, is made anew
# when gtk-update-icon-cache is at hand, else dropped.
quorvale_install_icons() {
  local from=$1 to=$2 file relative
  if [ ! -f "$from/scalable/apps/quorvale.svg" ]; then
    echo "quorvale_install_icons: no icons in $from (build the program first)" >&2
    return 1
  fi
  while IFS= read -r -d '' file; do
    relative=${file#"$from"/}
    mkdir -p "$(dirname "$to/$relative")"
    if ! cmp -s "$file" "$to/$relative"; then
      local temporary
      temporary=$(mktemp "$(dirname "$to/$relative")/.quorvale.XXXXXX")
      cp "$file" "$temporary"
      chmod 644 "$temporary"
      mv -f "$temporary" "$to/$relative"
    fi
  done < <(find "$from" -type f -print0)
  if [ -f "$to/icon-theme.cache" ]; then
    if command -v gtk-update-icon-cache >/dev/null 2>&1; then
      gtk-update-icon-cache -q -t -f "$to" || true
    else
      rm -f "$to/icon-theme.cache"
    fi
  fi
}

# For the user who runs it: writes quorvale.desktop into
# $XDG_DATA_HOME/applications and the icon into $XDG_DATA_HOME/icons/hicolor
# (an unset, empty or relative XDG_DATA_HOME is ~/.local/share) for the
# program at $1, whose build holds the icons beside it in
# share/icons/hicolor, and makes the entry the default for the scheme
# through xdg-mime when there is one ($QUORVALE_XDG_MIME names another).
# Running it again changes nothing.
quorvale_install_desktop_entry() {
  local program=$1
  if [[ "$program" != /* || "$program" == *$'\n'* ]]; then
    echo "quorvale_install_desktop_entry: needs the program's absolute path on one line" >&2
    return 1
  fi
  local data_home=${XDG_DATA_HOME:-}
  [[ "$data_home" == /* ]] || data_home=$HOME/.local/share
  local entry=$data_home/applications/quorvale.desktop
  quorvale_install_icons "$(dirname "$program")/share/icons/hicolor" "$data_home/icons/hicolor" || return 1
  echo "Installed the icon in $data_home/icons/hicolor"
  quorvale_write_desktop_entry "$program" "$entry" || return 1
  echo "Installed $entry"

  local xdg_mime=${QUORVALE_XDG_MIME:-xdg-mime}
  if command -v "$xdg_mime" >/dev/null 2>&1; then
    "$xdg_mime" default quorvale.desktop x-scheme-handler/quorvale
    echo "Registered quorvale.desktop for quorvale:// addresses"
  else
    echo "xdg-mime is missing: quorvale:// addresses are not registered (install xdg-utils and run this again)"
  fi
}

# The user scripts/setup registers the program for: under sudo (run as root
# with SUDO_USER naming a user other than root), the user who ran sudo, whose
# menu it is meant for; else the user who runs it.
quorvale_setup_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] &&
    id -u -- "$SUDO_USER" >/dev/null 2>&1; then
    printf '%s\n' "$SUDO_USER"
  else
    id -un
  fi
}

# The home folder of the user $1, as the user database has it.
quorvale_home_of() {
  getent passwd -- "$1" | cut -d: -f6
}

# quorvale_install_desktop_entry for the program at $3, run as the user $1
# with the home folder $2 (as root, for another user: runuser, with none of
# root's environment but PATH, so that the files are that user's and land in
# their ~/.local/share and ~/.config). For the user running it, it is
# quorvale_install_desktop_entry as it is.
quorvale_install_desktop_entry_as() {
  local user=$1 home=$2 program=$3
  if [ "$user" = "$(id -un)" ]; then
    quorvale_install_desktop_entry "$program"
    return
  fi
  if [[ "$home" != /* || ! -d "$home" ]]; then
    echo "quorvale_install_desktop_entry_as: $user has no home folder to register Quorvale in" >&2
    return 1
  fi
  local script
  script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH="$PATH" \
    ${QUORVALE_XDG_MIME:+QUORVALE_XDG_MIME="$QUORVALE_XDG_MIME"} \
    bash -c 'source "$1" && quorvale_install_desktop_entry "$2"' _ "$script" "$program"
}
