// A minimal X client that shows one window with exactly the properties an
// integration test asks for, and runs until it is killed or closed.
//
//   quorvale_x11_test_client [--title T] [--class C] [--min-size WxH]
//       [--increments WxH] [--geometry WxH+X+Y] [--no-pid] [--strut-top N]
//       [--windows N] [--client-side-decorations L,R,T,B] [--redraw-delay MS]
//       [--min-size-filling WxH]
//       [--grab-key KEY+MODIFIER+...] [--icon WxH:AARRGGBB]... [--record-presses] [--record-keys]
//       [--record-keysyms] [--answer-pings] [--new-window-key] [--wm-name-type TYPE] [--show-after MS]
//       [--between-windows MS] [FILE]
//
// --no-pid leaves _NET_WM_PID out, so that the process can only be found
// through the server's own record of its clients. --strut-top makes the
// window a dock that reserves N pixels at the top of the root window across
// its own width. --windows opens N windows (titled "T 1" ... "T N"), each
// 40 pixels further right and down than the one before, mapped in order.
// --client-side-decorations asks the window manager for no decorations and
// declares shadows of the given widths inside the window, as GTK 3 does: the
// shadows go while the window is maximised or full screen and come back when
// it is restored, each time the window manager changes the window's state.
// With --min-size too, the minimum is the drawn window's, and the size hints
// count the shadows in, as GTK's do: a minimum and a base size grown by the
// shadows while they show, and the bare minimum while they are gone.
// --min-size-filling declares that smaller minimum (before any shadows)
// while the window is maximised or full screen, and --min-size's otherwise,
// as GTK does where it draws a border of its own around a window that does
// not fill its monitor: the minimum grows once the window is restored, with
// or without shadows. Such a window draws its own frame, and asks the window
// manager for none.
// Like GTK, the client declares the change when it draws its next frame,
// --redraw-delay milliseconds later (17 by default: a frame at 60 Hz), not
// at the moment the state changes.
// --grab-key holds a passive grab of the key on the root window, as a desktop
// that owns a shortcut does, before the window shows: KEY is a keysym name (a
// letter, a digit, F1 to F12, Left, Right, Up, Down, Return, Tab, space), the
// modifiers are shift, lock, control, mod1 to mod5 (alt = mod1, numlock =
// mod2, super = mod4 on the usual keymaps), and only that exact combination
// is grabbed. The client exits with status 3 when the server refuses it.
// --icon adds an image of one colour (hexadecimal ARGB) to the windows'
// _NET_WM_ICON, in the order given.
// --record-presses keeps the last mouse button press on a window in its
// _QUORVALE_TEST_BUTTON_PRESS property (CARDINAL: presses so far, button,
// x, y in the window), so that a test sees where a click landed.
// --record-keys appends the key code of every key press that reaches a
// window to its _QUORVALE_TEST_KEY_PRESSES property (CARDINAL list), so that
// a test sees which keys another program took first.
// --record-keysyms appends the keysym every key press that reaches a window
// types (the key alone, or with Shift) to its _QUORVALE_TEST_KEYSYMS
// property, looked up as Xlib looks keys up: in the keyboard map as the
// client last read it, read again at the first press after a MappingNotify.
// --answer-pings lists _NET_WM_PING in WM_PROTOCOLS and answers each ping.
// --new-window-key opens one more window (the next title, 40 pixels further
// on) on Control+N, as an editor's "New Window" does.
// --show-after maps the first window MS milliseconds after the client
// starts, and --between-windows each further one MS after the one before, as
// a large program's cold start on a busy machine shows its windows late.
// --wm-name-type gives the title, byte for byte as given, to WM_NAME alone
// with that type (STRING, COMPOUND_TEXT, UTF8_STRING) and leaves
// _NET_WM_NAME out, as an older client does.
// FILE, the one argument that is no option, is a document or folder the
// client is asked to open, as a desktop entry's launch with a target appends
// it: the client shows its windows as it does without one.
// Closing a window (WM_DELETE_WINDOW) destroys that window alone; the client
// exits when its last window is gone.

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xcb_keysyms.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::string title = "Quorvale test window";
    std::string wmClass = "QuorvaleTestClient";
    std::optional<std::pair<int, int>> minSize;
    std::optional<std::pair<int, int>> minSizeFilling;
    std::optional<std::pair<int, int>> increments;
    int x = 0, y = 0, width = 400, height = 300;
    bool positioned = false;
    bool setPid = true;
    int strutTop = 0;
    int windows = 1;
    std::optional<std::vector<std::uint32_t>> shadows;
    int redrawDelay = 17;
    std::vector<std::pair<xcb_keysym_t, std::uint16_t>> grabs;
    std::vector<std::uint32_t> icon;  // _NET_WM_ICON: width, height, pixels, ...
    bool recordPresses = false;
    bool recordKeys = false;
    bool recordKeysyms = false;
    bool answerPings = false;
    bool newWindowKey = false;
    std::string wmNameType;  // empty: STRING and _NET_WM_NAME both
    int showAfter = 0;
    int betweenWindows = 0;
    std::string file;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "quorvale_x11_test_client: %s\n", why);
    std::exit(2);
}

std::pair<int, int> parseSize(const std::string& text) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w <= 0 || h <= 0) {
        usage(("bad size: " + text).c_str());
    }
    return {w, h};
}

xcb_keysym_t keysymNamed(const std::string& name) {
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<xcb_keysym_t>(std::tolower(static_cast<unsigned char>(name[0])));
    }
    if (name == "space") return 0x20;
    if (name == "Tab") return 0xff09;
    if (name == "Return") return 0xff0d;
    if (name == "Left") return 0xff51;
    if (name == "Up") return 0xff52;
    if (name == "Right") return 0xff53;
    if (name == "Down") return 0xff54;
    int f = 0;
    if (std::sscanf(name.c_str(), "F%d", &f) == 1 && f >= 1 && f <= 12) return static_cast<xcb_keysym_t>(0xffbe + f - 1);
    usage(("unknown key " + name).c_str());
}

std::uint16_t modifierNamed(const std::string& name) {
    if (name == "shift") return XCB_MOD_MASK_SHIFT;
    if (name == "lock") return XCB_MOD_MASK_LOCK;
    if (name == "control") return XCB_MOD_MASK_CONTROL;
    if (name == "mod1" || name == "alt") return XCB_MOD_MASK_1;
    if (name == "mod2" || name == "numlock") return XCB_MOD_MASK_2;
    if (name == "mod3") return XCB_MOD_MASK_3;
    if (name == "mod4" || name == "super") return XCB_MOD_MASK_4;
    if (name == "mod5") return XCB_MOD_MASK_5;
    usage(("unknown modifier " + name).c_str());
}

std::pair<xcb_keysym_t, std::uint16_t> parseCombination(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        parts.push_back(text.substr(start, plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    std::uint16_t modifiers = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) modifiers |= modifierNamed(parts[i]);
    return {keysymNamed(parts[0]), modifiers};
}

// Grabs each combination on every key that types its keysym.
void grabKeys(xcb_connection_t* c, xcb_window_t root, const Options& o) {
    if (o.grabs.empty()) return;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    for (const auto& [keysym, modifiers] : o.grabs) {
        xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!keycodes || *keycodes == XCB_NO_SYMBOL) usage("the keyboard has no key for --grab-key");
        for (const xcb_keycode_t* k = keycodes; *k != XCB_NO_SYMBOL; ++k) {
            xcb_generic_error_t* error = xcb_request_check(
                c, xcb_grab_key_checked(c, 1, root, modifiers, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                std::fprintf(stderr, "quorvale_x11_test_client: the grab was refused (error %d)\n",
                             error->error_code);
                std::exit(3);
            }
        }
        std::free(keycodes);
    }
    xcb_key_symbols_free(symbols);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--title") {
            o.title = value();
        } else if (arg == "--class") {
            o.wmClass = value();
        } else if (arg == "--min-size") {
            o.minSize = parseSize(value());
        } else if (arg == "--min-size-filling") {
            o.minSizeFilling = parseSize(value());
        } else if (arg == "--increments") {
            o.increments = parseSize(value());
        } else if (arg == "--geometry") {
            const std::string g = value();
            char x = 0;
            if (std::sscanf(g.c_str(), "%d%c%d%d%d", &o.width, &x, &o.height, &o.x, &o.y) != 5 || x != 'x') {
                usage(("bad geometry: " + g).c_str());
            }
            o.positioned = true;
        } else if (arg == "--no-pid") {
            o.setPid = false;
        } else if (arg == "--windows") {
            o.windows = std::atoi(value().c_str());
            if (o.windows < 1) usage("--windows needs at least 1");
        } else if (arg == "--client-side-decorations") {
            std::uint32_t l = 0, r = 0, t = 0, b = 0;
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%u,%u,%u,%u", &l, &r, &t, &b) != 4) usage(("bad extents: " + v).c_str());
            o.shadows = std::vector<std::uint32_t>{l, r, t, b};
        } else if (arg == "--redraw-delay") {
            o.redrawDelay = std::atoi(value().c_str());
            if (o.redrawDelay < 0) usage("--redraw-delay cannot be negative");
        } else if (arg == "--grab-key") {
            o.grabs.push_back(parseCombination(value()));
        } else if (arg == "--icon") {
            const std::string v = value();
            const auto colon = v.find(':');
            const auto [w, h] = parseSize(v.substr(0, colon));
            char* end = nullptr;
            const std::string colour = colon == std::string::npos ? std::string() : v.substr(colon + 1);
            const unsigned long argb = std::strtoul(colour.c_str(), &end, 16);
            if (colour.empty() || *end != '\0') usage(("bad icon: " + v).c_str());
            o.icon.push_back(static_cast<std::uint32_t>(w));
            o.icon.push_back(static_cast<std::uint32_t>(h));
            o.icon.insert(o.icon.end(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                          static_cast<std::uint32_t>(argb));
        } else if (arg == "--record-presses") {
            o.recordPresses = true;
        } else if (arg == "--record-keys") {
            o.recordKeys = true;
        } else if (arg == "--record-keysyms") {
            o.recordKeysyms = true;
        } else if (arg == "--answer-pings") {
            o.answerPings = true;
        } else if (arg == "--new-window-key") {
            o.newWindowKey = true;
        } else if (arg == "--wm-name-type") {
            o.wmNameType = value();
        } else if (arg == "--show-after" || arg == "--between-windows") {
            const int milliseconds = std::atoi(value().c_str());
            if (milliseconds < 0) usage((arg + " cannot be negative").c_str());
            (arg == "--show-after" ? o.showAfter : o.betweenWindows) = milliseconds;
        } else if (arg == "--strut-top") {
            o.strutTop = std::atoi(value().c_str());
        } else if (!arg.starts_with("-") && o.file.empty()) {
            o.file = arg;
        } else {
            usage(("unknown argument " + arg).c_str());
        }
    }
    if (o.minSizeFilling && !o.minSize) usage("--min-size-filling needs --min-size");
    return o;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!r) usage("the X server did not answer");
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

void setCardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<std::uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, static_cast<std::uint32_t>(values.size()),
                        values.data());
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<std::uint32_t>(text.size()),
                        text.data());
}

// The size hints of a window whose client-side shadows are `shadows` (left,
// right, top, bottom): the window holds them, so its minimum grows by them.
// `filling`: the window is maximised or full screen.
xcb_size_hints_t sizeHints(const Options& o, const std::vector<std::uint32_t>& shadows, bool filling) {
    xcb_size_hints_t hints;
    std::memset(&hints, 0, sizeof hints);
    const auto shadowWidth = static_cast<std::int32_t>(shadows[0] + shadows[1]);
    const auto shadowHeight = static_cast<std::int32_t>(shadows[2] + shadows[3]);
    const std::optional<std::pair<int, int>> minSize = filling && o.minSizeFilling ? o.minSizeFilling : o.minSize;
    if (minSize) {
        xcb_icccm_size_hints_set_min_size(&hints, minSize->first + shadowWidth, minSize->second + shadowHeight);
    }
    if (o.increments) {
        // Steps count from the base size; without a minimum, from zero.
        const auto base = minSize.value_or(std::pair<int, int>{0, 0});
        xcb_icccm_size_hints_set_base_size(&hints, base.first + shadowWidth, base.second + shadowHeight);
        xcb_icccm_size_hints_set_resize_inc(&hints, o.increments->first, o.increments->second);
    } else if (o.shadows && o.minSize) {
        xcb_icccm_size_hints_set_base_size(&hints, shadowWidth, shadowHeight);
    }
    return hints;
}

xcb_window_t createWindow(xcb_connection_t* c, xcb_screen_t* screen, const Options& o, xcb_atom_t deleteWindow) {
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_PROPERTY_CHANGE |
                                        (o.recordPresses ? std::uint32_t{XCB_EVENT_MASK_BUTTON_PRESS} : 0u) |
                                        (o.recordKeys || o.recordKeysyms || o.newWindowKey
                                             ? std::uint32_t{XCB_EVENT_MASK_KEY_PRESS}
                                             : 0u)};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<std::int16_t>(o.x),
                      static_cast<std::int16_t>(o.y), static_cast<std::uint16_t>(o.width),
                      static_cast<std::uint16_t>(o.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    if (o.wmNameType.empty()) {
        setText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, o.title);
        setText(c, w, atom(c, "_NET_WM_NAME"), utf8, o.title);
    } else {
        setText(c, w, XCB_ATOM_WM_NAME, atom(c, o.wmNameType.c_str()), o.title);
    }
    std::string instance = o.wmClass;
    for (char& ch : instance) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + o.wmClass + '\0');
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    setText(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
    if (o.setPid) {
        setCardinals(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(::getpid())});
    }

    xcb_size_hints_t hints = sizeHints(o, o.shadows.value_or(std::vector<std::uint32_t>(4, 0)), /*filling=*/false);
    if (o.positioned) {
        xcb_icccm_size_hints_set_position(&hints, 1, o.x, o.y);
        xcb_icccm_size_hints_set_size(&hints, 1, o.width, o.height);
    }
    xcb_icccm_set_wm_normal_hints(c, w, &hints);

    if (!o.icon.empty()) setCardinals(c, w, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, o.icon);

    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    std::vector<std::uint32_t> taken{deleteWindow};
    if (o.answerPings) taken.push_back(atom(c, "_NET_WM_PING"));
    setCardinals(c, w, protocols, XCB_ATOM_ATOM, taken);

    if (o.shadows || o.minSizeFilling) {
        // Motif hints: flags = decorations given, decorations = none.
        const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
        setCardinals(c, w, motif, motif, {2, 0, 0, 0, 0});
    }
    if (o.shadows) setCardinals(c, w, atom(c, "_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, *o.shadows);

    if (o.strutTop > 0) {
        setCardinals(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {atom(c, "_NET_WM_WINDOW_TYPE_DOCK")});
        const auto top = static_cast<std::uint32_t>(o.strutTop);
        const auto startX = static_cast<std::uint32_t>(o.x);
        const auto endX = static_cast<std::uint32_t>(o.x + o.width - 1);
        setCardinals(c, w, atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                     {0, 0, top, 0, 0, 0, 0, 0, startX, endX, 0, 0});
    }

    return w;
}

// What a window's frame declares follows its state as GTK's does: no
// shadows while it fills its monitor, the declared ones otherwise, and the
// minimum that goes with each.
class StateFollower {
public:
    StateFollower(xcb_connection_t* c, const Options& o)
        : c_(c),
          options_(o),
          follows_(o.shadows.has_value() || o.minSizeFilling.has_value()),
          extents_(atom(c, "_GTK_FRAME_EXTENTS")),
          state_(atom(c, "_NET_WM_STATE")),
          maximisedVertically_(atom(c, "_NET_WM_STATE_MAXIMIZED_VERT")),
          maximisedHorizontally_(atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ")),
          fullScreen_(atom(c, "_NET_WM_STATE_FULLSCREEN")),
          delay_(o.redrawDelay) {}

    void onPropertyChange(const xcb_property_notify_event_t& event) {
        if (!follows_ || event.atom != state_) return;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, event.window, state_, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (!reply) return;
        const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        bool vertical = false, horizontal = false, fullScreen = false;
        for (int i = 0; i < count; ++i) {
            vertical = vertical || states[i] == maximisedVertically_;
            horizontal = horizontal || states[i] == maximisedHorizontally_;
            fullScreen = fullScreen || states[i] == fullScreen_;
        }
        std::free(reply);
        pending_[event.window] = (vertical && horizontal) || fullScreen;
        due_ = Clock::now() + delay_;
    }

    // Milliseconds until the next frame is drawn; -1 while nothing waits.
    int timeout() const {
        if (pending_.empty()) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    // Declares what the next frame draws, once it is due.
    void drawIfDue() {
        if (pending_.empty() || Clock::now() < due_) return;
        for (const auto& [window, filling] : pending_) {
            bool& current = filling_.try_emplace(window, false).first->second;
            if (current == filling) continue;
            current = filling;
            const std::vector<std::uint32_t> shadows =
                filling || !options_.shadows ? std::vector<std::uint32_t>(4, 0) : *options_.shadows;
            // The hints first, in the same frame: whoever reads the window
            // once the shadows are declared finds the minimum that goes with them.
            if (options_.minSize) {
                xcb_size_hints_t hints = sizeHints(options_, shadows, filling);
                xcb_icccm_set_wm_normal_hints(c_, window, &hints);
            }
            if (options_.shadows) setCardinals(c_, window, extents_, XCB_ATOM_CARDINAL, shadows);
        }
        pending_.clear();
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    const Options& options_;
    bool follows_;
    xcb_atom_t extents_, state_, maximisedVertically_, maximisedHorizontally_, fullScreen_;
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds delay_;
    // Whether each window is drawn filling its monitor now; a window not
    // listed is drawn restored.
    std::map<xcb_window_t, bool> filling_;
    // How the next frame will draw each window, and when it is drawn.
    std::map<xcb_window_t, bool> pending_;
    Clock::time_point due_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) usage("cannot open the display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    grabKeys(c, screen->root, o);
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    int opened = 0;
    std::size_t open = 0;
    auto openWindow = [&] {
        Options one = o;
        one.x += 40 * opened;
        one.y += 40 * opened;
        ++opened;
        if (o.windows > 1 || o.newWindowKey) one.title = o.title + " " + std::to_string(opened);
        xcb_map_window(c, createWindow(c, screen, one, deleteWindow));
        xcb_flush(c);
        ++open;
    };
    // The windows it starts with, each when it is due.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    const auto dueAt = [&](int window) {
        return started + std::chrono::milliseconds(o.showAfter + window * o.betweenWindows);
    };
    int startingShown = 0;
    const auto showDueWindows = [&] {
        while (startingShown < o.windows && Clock::now() >= dueAt(startingShown)) {
            openWindow();
            ++startingShown;
        }
    };
    // Milliseconds until the next of them is due, within `other` (-1: none).
    const auto nextDue = [&](int other) {
        if (startingShown >= o.windows) return other;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(dueAt(startingShown) - Clock::now());
        const int wait = std::max(0, static_cast<int>(left.count()));
        return other < 0 ? wait : std::min(other, wait);
    };
    showDueWindows();
    xcb_keycode_t newWindowCode = XCB_NO_SYMBOL;
    if (o.newWindowKey) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysymNamed("n"));
        if (codes) newWindowCode = *codes;
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }

    StateFollower follower(c, o);
    const xcb_atom_t pressRecord = o.recordPresses ? atom(c, "_QUORVALE_TEST_BUTTON_PRESS") : xcb_atom_t{XCB_ATOM_NONE};
    std::uint32_t presses = 0;
    const xcb_atom_t keyRecord = o.recordKeys ? atom(c, "_QUORVALE_TEST_KEY_PRESSES") : xcb_atom_t{XCB_ATOM_NONE};
    const xcb_atom_t keysymRecord =
        o.recordKeysyms ? atom(c, "_QUORVALE_TEST_KEYSYMS") : xcb_atom_t{XCB_ATOM_NONE};
    const xcb_atom_t ping = o.answerPings ? atom(c, "_NET_WM_PING") : xcb_atom_t{XCB_ATOM_NONE};
    // Read at the first press that needs it, as Xlib reads it.
    xcb_key_symbols_t* keyboardMap = nullptr;
    while (true) {
        showDueWindows();
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) break;
            pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&readable, 1, nextDue(follower.timeout()));
            follower.drawIfDue();
            continue;
        }
        const int type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) follower.onPropertyChange(*reinterpret_cast<xcb_property_notify_event_t*>(event));
        if (type == XCB_BUTTON_PRESS && o.recordPresses) {
            const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
            setCardinals(c, press->event, pressRecord, XCB_ATOM_CARDINAL,
                         {++presses, press->detail, static_cast<std::uint32_t>(press->event_x),
                          static_cast<std::uint32_t>(press->event_y)});
            xcb_flush(c);
        }
        if (type == XCB_KEY_PRESS && o.recordKeys) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            const std::uint32_t code = key->detail;
            xcb_change_property(c, XCB_PROP_MODE_APPEND, key->event, keyRecord, XCB_ATOM_CARDINAL, 32, 1, &code);
            xcb_flush(c);
        }
        if (type == XCB_MAPPING_NOTIFY && keyboardMap &&
            reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_KEYBOARD) {
            xcb_key_symbols_free(keyboardMap);
            keyboardMap = nullptr;
        }
        if (type == XCB_KEY_PRESS && o.recordKeysyms) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (!keyboardMap) keyboardMap = xcb_key_symbols_alloc(c);
            const std::uint32_t typed =
                xcb_key_symbols_get_keysym(keyboardMap, key->detail, (key->state & XCB_MOD_MASK_SHIFT) ? 1 : 0);
            xcb_change_property(c, XCB_PROP_MODE_APPEND, key->event, keysymRecord, XCB_ATOM_CARDINAL, 32, 1, &typed);
            xcb_flush(c);
        }
        bool newWindow = false;
        if (type == XCB_KEY_PRESS && o.newWindowKey) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            newWindow = key->detail == newWindowCode && (key->state & XCB_MOD_MASK_CONTROL);
        }
        xcb_window_t closing = XCB_NONE;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->data.data32[0] == deleteWindow) closing = message->window;
            if (o.answerPings && message->data.data32[0] == ping) {
                xcb_client_message_event_t answer = *message;
                answer.response_type = XCB_CLIENT_MESSAGE;
                answer.window = screen->root;
                xcb_send_event(c, 0, screen->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&answer));
                xcb_flush(c);
            }
        }
        std::free(event);
        if (newWindow) openWindow();
        if (closing != XCB_NONE) {
            xcb_destroy_window(c, closing);
            xcb_flush(c);
            if (--open == 0) break;
        }
    }
    if (keyboardMap) xcb_key_symbols_free(keyboardMap);
    xcb_disconnect(c);
    return 0;
}
