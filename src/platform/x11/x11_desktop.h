// The X11 backend assembled: one connection to the display and the desktop parts over it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/x11/desktop_entry_index.h"
#include "platform/x11/x11_accessibility.h"
#include "platform/x11/x11_applications.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_window_server.h"

namespace quorvale {

class DesktopEntryFollower;
class X11DesktopShared;

// The real desktop on an X server with an EWMH window manager: screens from
// RandR monitors, windows and applications from the window manager's client
// lists, writes as requests to the window manager. Every call may come from
// any thread.
//
//     auto desk = X11Desktop::open(NotificationCenter::defaultCenter());
//     Desktop desktop = desk->desktop(scheduler);
//     // in the event loop, whenever desk->fileDescriptor() is readable:
//     desk->processPendingEvents();
class X11Desktop {
public:
    // How long a write waits for the window manager to apply it.
    static constexpr std::chrono::milliseconds kWriteTimeout{250};

    // Connects to `displayName` ($DISPLAY when empty); nullptr, with the
    // reason in `error`, when no display answers.
    static std::unique_ptr<X11Desktop> open(NotificationCenter& notifications, const std::string& displayName = {},
                                            std::string* error = nullptr);
    X11Desktop(std::unique_ptr<X11Connection> connection, NotificationCenter& notifications);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    Desktop desktop(Scheduler& scheduler);
    // Starts reading the installed applications' desktop entries on a
    // thread of its own, or takes over `ahead`, a reading started before the
    // display was opened; the first look at the running applications waits
    // only for what is left of it.
    void readInstalledApplicationsAhead(std::unique_ptr<DesktopEntryIndexAhead> ahead = nullptr);
    // From now on, for as long as the returned object lives, an application
    // installed, removed or changed while the program runs is known by its
    // desktop entry (see DesktopEntryFollower), heard on `scheduler`'s main
    // queue. Main thread; the object must go before this desktop and the
    // scheduler's event loop.
    [[nodiscard]] std::unique_ptr<DesktopEntryFollower> followInstalledApplications(Scheduler& scheduler);
    X11Connection& connection() { return *connection_; }
    X11Screens& screens() { return *screens_; }
    X11Accessibility& accessibility() { return *accessibility_; }
    X11WindowServer& windowServer() { return *windowServer_; }
    X11Applications& applications() { return *applications_; }

    // Whether a compositing manager runs (X11Connection::compositingManagerRuns);
    // when one starts or stops, `compositingManagerChanged` is posted, and
    // `trayHostChanged` when a system tray does.
    bool compositingManagerRuns() const { return connection_->compositingManagerRuns(); }

    // For the program's event loop: the descriptor to watch, and what to call
    // when it is readable. Screen, activation, compositing and tray changes
    // are posted from here.
    int fileDescriptor() const { return connection_->fileDescriptor(); }
    std::size_t processPendingEvents() { return connection_->processPendingEvents(); }
    // Called from any thread when a change waits for processPendingEvents
    // although the descriptor may not turn readable for it (see
    // X11Connection::setWakeUp); the event loop should schedule a call, not
    // make it from inside.
    void setWakeUp(std::function<void()> wakeUp) { connection_->setWakeUp(std::move(wakeUp)); }

private:
    void noteSelectionOwner(const xcb_generic_event_t& event);

    std::unique_ptr<X11Connection> connection_;
    NotificationCenter& notifications_;
    std::unique_ptr<X11DesktopShared> shared_;
    std::unique_ptr<X11Screens> screens_;
    std::unique_ptr<X11Accessibility> accessibility_;
    std::unique_ptr<X11WindowServer> windowServer_;
    std::unique_ptr<X11Applications> applications_;
};

}  // namespace quorvale
