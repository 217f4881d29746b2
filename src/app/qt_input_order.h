// Hot-key work put in its place among the input Qt delivers: by server time, with a mark on Qt's connection for when nothing newer comes.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace quorvale {

// Qt reads its X events on a connection of its own, the program's grabs
// read theirs on another, and the two are read in no set order: on a busy
// machine Return typed into a window and a hot key typed right after it
// arrive together, and the hot key could be acted on first, or after
// Escape typed later still. Work given to `after` with the hot key's server
// time runs just before Qt delivers the first key or button event that is
// newer, or, when none comes, once a mark sent to a window of Qt's
// connection has come back: the server queues the mark behind every event
// it had sent Qt, and Qt delivers what it read before the mark in the same
// pass, so the work is posted from there to a later turn. The mark is best
// sent on the hot keys' own connection (`marksFrom`): sent on Qt's, it waits
// at the server behind what Qt asked for before it, the picture of a window
// being painted, say, for up to tens of milliseconds.
//
// Main thread only, once Qt's application runs on the xcb platform (create
// answers nothing on any other). Work still waiting when it is destroyed is
// dropped.
class QtInputOrder final : public QAbstractNativeEventFilter {
public:
    static std::unique_ptr<QtInputOrder> create(xcb_connection_t* marksFrom = nullptr);
    ~QtInputOrder() override;
    QtInputOrder(const QtInputOrder&) = delete;
    QtInputOrder& operator=(const QtInputOrder&) = delete;

    void after(std::uint32_t serverTime, std::function<void()> work);
    // Told of every event before Qt delivers it (InputOrderedApplication).
    void beforeDelivery(const QEvent& event);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Waiting {
        std::uint32_t mark = 0;
        std::uint32_t serverTime = 0;
        std::function<void()> work;
        // Its mark came back: it runs on the next turn, unless a newer
        // event is delivered before that.
        bool due = false;
    };

    QtInputOrder(xcb_connection_t* connection, xcb_connection_t* marksFrom, xcb_window_t window, xcb_atom_t mark);
    void runDue();

    xcb_connection_t* connection_;
    xcb_connection_t* marksFrom_;
    // An input-only window nobody maps: the marks' address.
    xcb_window_t window_;
    xcb_atom_t mark_;
    std::uint32_t sent_ = 0;
    std::deque<Waiting> waiting_;
    // What a posted runDue holds: it does nothing once the order is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Qt's application, showing each event to the input order before it is
// delivered: the one place that sees events ahead of every event filter,
// a recorder's included.
class InputOrderedApplication final : public QApplication {
public:
    InputOrderedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void setInputOrder(QtInputOrder* order) { order_ = order; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QtInputOrder* order_ = nullptr;
};

}  // namespace quorvale
