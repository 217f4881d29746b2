// Keys lent to characters the keyboard lacks: which keys are blank, the loans made while typing, and their return.
#include "platform/x11/x11_key_loans.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace quorvale {

namespace {

constexpr xcb_keysym_t kShiftLeft = 0xffe1;
constexpr xcb_keysym_t kControlLeft = 0xffe3;
// How long a wait for a ping's answer reads events before it looks again
// whether it should stop.
constexpr std::chrono::milliseconds kListenSlice{100};

// The blank keys no modifier holds and none lent: the longest runs of
// consecutive keys first, the later of two runs as long.
std::vector<xcb_keycode_t> blankKeys(const X11KeyboardMap& map, const std::set<xcb_keycode_t>& modifierKeys,
                                     const std::map<xcb_keycode_t, xcb_keysym_t>& lent) {
    std::vector<std::vector<xcb_keycode_t>> runs;
    for (std::size_t i = 0; i < map.keys.size(); ++i) {
        const auto key = static_cast<xcb_keycode_t>(map.firstKey + i);
        if (!map.keys[i].blank || modifierKeys.contains(key) || lent.contains(key)) continue;
        // The sum is an int, so it cannot wrap round to a low key code after 255.
        if (runs.empty() || runs.back().back() + 1 != key) runs.emplace_back();
        runs.back().push_back(key);
    }
    // Reversing first and then sorting stably puts the later of two equal runs in front. Blank
    // keys 93, 97, 98, 120 and 121 form the runs {93}, {97, 98} and {120, 121}, and come out as
    // 120, 121, 97, 98, 93.
    std::reverse(runs.begin(), runs.end());
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::vector<xcb_keycode_t> keys;
    for (const auto& run : runs) keys.insert(keys.end(), run.begin(), run.end());
    return keys;
}

}  // namespace

// Works from its arguments alone and changes nothing on the server. Each keysym goes to a key of
// the map's own if one types it, else to a key already lent for it, else to the next blank key,
// which is then listed in `lend` for the caller to write.
X11KeyPlan planKeys(const X11KeyboardMap& map, const std::set<xcb_keycode_t>& modifierKeys,
                    const std::map<xcb_keycode_t, xcb_keysym_t>& lent, const std::vector<xcb_keysym_t>& keysyms) {
    X11KeyPlan plan;
    // The first key of the map's own that types each keysym alone, else the
    // first that types it with Shift.
    std::unordered_map<xcb_keysym_t, X11KeyPlan::Stroke> own;
    // The whole map is searched without Shift before any shifted column counts, and `try_emplace`
    // keeps the first find. A keysym that key 40 types with Shift and key 90 types alone therefore
    // gets key 90.
    for (const bool shifted : {false, true}) {
        for (std::size_t i = 0; i < map.keys.size(); ++i) {
            const auto key = static_cast<xcb_keycode_t>(map.firstKey + i);
            // A lent key is reached through `lentTo` below; counted here, it would pass for one of
            // the keyboard's own.
            if (lent.contains(key)) continue;
            const xcb_keysym_t sym = shifted ? map.keys[i].shifted : map.keys[i].alone;
            if (sym != XCB_NO_SYMBOL) own.try_emplace(sym, X11KeyPlan::Stroke{key, shifted});
        }
    }
    // A Shift key that itself needed Shift could not be pressed on its own, so it does not count.
    if (const auto shift = own.find(kShiftLeft); shift != own.end() && !shift->second.shifted) {
        plan.shiftKey = shift->second.key;
    }
    if (const auto control = own.find(kControlLeft); control != own.end() && !control->second.shifted) {
        plan.controlKey = control->second.key;
    }
    std::map<xcb_keysym_t, xcb_keycode_t> lentTo;
    for (const auto& [key, sym] : lent) lentTo.emplace(sym, key);
    const std::vector<xcb_keycode_t> blank = blankKeys(map, modifierKeys, lent);
    std::size_t nextBlank = 0;
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        const xcb_keysym_t sym = keysyms[i];
        // A shifted stroke is of use only when there is a Shift key to press; without one the
        // keysym is lent a key like any the keyboard lacks.
        if (const auto found = own.find(sym);
            found != own.end() && (!found->second.shifted || plan.shiftKey != 0)) {
            plan.strokes.push_back(found->second);
            continue;
        }
        auto lentKey = lentTo.find(sym);
        if (lentKey == lentTo.end()) {
            // The plan is all or nothing: when the blank keys run out, what was gathered is
            // dropped and `refused` holds the index of the first keysym left without a key.
            if (nextBlank == blank.size()) {
                plan.strokes.clear();
                plan.lend.clear();
                plan.refused = i;
                return plan;
            }
            const xcb_keycode_t key = blank[nextBlank++];
            plan.lend.emplace(key, sym);
            // Recorded at once, so that a keysym occurring again in the same text reuses this key
            // instead of taking another blank one.
            lentKey = lentTo.emplace(sym, key).first;
        }
        plan.strokes.push_back({lentKey->second, false});
    }
    return plan;
}

X11KeyLoans::X11KeyLoans(X11Connection& connection)
    : connection_(connection),
      pingAtom_(connection.ewmh()->_NET_WM_PING),
      protocolsAtom_(connection.ewmh()->WM_PROTOCOLS) {
    listener_ = connection_.addEventListener([this](const xcb_generic_event_t& event) { noteEvent(event); });
}

X11KeyLoans::~X11KeyLoans() {
    {
        // Set under the lock, so the waiter cannot check the flag, miss the notification and then
        // go to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined before anything else is undone, because the waiter uses the connection and changes
    // `readers_`; after this the loop below can read the list without the lock.
    if (waiter_.joinable()) waiter_.join();
    connection_.removeEventListener(listener_);
    // The program ends: whoever still reads a lent key is too late.
    giveBack(true);
    // Each reader with a ping still holds one `hearRootChildren(true)` from `await`, which the
    // waiter would have given back.
    for (const Reader& reader : readers_) {
        if (reader.ping != 0) connection_.hearRootChildren(false);
    }
}

// The server is grabbed before the mappings are asked for, so no other client can change the
// keyboard between this reading and the lending that `keysFor` bases on it. The requests go out
// together here, and `keysFor` collects the replies.
X11KeyLoans::Typing::Typing(X11KeyLoans& loans) : loans_(loans), grab_(loans.connection_) {
    xcb_connection_t* c = loans_.connection_.xcb();
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The count includes both ends: codes 8 to 255 make 248 keys, which still fits the byte the
    // request has for it.
    keysAsked_ = xcb_get_keyboard_mapping(c, setup->min_keycode,
                                          static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
    symbols_ = xcb_key_symbols_alloc(c);
    modifiersAsked_ = xcb_get_modifier_mapping(c);
}

X11KeyLoans::Typing::~Typing() {
    // Replies never read would be kept by xcb for as long as it runs.
    const X11Connection& connection = loans_.connection_;
    if (keysAsked_) connection.reply(xcb_get_keyboard_mapping_reply, *keysAsked_);
    if (modifiersAsked_) connection.reply(xcb_get_modifier_mapping_reply, *modifiersAsked_);
    if (symbols_) xcb_key_symbols_free(symbols_);
}

// Works once per typing, since the replies are used up: a second call returns nothing, as does a
// failed reply. A plan with `refused` set comes back with no key lent.
std::optional<X11KeyPlan> X11KeyLoans::Typing::keysFor(const std::vector<xcb_keysym_t>& keysyms) {
    if (!keysAsked_ || !modifiersAsked_ || !symbols_) return std::nullopt;
    const X11Connection& connection = loans_.connection_;
    const auto written = connection.reply(xcb_get_keyboard_mapping_reply, *keysAsked_);
    const auto modifiers = connection.reply(xcb_get_modifier_mapping_reply, *modifiersAsked_);
    // Cleared whether or not the replies came, so that the destructor does not ask for them a
    // second time.
    keysAsked_.reset();
    modifiersAsked_.reset();
    // The width divides the keysym count below, so zero must be turned away here.
    if (!written || !modifiers || written->keysyms_per_keycode == 0) return std::nullopt;

    X11KeyboardMap map;
    map.firstKey = xcb_get_setup(connection.xcb())->min_keycode;
    const xcb_keysym_t* columns = xcb_get_keyboard_mapping_keysyms(written.get());
    const int width = written->keysyms_per_keycode;
    const int count = xcb_get_keyboard_mapping_keysyms_length(written.get()) / width;
    for (int i = 0; i < count; ++i) {
        const xcb_keysym_t* row = columns + i * width;
        const auto key = static_cast<xcb_keycode_t>(map.firstKey + i);
        // The first two values come through the library's rules, which fill in a missing shifted
        // column with the letter's other case. `written` is the raw first column, needed to
        // compare with what was lent, and a key is blank only when every raw column is empty.
        map.keys.push_back({xcb_key_symbols_get_keysym(symbols_, key, 0), xcb_key_symbols_get_keysym(symbols_, key, 1),
                            row[0], std::all_of(row, row + width, [](xcb_keysym_t sym) { return sym == 0; })});
    }
    std::set<xcb_keycode_t> modifierKeys;
    const xcb_keycode_t* held = xcb_get_modifier_mapping_keycodes(modifiers.get());
    for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(modifiers.get()); ++i) {
        if (held[i] != 0) modifierKeys.insert(held[i]);
    }

    std::map<xcb_keycode_t, xcb_keysym_t> lent;
    {
        std::lock_guard lock(loans_.mutex_);
        // Copied so that the lock is not held while planning; the erasing below touches only the
        // copy, and the loan itself stays on record until `giveBack`.
        lent = loans_.lent_;
    }
    // A lent key someone else has written since is theirs.
    std::erase_if(lent, [&map](const auto& loan) {
        const X11MapKey* key = map.key(loan.first);
        return !key || key->written != loan.second;
    });
    X11KeyPlan plan = planKeys(map, modifierKeys, lent, keysyms);
    if (plan.refused) return plan;
    loans_.lend(plan.lend);
    // Keys still on loan from an earlier typing count as well as those lent now: their return must
    // wait for this reader too.
    usesLentKeys_ = std::any_of(plan.strokes.begin(), plan.strokes.end(), [&](const X11KeyPlan::Stroke& stroke) {
        return lent.contains(stroke.key) || plan.lend.contains(stroke.key);
    });
    return plan;
}

// `lend` starts no thread, so this call is what sets the return of the keys going. A window that
// does not take part in pings, or no window at all, is given the fixed `unanswered` time instead.
void X11KeyLoans::Typing::typedInto(xcb_window_t window) {
    if (!usesLentKeys_) return;
    loans_.await(window, window != XCB_WINDOW_NONE && loans_.answersPings(window));
}

void X11KeyLoans::lend(const std::map<xcb_keycode_t, xcb_keysym_t>& keys) {
    if (keys.empty()) return;
    // On record before the map changes: whoever reads the map after the
    // change finds the keys lent.
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, sym] : keys) lent_[key] = sym;
    }
    // In both columns: a capital alone in the first would type its lower case.
    write(keys, 2);
}

// Sends one request for each run of consecutive keys, with the keysym repeated in every column.
// Keys 200, 201 and 204 with two columns make two requests, the first for two keys and four
// keysyms. `next` is an int so that a run ending at 255 does not wrap.
void X11KeyLoans::write(const std::map<xcb_keycode_t, xcb_keysym_t>& keys, std::uint8_t columns) {
    xcb_connection_t* c = connection_.xcb();
    for (auto it = keys.begin(); it != keys.end();) {
        const xcb_keycode_t first = it->first;
        std::vector<xcb_keysym_t> run;
        int next = first;
        for (; it != keys.end() && it->first == next; ++it, ++next) run.insert(run.end(), columns, it->second);
        xcb_change_keyboard_mapping(c, static_cast<std::uint8_t>(next - first), first, columns, run.data());
    }
}

bool X11KeyLoans::answersPings(xcb_window_t window) const {
    const auto protocols = connection_.reply(xcb_get_property_reply,
                                             connection_.requestProperty(window, protocolsAtom_, XCB_ATOM_ATOM, 32));
    if (!protocols || protocols->format != 32 || protocols->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols.get()));
    // The length is in bytes and an atom takes four, so 12 bytes are three atoms.
    const int count = xcb_get_property_value_length(protocols.get()) / 4;
    return std::find(atoms, atoms + count, pingAtom_) != atoms + count;
}

// Adds a reader and, if it answers pings, sends it one. Whichever comes first, the answer or the
// deadline, ends the wait for it. Interest in the root's messages is taken before the ping goes
// out so that a quick answer is not missed, and is given back once per pinged reader.
void X11KeyLoans::await(xcb_window_t window, bool pings) {
    // The answer comes to the root window, as the window manager's do.
    if (pings) connection_.hearRootChildren(true);
    std::uint32_t ping = 0;
    {
        std::lock_guard lock(mutex_);
        if (pings) {
            ping = ++lastPing_;
            // Zero marks a reader without a ping, so the counter skips it when it wraps.
            if (ping == 0) ping = ++lastPing_;
        }
        readers_.push_back({window, ping, false, Clock::now() + (pings ? waits_.pingAnswer : waits_.unanswered)});
        // Joining with the lock held cannot deadlock: the waiter clears `waiting_` as its last act
        // under the lock and does not take it again.
        if (!waiting_) {
            // One that ended has said so last.
            if (waiter_.joinable()) waiter_.join();
            waiting_ = true;
            waiter_ = std::thread([this] { waitForReaders(); });
        }
    }
    // A waiter already asleep must reckon with the new reader's deadline.
    changed_.notify_all();
    if (!pings) return;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocolsAtom_;
    message.data.data32[0] = pingAtom_;
    // This is the ping's timestamp field, which the client sends back unchanged, so a number of
    // our own can stand there and tell the answers apart.
    message.data.data32[1] = ping;
    message.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(connection_.xcb(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
}

// Only marks the reader and wakes the waiter; removing it and giving back the root interest is
// left to `waitForReaders`, so each is done once.
void X11KeyLoans::noteEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) return;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.format != 32 || message.type != protocolsAtom_ || message.data.data32[0] != pingAtom_) return;
    {
        std::lock_guard lock(mutex_);
        for (Reader& reader : readers_) {
            // Number and window must both match, as the root window also receives answers to pings
            // that others sent.
            if (reader.ping != 0 && reader.ping == message.data.data32[1] &&
                reader.window == message.data.data32[2]) {
                reader.answered = true;
            }
        }
    }
    changed_.notify_all();
}

// Each turn drops the readers that have answered or run out of time, gives the keys back once none
// is left, and otherwise sleeps until something may have changed. The lock is released around
// every call to the connection, so the list is looked at afresh after each.
void X11KeyLoans::waitForReaders() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        int pinged = 0;
        std::erase_if(readers_, [&](const Reader& reader) {
            const bool done = reader.answered || reader.until <= now;
            if (done && reader.ping != 0) ++pinged;
            return done;
        });
        if (pinged > 0) {
            lock.unlock();
            for (int i = 0; i < pinged; ++i) connection_.hearRootChildren(false);
            lock.lock();
            continue;
        }
        if (readers_.empty()) {
            // `giveBack` waits for the server grab and then takes this lock, while a typing takes
            // the lock inside its grab. Keeping the lock here could leave each waiting for the
            // other.
            lock.unlock();
            giveBack(false);
            lock.lock();
            // A typing that lent a key meanwhile has a reader waiting.
            if (readers_.empty()) break;
            continue;
        }
        Clock::time_point next = readers_.front().until;
        bool listening = false;
        for (const Reader& reader : readers_) {
            next = std::min(next, reader.until);
            listening = listening || reader.ping != 0;
        }
        if (listening) {
            // The answer may be read here or by the event loop; either way
            // the wait ends.
            const std::uint64_t generation = connection_.eventGeneration();
            lock.unlock();
            // Rounded up so that the last fraction of a millisecond is not spun away: 0.4 ms left
            // waits 1 ms, while 2500 ms left waits one slice of 100 and looks again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now);
            connection_.waitForEvents(std::clamp(left, std::chrono::milliseconds(1), kListenSlice), generation);
            lock.lock();
        } else {
            // No answer is expected, so only a new reader, the end or the deadline matters; waking
            // early does no harm, since the loop checks everything again.
            changed_.wait_until(lock, next);
        }
    }
    // Still under the lock, so `await` either finds this thread running and adds to its list, or
    // finds it finished and starts another.
    waiting_ = false;
}

// Blanks the lent keys that still carry what was lent and then takes them off the record. With
// `ending` it does so even while readers remain.
void X11KeyLoans::giveBack(bool ending) {
    {
        std::lock_guard lock(mutex_);
        // Spares the server a grab when there is nothing to return.
        if (lent_.empty()) return;
    }
    // Held while the keys are read and written back, and never while a
    // typing holds the server.
    X11Connection::ServerGrab grab(connection_);
    std::map<xcb_keycode_t, xcb_keysym_t> keys;
    {
        std::lock_guard lock(mutex_);
        // Looked at again because a typing may have held the server until now, lent more keys and
        // left a reader behind; the waiter then tries again later.
        if (!ending && !readers_.empty()) return;
        keys = lent_;
    }
    if (keys.empty()) return;
    const xcb_keycode_t first = keys.begin()->first;
    // One request covers everything from the lowest lent key to the highest, those between
    // included. With 200 and 203 lent it reads four rows, and key 203 is found at row 3.
    const auto count = static_cast<std::uint8_t>(keys.rbegin()->first - first + 1);
    const auto rows = connection_.reply(xcb_get_keyboard_mapping_reply,
                                        xcb_get_keyboard_mapping(connection_.xcb(), first, count));
    std::map<xcb_keycode_t, xcb_keysym_t> blanks;
    if (rows && rows->keysyms_per_keycode > 0) {
        const xcb_keysym_t* columns = xcb_get_keyboard_mapping_keysyms(rows.get());
        for (const auto& [key, sym] : keys) {
            // A key whose first column has changed was written by someone else since, and is left
            // as it is.
            if (columns[(key - first) * rows->keysyms_per_keycode] == sym) blanks.emplace(key, XCB_NO_SYMBOL);
        }
    }
    // A single empty column is enough, as the server treats the columns not given as empty too. If
    // the reading failed, `blanks` is empty and nothing is sent.
    write(blanks, 1);
    // The server may drop what a connection sent just before it closed.
    if (ending) connection_.reply(xcb_get_input_focus_reply, xcb_get_input_focus(connection_.xcb()));
    // Lent until the change back is asked for: a reading of the map that
    // finds a key no longer lent comes after the change back.
    std::lock_guard lock(mutex_);
    for (const auto& [key, sym] : keys) lent_.erase(key);
}

// Tells what is on record, which covers the time from just before a key is written until its
// return has been asked for.
bool X11KeyLoans::isLent(xcb_keycode_t key) const {
    std::lock_guard lock(mutex_);
    return lent_.contains(key);
}

// Applies to readers added from now on; those already waiting keep the deadline `await` gave them.
void X11KeyLoans::setWaits(Waits waits) {
    std::lock_guard lock(mutex_);
    waits_ = waits;
}

}  // namespace quorvale
