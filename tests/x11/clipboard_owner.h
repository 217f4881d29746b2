// The clipboard held as a program the person copied from holds it: in one property or by ICCCM's INCR, with or
// without its size, answering everyone at once or one requestor at a time as xclip does.
#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "x11/x11_fixture.h"

namespace quorvale::testing {

// How a clipboard holder goes about an incremental handover, beyond what
// ClipboardOwner is given.
struct ClipboardHolderManner {
    // False: the INCR announcement holds no size at all, as xclip's does.
    bool saysSize = true;
    // While a handover is under way, every other request waits for its
    // end, as with xclip: a requestor that never takes the last piece
    // leaves the holder answering nobody.
    bool oneAtATime = false;
    // Each piece after the first `pacedAfter` bytes comes this much
    // later: a holder slower than the reader.
    std::chrono::milliseconds pace{0};
    std::size_t pacedAfter = 0;
};

// The CLIPBOARD selection held, from construction until destruction, by a
// window of the test's own on a connection and thread of its own, as a
// program the person copied `text` from holds it: it offers UTF-8 text and
// hands all of it over in one property when asked, or, with a `piece` size,
// in pieces of that size by ICCCM's INCR, announcing `announced` bytes (the
// text's size unless given; the convention makes it a lower bound). Holds
// it from construction; owns() says whether the server agreed.
class ClipboardOwner {
public:
    using Manner = ClipboardHolderManner;

    explicit ClipboardOwner(X11Connection& x, std::string text, std::size_t piece = 0,
                            std::optional<std::uint32_t> announced = std::nullopt, Manner manner = {})
        : text_(std::move(text)), piece_(piece), announced_(announced), manner_(manner),
          c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_.get()) != 0) return;
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        utf8_ = atom("UTF8_STRING");
        incr_ = atom("INCR");
        window_ = xcb_generate_id(c_.get());
        xcb_create_window(c_.get(), XCB_COPY_FROM_PARENT, window_, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c_.get(), window_, clipboard_, XCB_CURRENT_TIME);
        X11Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c_.get(), xcb_get_selection_owner(c_.get(), clipboard_), nullptr));
        owns_ = owner && owner->owner == window_;
        if (owns_) server_ = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        if (server_.joinable()) server_.join();
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool owns() const { return owns_; }
    // How many times a program was handed the text, or its first piece.
    int handedOver() const { return handedOver_; }
    // How many pieces of an incremental handover were written, the empty
    // one that ends it included.
    int piecesWritten() const { return piecesWritten_; }
    // How many incremental handovers reached their end: the requestor took
    // every piece, down to the empty last one, and let the holder go.
    int handoversEnded() const { return handoversEnded_; }

private:
    xcb_atom_t atom(const char* name) {
        X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c_.get(), xcb_intern_atom(c_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void serve() {
        const int fd = xcb_get_file_descriptor(c_.get());
        while (!stop_ && xcb_connection_has_error(c_.get()) == 0) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) {
                if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                    const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                    if (manner_.oneAtATime && increment_) {
                        waiting_.push_back(request);
                    } else {
                        answer(request);
                    }
                } else if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                    continueIncrement(*reinterpret_cast<xcb_property_notify_event_t*>(event));
                }
                std::free(event);
            }
            while (!increment_ && !waiting_.empty()) {
                answer(waiting_.front());
                waiting_.pop_front();
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        // A requestor of the old kind names no property: the target is its name.
        const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        if (request.target == targets_) {
            const xcb_atom_t offered[] = {targets_, utf8_};
            xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                offered);
        } else if (request.target == utf8_ && piece_ > 0) {
            // The requestor's deletion of each piece asks for the next.
            const std::uint32_t deletions = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_.get(), request.requestor, XCB_CW_EVENT_MASK, &deletions);
            const std::uint32_t size = announced_.value_or(static_cast<std::uint32_t>(text_.size()));
            xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, incr_, 32,
                                manner_.saysSize ? 1 : 0, &size);
            increment_ = Increment{request.requestor, property, 0};
            ++handedOver_;
        } else if (request.target == utf8_) {
            xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                                static_cast<std::uint32_t>(text_.size()), text_.data());
            ++handedOver_;
        } else {
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(c_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c_.get());
    }

    void continueIncrement(const xcb_property_notify_event_t& change) {
        if (!increment_ || change.window != increment_->requestor || change.atom != increment_->property ||
            change.state != XCB_PROPERTY_DELETE) {
            return;
        }
        if (manner_.pace.count() > 0 && increment_->sent >= manner_.pacedAfter) std::this_thread::sleep_for(manner_.pace);
        const std::size_t size = std::min(piece_, text_.size() - increment_->sent);
        xcb_change_property(c_.get(), XCB_PROP_MODE_REPLACE, increment_->requestor, increment_->property, utf8_, 8,
                            static_cast<std::uint32_t>(size), text_.data() + increment_->sent);
        ++piecesWritten_;
        increment_->sent += size;
        if (size == 0) {
            increment_.reset();
            ++handoversEnded_;
        }
        xcb_flush(c_.get());
    }

    struct Increment {
        xcb_window_t requestor;
        xcb_atom_t property;
        std::size_t sent;
    };

    std::string text_;
    std::size_t piece_ = 0;
    std::optional<std::uint32_t> announced_;
    Manner manner_;
    std::optional<Increment> increment_;
    std::deque<xcb_selection_request_event_t> waiting_;
    OwnedXcbConnection c_;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> handedOver_{0};
    std::atomic<int> piecesWritten_{0};
    std::atomic<int> handoversEnded_{0};
    std::thread server_;
};

}  // namespace quorvale::testing
