# The desktop entry that makes Quorvale the handler of quorvale:// addresses
# for the user who runs it. Sourced by scripts/setup.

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

# The entry's text for the program at the absolute path $1.
quorvale_url_handler_entry() {
  cat <<ENTRY
[Desktop Entry]
Type=Application
Name=Quorvale
Comment=Opens quorvale:// addresses in the running Quorvale
Exec=$(quorvale_exec_argument "$1") %u
MimeType=x-scheme-handler/quorvale;
NoDisplay=true
Terminal=false
ENTRY
}

# Writes quorvale.desktop into $XDG_DATA_HOME/applications (an unset, empty
# or relative XDG_DATA_HOME is ~/.local/share) for the program at $1, and
# makes it the default for the scheme through xdg-mime when there is one
# ($QUORVALE_XDG_MIME names another). Running it again changes nothing: the
# file is replaced, in one rename, only when its text differs.
quorvale_install_url_handler() {
  local binary=$1
  if [[ "$binary" != /* || "$binary" == *$'\n'* ]]; then
    echo "quorvale_install_url_handler: needs the program's absolute path on one line" >&2
    return 1
  fi
  local data_home=${XDG_DATA_HOME:-}
  [[ "$data_home" == /* ]] || data_home=$HOME/.local/share
  local folder=$data_home/applications
  local entry=$folder/quorvale.desktop
  mkdir -p "$folder"
  local wanted
  wanted=$(quorvale_url_handler_entry "$binary")
  if [ ! -f "$entry" ] || [ "$(cat "$entry")" != "$wanted" ]; then
    local temporary
    temporary=$(mktemp "$folder/.quorvale.desktop.XXXXXX")
    printf '%s\n' "$wanted" >"$temporary"
    chmod 644 "$temporary"
    mv -f "$temporary" "$entry"
  fi
  echo "Installed $entry"

  local xdg_mime=${QUORVALE_XDG_MIME:-xdg-mime}
  if command -v "$xdg_mime" >/dev/null 2>&1; then
    "$xdg_mime" default quorvale.desktop x-scheme-handler/quorvale
    echo "Registered quorvale.desktop for quorvale:// addresses"
  else
    echo "xdg-mime is missing: quorvale:// addresses are not registered (install xdg-utils and run this again)"
  fi
}
