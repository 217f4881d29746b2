// Key combinations the running window manager keeps for itself where a key grab of ours cannot see them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

class X11Connection;

// A combination a window manager holds: the keysym of its key and the
// modifiers in the stored shortcuts' bits (modifier::shift, control, option
// for Alt, command for Super).
struct WindowManagerKey {
    xcb_keysym_t keysym = 0;
    std::uint64_t modifiers = 0;

    friend bool operator==(const WindowManagerKey&, const WindowManagerKey&) = default;
};

// Mutter's text of a combination, as its settings keep it
// ("<Control><Alt>Left", "<Super>Page_Up", "<Primary>q"). Nothing for an
// empty or "disabled" entry, for one with a modifier no shortcut of ours is
// made of (Meta, Hyper, a numbered Mod) and for a key that no stored key code
// maps to: none of these can be one of our combinations.
std::optional<WindowManagerKey> parseAccelerator(std::string_view accelerator);

// Every combination of a `gsettings list-recursively <schema>` listing, one
// line per setting ("org.gnome.desktop.wm.keybindings close ['<Alt>F4']"),
// in the order they stand.
std::vector<WindowManagerKey> parseKeybindingListing(std::string_view listing);

// The name the running window manager gives itself (_NET_WM_NAME of its
// _NET_SUPPORTING_WM_CHECK window); nothing while none runs.
std::optional<std::string> windowManagerName(const X11Connection& connection);

// Runs a program with an argument vector and answers its standard output,
// nothing when it fails (PosixProcessSpawner::readOutput).
using ProgramOutput = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;

// The combinations the running window manager holds without a core key grab.
//
// Mutter (GNOME's window manager, also when it runs as GNOME Shell) grabs its
// keys through XInput 2, which a core grab of another client does not
// conflict with: the server grants ours, and the press still goes to Mutter
// (Ctrl+Alt+Left switches the workspace). So its combinations are read from
// its settings with the `gsettings` tool: org.gnome.desktop.wm.keybindings
// and org.gnome.mutter.keybindings, and under GNOME Shell also the shell's
// own (org.gnome.shell.keybindings) and those it grabs for the settings
// daemon (org.gnome.settings-daemon.plugins.media-keys). A schema that is not
// installed, or a tool that is missing, gives nothing.
//
// A window manager that grabs through the core protocol (openbox, xfwm4)
// makes a grab of ours fail, which says the same; it gives nothing here.
// Nothing either while no window manager runs.
std::vector<WindowManagerKey> windowManagerKeys(const X11Connection& connection, const ProgramOutput& run);
// The same for the window manager that gave itself `name`
// (windowManagerName), which costs nothing unless it is Mutter.
std::vector<WindowManagerKey> windowManagerKeys(const std::optional<std::string>& name, const ProgramOutput& run);
// Whether the window manager that gave itself `name` is one whose keys
// only its settings tell, so that windowManagerKeys has programs to run.
bool keepsKeysOutsideCoreGrabs(const std::optional<std::string>& name);

}  // namespace quorvale
