// Keys the keyboard map leaves blank, lent to the characters it lacks while a typed text can still be read.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/x11/x11_connection.h"

namespace quorvale {

// One key of the core keyboard map.
struct X11MapKey {
    // What the key types alone and with Shift, as clients read the core
    // map's first two columns: an empty second column repeats the first,
    // except that a letter gives its lower case alone and its capital with
    // Shift (a key that holds "Ü" alone types "ü").
    xcb_keysym_t alone = XCB_NO_SYMBOL;
    xcb_keysym_t shifted = XCB_NO_SYMBOL;
    // The first column as written.
    xcb_keysym_t written = XCB_NO_SYMBOL;
    // No column holds a keysym.
    bool blank = true;
};

// The core keyboard map as one reading gave it.
struct X11KeyboardMap {
    xcb_keycode_t firstKey = 0;
    std::vector<X11MapKey> keys;

    // Nothing for a key outside the map.
    const X11MapKey* key(int keycode) const {
        const int index = keycode - firstKey;
        return index >= 0 && index < static_cast<int>(keys.size()) ? &keys[static_cast<std::size_t>(index)] : nullptr;
    }
};

// How a text's keysyms are typed on a keyboard map.
struct X11KeyPlan {
    struct Stroke {
        xcb_keycode_t key = 0;
        bool shifted = false;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };
    // One for each keysym, in the text's order; none when one is refused.
    std::vector<Stroke> strokes;
    // The keys that type Shift_L and Control_L alone; 0 when none does.
    xcb_keycode_t shiftKey = 0;
    xcb_keycode_t controlKey = 0;
    // The blank keys to lend, and to which keysym, for the strokes.
    std::map<xcb_keycode_t, xcb_keysym_t> lend;
    // The first keysym that no key types and no blank key is left for.
    std::optional<std::size_t> refused;
};

// Each keysym is typed by the first key that types it alone, else by the
// first that types it with Shift; one that no key types takes a key already
// lent to it, else a blank key of its own, for the whole text. A blank key is
// one with no keysym in any column and in no modifier's list; keys in long
// runs of blank keys go first, so that the keys lent to a text are few runs
// and the map changes in few steps. All or nothing: when blank keys run out,
// the plan lends none. `lent`: the keys lent now, which are never taken as
// the map's own keys.
X11KeyPlan planKeys(const X11KeyboardMap& map, const std::set<xcb_keycode_t>& modifierKeys,
                    const std::map<xcb_keycode_t, xcb_keysym_t>& lent, const std::vector<xcb_keysym_t>& keysyms);

// A character the keyboard map lacks is typed by lending a blank key to its
// keysym for the moment, as X11 typing tools do: the map changes before the
// key goes out, and every client hears of the change (MappingNotify) before
// the key event that follows it. The key goes back to blank only once the
// client typed into can have read it, because a client looks the key up in
// the map when it handles the event, which may be long after the server sent
// it: a client that answers _NET_WM_PING has read what came before the ping
// once it answers (or after Waits::pingAnswer without an answer); one that
// does not, after Waits::unanswered. A key lent again meanwhile waits for its
// new reader too. Every lent key goes back at once when this ends, that is
// when the connection closes.
//
// The hot keys leave lent keys out of their index (`isLent`): a lent key
// could otherwise become, for a moment, the key of a combination whose
// keysym the keyboard has only on a second level or group (AltGr+8 for a
// bracket), and the grab would leave the user's key and come back. So a
// loan's changes of the map move no grab; the hot keys read them as any
// other (XTest's first key after the user's own keyboard changes the map
// too).
//
// Owned by the connection. Every call may come from any thread; the waits run
// on a thread of its own, which ends once nothing is lent.
class X11KeyLoans {
public:
    struct Waits {
        // A client waiting for input handles a key within milliseconds; one
        // busy for longer than this would read a key given back as nothing.
        std::chrono::milliseconds unanswered{2000};
        // A client that has not answered by then hangs (window managers offer
        // to end it after a few seconds); the keys do not wait for it.
        std::chrono::milliseconds pingAnswer{10000};
    };

    explicit X11KeyLoans(X11Connection& connection);
    ~X11KeyLoans();
    X11KeyLoans(const X11KeyLoans&) = delete;
    X11KeyLoans& operator=(const X11KeyLoans&) = delete;

    // The typing of one text: holds the server (X11Connection::ServerGrab)
    // from its making to its end, and asks for the keyboard and modifier
    // maps at once, so that they are read in the same hold as the keys go
    // out. A loan's return waits for it to end.
    class Typing {
    public:
        explicit Typing(X11KeyLoans& loans);
        ~Typing();
        Typing(const Typing&) = delete;
        Typing& operator=(const Typing&) = delete;

        // The plan for the keysyms on the map as it stands (see planKeys),
        // with the keys it lends lent already; nothing when the map cannot
        // be read.
        std::optional<X11KeyPlan> keysFor(const std::vector<xcb_keysym_t>& keysyms);
        // Once the strokes went out to the client of `window` (a top-level
        // client window): the lent keys they used wait for that client. A
        // ping, when the window takes them, follows the keys.
        void typedInto(xcb_window_t window);

    private:
        X11KeyLoans& loans_;
        X11Connection::ServerGrab grab_;
        // The map read twice in one request each: as written, and through
        // the table that reads columns as clients do.
        std::optional<xcb_get_keyboard_mapping_cookie_t> keysAsked_;
        xcb_key_symbols_t* symbols_ = nullptr;
        std::optional<xcb_get_modifier_mapping_cookie_t> modifiersAsked_;
        // Whether a stroke uses a lent key.
        bool usesLentKeys_ = false;
    };

    // Whether `key` is lent now.
    bool isLent(xcb_keycode_t key) const;
    // For tests, which wait without time limits for the answers they expect.
    void setWaits(Waits waits);

private:
    using Clock = std::chrono::steady_clock;
    // A client that may still read a lent key.
    struct Reader {
        xcb_window_t window = XCB_WINDOW_NONE;
        // The ping's time stamp; 0 for a client that takes no pings.
        std::uint32_t ping = 0;
        bool answered = false;
        Clock::time_point until;
    };
    // Writes each key's keysym to its first `columns` columns, in one request
    // per run of consecutive keys; under a server grab.
    void write(const std::map<xcb_keycode_t, xcb_keysym_t>& keys, std::uint8_t columns);
    void lend(const std::map<xcb_keycode_t, xcb_keysym_t>& keys);
    void await(xcb_window_t window, bool pings);
    bool answersPings(xcb_window_t window) const;
    void noteEvent(const xcb_generic_event_t& event);
    // Runs on the waiting thread until no key is lent.
    void waitForReaders();
    // Gives every lent key back, in a server grab of its own: only while no
    // reader waits, unless the connection is `ending`. A key someone else
    // has written since is left as they wrote it.
    void giveBack(bool ending);

    X11Connection& connection_;
    X11Connection::ListenerId listener_ = 0;
    xcb_atom_t pingAtom_ = XCB_ATOM_NONE;
    xcb_atom_t protocolsAtom_ = XCB_ATOM_NONE;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Waits waits_;
    std::map<xcb_keycode_t, xcb_keysym_t> lent_;
    std::vector<Reader> readers_;
    std::uint32_t lastPing_ = 0;
    bool stopping_ = false;
    bool waiting_ = false;
    std::thread waiter_;
};

}  // namespace quorvale
