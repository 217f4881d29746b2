// Hot keys as passive key grabs on the root window, with and without the lock keys.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/x11/window_manager_keys.h"
#include "platform/x11/x11_connection.h"

namespace quorvale {

// Hot keys as passive key grabs on the root window. A stored combination
// becomes a keysym (from the key code) and a modifier mask (Command = Super,
// Option = Alt, as the modifier mapping places them), grabbed on every key
// that carries the keysym, each time with and without CapsLock and NumLock so
// that the lock state does not matter. A grab the server refuses with
// BadAccess is held by another client: the combination is taken. So is one
// the window manager holds without a core grab (setWindowManagerKeys).
//
// Presses are read wherever the connection's events are read and reach the
// handler through the connection's deferred work, that is on the thread that
// runs `processPendingEvents`, and through the press order when one is set.
// A press of an id unregistered since (read after its grab went, even) is
// passed on all the same: whether it still counts is the handler's to say.
// A keyboard mapping change re-resolves every registered combination there
// as well; grabs it still needs are kept throughout, so that no press slips
// past while the new ones are taken. Keys lent for typing (X11KeyLoans) are
// no keys of the user's, and left out.
//
// Destroy it before the connection, and not while another thread runs
// `processPendingEvents`.
class X11HotKeys final : public HotKeys {
public:
    explicit X11HotKeys(X11Connection& connection);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    void setHotKeyHandler(Handler handler) override;
    Result registerHotKey(std::uint32_t hotKeyId, const KeyCombination& combination) override;
    // Every grab the registrations need is asked for before any reply is
    // awaited: one round trip for them all, where one each would keep the
    // start waiting on a busy server.
    std::vector<Result> registerHotKeys(const std::vector<HotKeys::Registration>& registrations) override;
    void unregisterHotKey(std::uint32_t hotKeyId) override;
    bool isTaken(const KeyCombination& combination) override;

    // Combinations the window manager holds where a grab of ours cannot
    // tell (windowManagerKeys): from now on each counts as taken, and is
    // never grabbed. Set it before registering; what is registered already
    // keeps its grabs.
    void setWindowManagerKeys(std::vector<WindowManagerKey> keys);

    // Takes each press's call of the handler, with the press's server time,
    // and makes it on the same thread in its place among the keys the
    // program's windows get: those come on another connection, and without
    // an order a hot key typed after a window's key could be acted on
    // first. None set (the default): the handler is called at once.
    using PressOrder = std::function<void(std::uint32_t serverTime, std::function<void()> call)>;
    void setPressOrder(PressOrder order);

    // A key press read on another connection of the program's, for one of
    // its own windows (Qt's). While such a window holds the keyboard (an open
    // menu, a file dialog's completion list), the server gives it every key,
    // the combinations grabbed here included, which would be lost to it: a
    // press of one is handed on as a press the grab took (through the press
    // order), and true says so, for the window not to get it as well.
    // Main thread only.
    bool takeOwnWindowPress(xcb_keycode_t keycode, std::uint16_t state, std::uint32_t serverTime);

    // The key's first keysym, from the keyboard mapping the grabs use.
    Keysym unmodifiedKeysym(std::uint32_t nativeKeyCode) const override;

private:
    // One physical key with the modifiers that must be down, lock modifiers
    // left out; it is grabbed once per lock variant.
    struct Grab {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        friend auto operator<=>(const Grab&, const Grab&) = default;
    };
    // A grab as the server holds it: one lock variant of a Grab.
    struct KeyGrab {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        friend auto operator<=>(const KeyGrab&, const KeyGrab&) = default;
    };
    // What an id holds.
    struct Bound {
        KeyCombination combination;
        // Empty while the keyboard has no key for it, or someone else took
        // it after a mapping change.
        std::vector<Grab> grabs;
    };

    // The grabs a combination needs on the current keyboard; nullopt when the
    // keyboard has no key for it.
    std::optional<std::vector<Grab>> resolve(const KeyCombination& combination);
    std::uint16_t modifierMask(std::uint64_t modifiers) const;
    std::vector<std::uint16_t> lockVariants() const;
    // What the server holds for `grab` under the current lock modifiers.
    std::vector<KeyGrab> keyGrabs(const Grab& grab) const;
    // Asks for every one, all replies awaited; the error code of each one
    // refused. A broken connection refuses them all.
    std::map<KeyGrab, std::uint8_t> grabKeys(const std::set<KeyGrab>& wanted);
    // The window manager's keys on the current keyboard.
    std::set<Grab> resolveWindowManagerKeys();
    // Whether any of them is a window manager's key.
    bool windowManagerHolds(const std::vector<Grab>& grabs) const;
    // Grabs asked for together before their registrations are settled, and
    // the error code of each one the server refused.
    struct AskedAhead {
        std::set<KeyGrab> asked;
        std::map<KeyGrab, std::uint8_t> refused;
    };
    // Grabs what is not held yet, all or nothing. What `ahead` asked for
    // already is not asked again; what a refusal leaves of it is given
    // back by the one who asked.
    Result acquire(const std::vector<Grab>& grabs, const AskedAhead* ahead = nullptr);
    // registerHotKey with the lock held and the combination resolved.
    Result registerResolved(std::uint32_t hotKeyId, const KeyCombination& combination,
                            std::optional<std::vector<Grab>> grabs, const AskedAhead* ahead);
    // Whether a grab we hold is this lock variant of it.
    bool holdsVariant(const KeyGrab& key) const;
    void release(const std::vector<Grab>& grabs);
    void ungrab(const Grab& grab);
    void ungrab(const KeyGrab& key);
    void readModifierMapping();
    // Asks for the keyboard mapping's width, alongside the table's own
    // reading of the mapping: no round trip of its own.
    xcb_get_keyboard_mapping_cookie_t askKeymapWidth() const;
    // Fills keycodesOf_ from the table, `asked` giving its width.
    void indexKeysyms(xcb_get_keyboard_mapping_cookie_t asked);
    // The keys that type `keysym`, as xcb_key_symbols_get_keycode gives them;
    // nothing when none does.
    const std::vector<xcb_keycode_t>* keycodesOf(xcb_keysym_t keysym) const;
    void onEvent(const xcb_generic_event_t& event);
    // The ids whose grabs a press of `keycode` with the modifier `state` (as
    // a key event reports it) meets; with `letGoToo`, when none of those held
    // now does, the ids let go of that did.
    std::vector<std::uint32_t> idsPressed(xcb_keycode_t keycode, std::uint16_t state, bool letGoToo) const;
    // Calls the handler for the id, through the press order when one is set.
    void deliver(std::uint32_t hotKeyId, std::uint32_t serverTime);
    void remap();

    X11Connection& connection_;
    X11Connection::ListenerId listener_ = 0;
    // Deferred work holds a weak reference: what runs after destruction does
    // nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::atomic<bool> remapPending_{false};

    mutable std::mutex mutex_;
    Handler handler_;
    PressOrder pressOrder_;
    xcb_key_symbols_t* symbols_ = nullptr;
    // Every key that types each keysym, by the table: asking the table itself
    // scans the whole keyboard, which for every combination bound at start
    // took longer than the rest of the start's binding.
    std::unordered_map<xcb_keysym_t, std::vector<xcb_keycode_t>> keycodesOf_;
    std::uint16_t altMask_ = XCB_MOD_MASK_1;
    std::uint16_t superMask_ = XCB_MOD_MASK_4;
    std::uint16_t numLockMask_ = 0;
    std::map<std::uint32_t, Bound> registrations_;
    // The grabs of each id unregistered and not registered again: a press
    // they took may be read after they went.
    std::map<std::uint32_t, std::vector<Grab>> letGo_;
    // How many registrations use each grab we hold.
    std::map<Grab, int> held_;
    std::vector<WindowManagerKey> windowManagerKeys_;
    std::set<Grab> windowManagerGrabs_;
};

}  // namespace quorvale
