// Mutter's keybinding settings read through gsettings, and its accelerator texts as keysyms and modifiers.
#include "platform/x11/window_manager_keys.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cctype>
#include <utility>

#include "platform/hot_keys.h"
#include "platform/keysyms.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

namespace {

// Works out which key combinations a window manager claims, as pairs of keysym and modifier bits.
// The window manager's name decides whether anything is asked and which settings schemas are
// listed. Each listing then goes line by line through the quote scanner, and each quoted text
// through the accelerator parser, which looks up modifiers and key separately. A text that doesn't
// parse is left out without affecting its neighbours. Nothing is kept between calls, and the inner
// steps pass views into the listing, so its text has to outlive them.
struct NamedKeysym {
    std::string_view name;
    xcb_keysym_t keysym;
};

// The keysym names of the keys stored key codes map to (letters, digits and
// function keys aside), as accelerator texts write them.
constexpr NamedKeysym kKeysymNames[] = {
    {"Return", ks::returnKey},       {"Tab", ks::tab},
    {"space", ks::space},            {"BackSpace", ks::backSpace},
    {"Escape", ks::escape},          {"Delete", ks::deleteKey},
    {"Insert", ks::insert},          {"Help", ks::help},
    {"Home", ks::home},              {"End", ks::end},
    {"Page_Up", ks::pageUp},         {"Prior", ks::pageUp},
    {"Page_Down", ks::pageDown},     {"Next", ks::pageDown},
    {"Left", ks::left},              {"Right", ks::right},
    {"Up", ks::up},                  {"Down", ks::down},
    {"KP_Multiply", ks::kpMultiply}, {"KP_Add", ks::kpAdd},
    {"KP_Subtract", ks::kpSubtract}, {"KP_Decimal", ks::kpDecimal},
    {"KP_Divide", ks::kpDivide},     {"KP_Enter", ks::kpEnter},
    {"KP_Equal", ks::kpEqual},       {"equal", ks::equal},
    {"minus", ks::minus},            {"bracketright", ks::bracketRight},
    {"bracketleft", ks::bracketLeft}, {"apostrophe", ks::apostrophe},
    {"semicolon", ks::semicolon},    {"backslash", ks::backslash},
    {"comma", ks::comma},            {"slash", ks::slash},
    {"period", ks::period},          {"grave", ks::grave},
    // Mutter's name for the key above Tab, which is ` where stored key
    // codes place keys.
    {"Above_Tab", ks::grave},        {"XF86Tools", ks::xf86Tools},
    {"XF86Launch5", ks::xf86Launch5}, {"XF86Launch6", ks::xf86Launch5 + 1},
    {"XF86Launch7", ks::xf86Launch5 + 2}, {"XF86Launch8", ks::xf86Launch5 + 3},
    {"XF86Launch9", ks::xf86Launch5 + 4},
};

// Compares byte by byte. The size test comes first because the loop indexes both texts by the
// length of `a`; the casts are needed because tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The modifier bit of one "<...>" of an accelerator; 0 for one no shortcut
// of ours is made of.
std::uint64_t modifierNamed(std::string_view name) {
    // Several spellings share a bit, so "<Primary>", "<Ctrl>" and "<control>" all give
    // modifier::control. A new spelling needs only a row here and the array's size raised.
    for (const auto& [text, bit] : std::array<std::pair<std::string_view, std::uint64_t>, 8>{{
             {"Shift", modifier::shift},
             {"Control", modifier::control},
             {"Ctrl", modifier::control},
             {"Ctl", modifier::control},
             {"Primary", modifier::control},
             {"Alt", modifier::option},
             {"Mod1", modifier::option},
             {"Super", modifier::command},
         }}) {
        if (equalsIgnoringCase(name, text)) return bit;
    }
    return 0;
}

std::optional<xcb_keysym_t> keysymNamed(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name.front());
        // Latin letters and digits have their character code as keysym. Letters are lowered so
        // that "Q" and "q" both give 0x71; Shift is expressed by the modifiers alone.
        if (std::isalpha(c)) return static_cast<xcb_keysym_t>(std::tolower(c));
        if (std::isdigit(c)) return static_cast<xcb_keysym_t>(c);
        // Punctuation is looked up by its name in the table, such as "comma", never by the
        // character itself.
        return std::nullopt;
    }
    // F1 … F20 follow each other, as do KP_0 … KP_9.
    if (name.size() >= 2 && name.size() <= 3 && name.front() == 'F') {
        int number = 0;
        for (const char c : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            number = number * 10 + (c - '0');
        }
        // "F12" gives number 12 and so ks::f1 + 11. "F0" and "F21" fall outside the run and are
        // refused rather than mapped to a neighbouring keysym.
        if (number >= 1 && number <= 20) return ks::f1 + static_cast<xcb_keysym_t>(number - 1);
        return std::nullopt;
    }
    // The exact length leaves names such as "KP_Add" to the table; "KP_7" gives ks::kp0 + 7.
    if (name.size() == 4 && name.starts_with("KP_") && std::isdigit(static_cast<unsigned char>(name[3]))) {
        return ks::kp0 + static_cast<xcb_keysym_t>(name[3] - '0');
    }
    // Key names must match in case, unlike modifier names: "Return" is found, "return" is not.
    for (const NamedKeysym& entry : kKeysymNames) {
        if (entry.name == name) return entry.keysym;
    }
    return std::nullopt;
}

// The texts between quotes of a GVariant value: "['<Alt>F4', '<Super>q']",
// "@as []" or a lone "'<Super>l'".
std::vector<std::string_view> quotedTexts(std::string_view value) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while ((at = value.find_first_of("'\"", at)) != std::string_view::npos) {
        const char quote = value[at];
        // The closing quote must be of the kind that opened the text, so the other kind may appear
        // inside. In "['<Alt>F4', '<Super>q']" the first pair is at 1 and 9, giving "<Alt>F4", and
        // the search goes on from 10.
        const std::size_t end = value.find(quote, at + 1);
        // An unclosed quote ends the scan; the texts found before it are still returned.
        if (end == std::string_view::npos) break;
        out.push_back(value.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

// Mutter names itself so on its own and when it runs GNOME Shell.
constexpr std::string_view kMutterNames[] = {"Mutter", "GNOME Shell"};

}  // namespace

std::optional<WindowManagerKey> parseAccelerator(std::string_view accelerator) {
    WindowManagerKey key;
    while (accelerator.starts_with('<')) {
        const std::size_t close = accelerator.find('>');
        if (close == std::string_view::npos) return std::nullopt;
        const std::uint64_t bit = modifierNamed(accelerator.substr(1, close - 1));
        // One unknown modifier rejects the whole accelerator, since leaving it out would report a
        // different combination from the one that is bound.
        if (bit == 0) return std::nullopt;
        key.modifiers |= bit;
        accelerator.remove_prefix(close + 1);
    }
    // What follows the last ">" must be a key name. "<Super>" alone leaves an empty text, which
    // matches nothing, so a bare modifier gives no key.
    const auto keysym = keysymNamed(accelerator);
    if (!keysym) return std::nullopt;
    key.keysym = *keysym;
    return key;
}

std::vector<WindowManagerKey> parseKeybindingListing(std::string_view listing) {
    std::vector<WindowManagerKey> keys;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        // The last line may lack a newline. Without the npos test, end + 1 would wrap to 0 and the
        // same line would be read forever.
        listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 1);
        // "<schema> <key> <value>"
        const std::size_t schemaEnd = line.find(' ');
        if (schemaEnd == std::string_view::npos) continue;
        const std::size_t keyEnd = line.find(' ', schemaEnd + 1);
        if (keyEnd == std::string_view::npos) continue;
        // Only the part after the second space is scanned, and it may contain spaces of its own.
        // One setting can yield several keys, or none for an empty list.
        for (const std::string_view text : quotedTexts(line.substr(keyEnd + 1))) {
            if (const auto key = parseAccelerator(text)) keys.push_back(*key);
        }
    }
    return keys;
}

// Empty when there is no check window or its title can't be read; callers then treat the window
// manager as one with no keys to list.
std::optional<std::string> windowManagerName(const X11Connection& connection) {
    const auto check = windowManagerCheckWindow(connection);
    if (!check) return std::nullopt;
    const X11WindowState state = readWindowState(connection, *check, X11WindowState::title);
    if (state.error != AXError::success) return std::nullopt;
    return state.titleText();
}

// The name must match exactly, including case; an absent name gives false.
bool keepsKeysOutsideCoreGrabs(const std::optional<std::string>& name) {
    return name && std::find(std::begin(kMutterNames), std::end(kMutterNames), *name) != std::end(kMutterNames);
}

std::vector<WindowManagerKey> windowManagerKeys(const std::optional<std::string>& name, const ProgramOutput& run) {
    // This also guarantees that `name` holds a value where it is dereferenced below.
    if (!keepsKeysOutsideCoreGrabs(name)) return {};
    std::vector<std::string> schemas{"org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings"};
    if (*name == "GNOME Shell") {
        schemas.insert(schemas.end(),
                       {"org.gnome.shell.keybindings", "org.gnome.settings-daemon.plugins.media-keys"});
    }
    std::vector<WindowManagerKey> keys;
    for (const std::string& schema : schemas) {
        const auto listing = run({"gsettings", "list-recursively", schema});
        // A schema whose listing can't be had is skipped, so the result may cover only some of
        // them.
        if (!listing) continue;
        const auto found = parseKeybindingListing(*listing);
        // Keys stay in schema order, and a combination bound twice appears twice.
        keys.insert(keys.end(), found.begin(), found.end());
    }
    return keys;
}

std::vector<WindowManagerKey> windowManagerKeys(const X11Connection& connection, const ProgramOutput& run) {
    return windowManagerKeys(windowManagerName(connection), run);
}

}  // namespace quorvale
