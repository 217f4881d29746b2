// A selection's transfer to a window of our own, direct or incremental, stopped at the limit.
#include "platform/x11/x11_clipboard_reader.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/text.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_text_property.h"

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using OwnedConnection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

ClipboardRead failed() { return ClipboardRead{ClipboardRead::Outcome::failed, {}, 0, true}; }
ClipboardRead empty() { return ClipboardRead{ClipboardRead::Outcome::empty, {}, 0, true}; }
ClipboardRead tooLarge(std::size_t atLeast, bool sizeKnown) {
    return ClipboardRead{ClipboardRead::Outcome::tooLarge, {}, atLeast, sizeKnown};
}

// How long the rest of a transfer too long for the limit is taken and
// dropped, at most, so that a holder sending without end cannot keep the
// task forever; a holder of any sane text finishes long before.
constexpr Duration drainLimit = std::chrono::seconds(60);

// One read: the connection, the window the holder writes to, the deadline.
class Transfer {
public:
    Transfer(const std::string& displayName, Duration timeout)
        : deadline_(Clock::now() + timeout), pieceTimeout_(timeout) {
        int screenNumber = 0;
        c_.reset(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
        if (xcb_connection_has_error(c_.get()) != 0) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_.get()));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) return;
        const std::array<const char*, 6> names{"CLIPBOARD",     "UTF8_STRING", "TEXT",
                                               "COMPOUND_TEXT", "INCR",        "QUORVALE_CLIPBOARD_TEXT"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            cookies[i] = xcb_intern_atom(c_.get(), 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        }
        std::array<xcb_atom_t, names.size()> atoms{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_.get(), cookies[i], nullptr));
            if (!reply) return;
            atoms[i] = reply->atom;
        }
        clipboard_ = atoms[0];
        utf8_ = atoms[1];
        text_ = atoms[2];
        compoundText_ = atoms[3];
        incr_ = atoms[4];
        property_ = atoms[5];
        window_ = xcb_generate_id(c_.get());
        // Property changes tell when an incremental holder has written its
        // next piece.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        ready_ = true;
    }

    ClipboardRead read(ClipboardReader::Source source, std::size_t limit) {
        if (!ready_) return failed();
        const xcb_atom_t selection = source == ClipboardReader::Source::clipboard ? clipboard_ : xcb_atom_t{XCB_ATOM_PRIMARY};
        for (const xcb_atom_t target : {utf8_, xcb_atom_t{XCB_ATOM_STRING}, text_}) {
            xcb_convert_selection(c_.get(), window_, selection, target, property_, XCB_CURRENT_TIME);
            xcb_flush(c_.get());
            const std::optional<xcb_atom_t> answered = awaitNotify();
            // No answer in time: no other form will come either.
            if (!answered) return failed();
            if (*answered != XCB_ATOM_NONE) return take(limit);
        }
        // Refused in every text form, which is also how the server answers
        // for a selection nobody holds.
        return empty();
    }

    // Takes the rest of an incremental transfer that the read gave up on
    // (the text too long), dropping it: a holder writes each next piece
    // only once the last is deleted, and one that is never told the
    // transfer is over (an empty piece taken) waits for good, and answers
    // nobody else meanwhile. Each piece is waited for as long as the read's
    // timeout; the whole for drainLimit at most.
    void finish() {
        if (!unfinished_) return;
        unfinished_ = false;
        const Clock::time_point end = Clock::now() + drainLimit;
        while (Clock::now() < end) {
            deadline_ = std::min(Clock::now() + pieceTimeout_, end);
            if (!awaitNewPiece()) return;
            X11Reply<xcb_get_property_reply_t> piece = measure();
            drop();
            if (!piece || piece->bytes_after == 0) return;
        }
    }

private:
    // The property the holder put its answer in (none when it refused the
    // form), or nothing when no answer came in time.
    std::optional<xcb_atom_t> awaitNotify() {
        while (X11Reply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
            return reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property;
        }
        return std::nullopt;
    }

    // Whether the holder wrote its next piece of an incremental transfer
    // before the deadline.
    bool awaitNewPiece() {
        while (X11Reply<xcb_generic_event_t> event = nextEvent()) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->atom == property_ && change->state == XCB_PROPERTY_NEW_VALUE) return true;
        }
        return false;
    }

    X11Reply<xcb_generic_event_t> nextEvent() {
        const int fd = xcb_get_file_descriptor(c_.get());
        while (true) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) return X11Reply<xcb_generic_event_t>(event);
            if (xcb_connection_has_error(c_.get()) != 0) return nullptr;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        }
    }

    // The property's type and its length in bytes, without its contents.
    X11Reply<xcb_get_property_reply_t> measure() {
        return X11Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
            c_.get(), xcb_get_property(c_.get(), 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    }

    // The whole property, `bytes` long, deleted as it is read: for an
    // incremental holder, the deletion asks for the next piece.
    std::optional<std::string> takeWhole(std::size_t bytes) {
        const auto words = static_cast<std::uint32_t>((bytes + 3) / 4);
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c_.get(), xcb_get_property(c_.get(), 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
        if (!reply || reply->format != 8) return std::nullopt;
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    void drop() {
        xcb_delete_property(c_.get(), window_, property_);
        xcb_flush(c_.get());
    }

    ClipboardRead take(std::size_t limit) {
        X11Reply<xcb_get_property_reply_t> head = measure();
        if (!head) return failed();
        if (head->type == incr_) return takeIncrementally(limit);
        const std::size_t size = head->bytes_after;
        if (size > limit) {
            drop();
            return tooLarge(size, true);
        }
        std::optional<std::string> bytes = takeWhole(size);
        if (!bytes) return failed();
        return decoded(head->type, std::move(*bytes));
    }

    // ICCCM's INCR: the property first holds the total size (a lower bound,
    // by the convention; some holders, xclip among them, give none), then,
    // after each deletion, the next piece, until an empty one ends it. The
    // transfer is started whatever the announcement says, so that the
    // holder is never left waiting for a deletion: a text announced or
    // found too long is refused at once and the rest left to finish().
    ClipboardRead takeIncrementally(std::size_t limit) {
        X11Reply<xcb_get_property_reply_t> announced(xcb_get_property_reply(
            c_.get(), xcb_get_property(c_.get(), 0, window_, property_, incr_, 0, 1), nullptr));
        std::optional<std::uint32_t> total;
        if (announced && announced->format == 32 && xcb_get_property_value_length(announced.get()) >= 4) {
            std::uint32_t value = 0;
            std::memcpy(&value, xcb_get_property_value(announced.get()), sizeof value);
            total = value;
        }
        // The deletion asks for the first piece.
        drop();
        unfinished_ = true;
        if (total && *total > limit) return tooLarge(*total, true);
        std::string bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        while (true) {
            if (!awaitNewPiece()) {
                // The holder stopped sending: there is nothing left to take.
                unfinished_ = false;
                return failed();
            }
            X11Reply<xcb_get_property_reply_t> piece = measure();
            if (!piece) return failed();
            const std::size_t size = piece->bytes_after;
            if (bytes.size() + size > limit) {
                // This piece is dropped as the rest will be.
                drop();
                return tooLarge(bytes.size() + size, false);
            }
            std::optional<std::string> more = takeWhole(size);
            xcb_flush(c_.get());
            if (!more) return failed();
            if (more->empty()) {
                unfinished_ = false;
                break;
            }
            type = piece->type;
            bytes += *more;
        }
        return decoded(type, std::move(bytes));
    }

    ClipboardRead decoded(xcb_atom_t type, std::string bytes) const {
        ClipboardRead read;
        read.outcome = ClipboardRead::Outcome::text;
        if (type == utf8_) {
            read.text = std::move(bytes);
        } else if (type == compoundText_) {
            read.text = utf8FromCompoundText(bytes);
        } else {
            read.text = text::utf8FromLatin1(bytes);
        }
        return read;
    }

    OwnedConnection c_;
    Clock::time_point deadline_;
    Duration pieceTimeout_;
    bool ready_ = false;
    // An incremental transfer was started and its empty last piece not taken.
    bool unfinished_ = false;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t text_ = XCB_ATOM_NONE;
    xcb_atom_t compoundText_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
};

}  // namespace

X11ClipboardReader::X11ClipboardReader(Scheduler& scheduler, std::string displayName, Duration timeout)
    : scheduler_(scheduler), displayName_(std::move(displayName)), timeout_(timeout) {}

ClipboardRead X11ClipboardReader::readNow(const std::string& displayName, Source source, std::size_t byteLimit,
                                          Duration timeout, const std::function<void(const ClipboardRead&)>& answered) {
    Transfer transfer(displayName, timeout);
    ClipboardRead read = transfer.read(source, byteLimit);
    if (answered) answered(read);
    transfer.finish();
    return read;
}

void X11ClipboardReader::readText(Source source, std::size_t byteLimit, Answer answer) {
    scheduler_.runInBackground(
        [&scheduler = scheduler_, display = displayName_, timeout = timeout_, source, byteLimit,
         answer = std::move(answer)] {
            // Answered before the rest of a text too long is taken: the
            // field says why at once, however long the holder takes.
            readNow(display, source, byteLimit, timeout, [&scheduler, &answer](const ClipboardRead& read) {
                scheduler.post([answer, read] { answer(read); });
            });
        },
        "clipboard read");
}

}  // namespace quorvale
