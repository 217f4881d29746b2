#pragma once

#include <xcb/randr.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop.h"
#include "platform/x11/desktop_entry_index.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_geometry.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

// One RandR monitor as the backend sees it.
struct X11Monitor {
    // The monitor's name atom: stable while the server runs, and unique.
    std::uint32_t number = 0;
    std::string name;
    RootRect bounds;
    bool primary = false;
    // Millimetres, as the server states them.
    Size physicalSize;
    std::vector<std::uint32_t> outputs;
};

// The real desktop on an X server with an EWMH window manager: screens from
// RandR monitors, windows and applications from the window manager's client
// lists, writes as requests to the window manager. Every call may come from
// any thread.
//
//     auto desk = X11Desktop::open(NotificationCenter::defaultCenter());
//     Desktop desktop = desk->desktop(scheduler);
//     // in the event loop, whenever desk->fileDescriptor() is readable:
//     desk->processPendingEvents();
class X11Desktop final : public Screens, public Accessibility, public WindowServer, public Applications {
public:
    // How long a write waits for the window manager to apply it.
    static constexpr std::chrono::milliseconds kWriteTimeout{250};

    // Connects to `displayName` ($DISPLAY when empty); nullptr, with the
    // reason in `error`, when no display answers.
    static std::unique_ptr<X11Desktop> open(NotificationCenter& notifications, const std::string& displayName = {},
                                            std::string* error = nullptr);
    X11Desktop(std::unique_ptr<X11Connection> connection, NotificationCenter& notifications);
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    Desktop desktop(Scheduler& scheduler);
    X11Connection& connection() { return *connection_; }

    // For the program's event loop: the descriptor to watch, and what to call
    // when it is readable. Screen and activation changes are posted from here.
    int fileDescriptor() const { return connection_->fileDescriptor(); }
    void processPendingEvents() { connection_->processPendingEvents(); }
    // Called from any thread when a change waits for processPendingEvents
    // although the descriptor may not turn readable for it (see
    // X11Connection::setWakeUp); the event loop should schedule a call, not
    // make it from inside.
    void setWakeUp(std::function<void()> wakeUp) { connection_->setWakeUp(std::move(wakeUp)); }

    // The monitors, the primary one first; the whole root window when RandR
    // lists none.
    std::vector<X11Monitor> monitors() const;
    // Without `withNames` the monitors come back unnamed, a round trip sooner.
    std::vector<X11Monitor> monitors(bool withNames) const;
    X11CoordinateSpace coordinateSpace() const;
    // The coordinate space as the screens read last have it, while they still
    // answer (see CachedScreens); nothing otherwise.
    std::optional<X11CoordinateSpace> cachedCoordinateSpace() const;

    // The monitors asked for now and read later, so that the request can
    // share a round trip with others.
    struct MonitorsRequest {
        xcb_randr_get_monitors_cookie_t monitors{};
        xcb_randr_get_output_primary_cookie_t primary{};
        bool sent = false;
    };
    MonitorsRequest requestMonitors() const;
    std::vector<X11Monitor> fetchMonitors(const MonitorsRequest& request, bool withNames) const;
    X11CoordinateSpace coordinateSpaceFrom(const MonitorsRequest& request) const;

    // --- Screens ---
    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::string* error = nullptr) const override;
    std::uint32_t mainDisplayId() const override;
    Rect displayBounds(std::uint32_t displayId) const override;
    DisplayHardware displayHardware(std::uint32_t displayId) const override;

    // --- Accessibility ---
    bool isProcessTrusted() const override;
    AXElement applicationElement(pid_t pid) const override;
    AXError pidOf(const AXElement& element, pid_t& pid) const override;
    AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                               AXAttributeValue& out) const override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXAttributeValue& value) override;
    AXError performAction(const AXElement& element, const std::string& action) override;
    AXError sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const override;

    // --- WindowServer ---
    std::optional<std::vector<WindowServerEntry>> onScreenWindows() const override;

    // --- Applications ---
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    pid_t currentProcessId() const override;
    bool activate(pid_t pid) override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;

private:
    struct Snapshot;
    // The managed windows front to back, read with `fields`.
    Snapshot snapshot(unsigned fields) const;
    Snapshot readSnapshot(unsigned fields) const;
    std::vector<ScreenInfo> screensFrom(const std::vector<X11Monitor>& monitors) const;
    std::optional<xcb_window_t> activeWindow() const;

    // A window element's window, read with `fields`, checked to be a managed
    // window of the element's process.
    AXError windowOf(const AXElement& element, unsigned fields, X11WindowState& out) const;
    AXError copyWindowAttribute(const X11WindowState& window, const std::string& attribute,
                                const X11CoordinateSpace& space,
                                AXAttributeValue& out) const;
    AXError copyApplicationAttribute(pid_t pid, const std::string& attribute, AXAttributeValue& out) const;
    // `window` read with its states and size hints; `space` as it stood before.
    AXError writeFrame(X11WindowState window, const X11CoordinateSpace& space, std::optional<Point> position,
                       std::optional<Size> size);
    // The whole frame a window manager makes of `requested` for `window`, by
    // the window's size hints: what a write of it waits for.
    static RootRect constrainedFrame(const X11WindowState& window, RootRect requested);
    AXError writeState(const X11WindowState& window, xcb_atom_t state, bool on);
    AXError writeMinimized(const X11WindowState& window, bool minimized);
    AXError raise(const X11WindowState& window);
    // Iconifies, or restores, every window of the application.
    bool setApplicationHidden(pid_t pid, bool hidden);

    void requestActivation(xcb_window_t window) const;
    void requestIconify(xcb_window_t window) const;
    void requestUnmaximize(xcb_window_t window) const;
    // Waits, at most kWriteTimeout, until `done` holds. `done` is looked at
    // again whenever an event about `subject` arrives; once the window
    // manager has answered (an event came) and then gone quiet, the wait
    // ends even if `done` never holds: a window manager that adjusts a
    // request (size increments, minimum sizes) has answered all the same.
    // With `settle`, the wait goes on after `done` until the window manager
    // is quiet: a state change comes first and the geometry that goes with
    // it (full screen) follows. With `configuresBefore`, only a
    // ConfigureNotify counts as the answer: a property the client or the
    // window manager changes meanwhile says nothing about a move, and a
    // window manager slow to apply it must not be taken for one that is done.
    AXError awaitApplied(xcb_window_t subject, std::uint64_t eventsBefore,
                         const std::function<AXError(bool& done)>& done, bool settle = false,
                         std::optional<std::uint64_t> configuresBefore = std::nullopt) const;

    RunningApplication applicationInfo(pid_t pid, const std::vector<const X11WindowState*>& windows) const;
    ApplicationIdentity identityOf(const X11WindowState& window) const;
    const DesktopEntryIndex& entries() const;
    bool isUserWindow(const X11WindowState& window) const;
    bool isHidden(const X11WindowState& window) const;
    void onEvent(const xcb_generic_event_t& event);
    void postActivationIfChanged();

    std::unique_ptr<X11Connection> connection_;
    NotificationCenter& notifications_;
    mutable std::once_flag entriesOnce_;
    mutable std::unique_ptr<DesktopEntryIndex> entries_;
    std::atomic<bool> screensChangePending_{false};
    std::atomic<bool> activationChangePending_{false};
    std::mutex activeMutex_;
    pid_t lastActivePid_ = 0;

    // A window read for one attribute usually has its next attribute read a
    // moment later ("AXPosition", then "AXSize"): the state read first
    // answers for both while nothing can have changed — no event about the
    // window or the root came, this program wrote nothing, and it is younger
    // than a few milliseconds. Writes always read afresh.
    struct CachedWindow {
        X11WindowState state;
        unsigned fields = 0;
        std::uint64_t windowEvents = 0;
        std::uint64_t rootEvents = 0;
        std::uint64_t writes = 0;
        std::chrono::steady_clock::time_point readAt;
    };
    AXError cachedWindowOf(const AXElement& element, unsigned fields, X11WindowState& out) const;
    void forgetReads() { writes_.fetch_add(1); }
    // Forgets the reads when a change starts and again when it ends.
    struct ForgetReadsAround {
        explicit ForgetReadsAround(X11Desktop& desktop) : desktop_(desktop) { desktop_.forgetReads(); }
        ~ForgetReadsAround() { desktop_.forgetReads(); }
        ForgetReadsAround(const ForgetReadsAround&) = delete;
        ForgetReadsAround& operator=(const ForgetReadsAround&) = delete;
        X11Desktop& desktop_;
    };
    mutable std::mutex cacheMutex_;
    mutable std::unordered_map<xcb_window_t, CachedWindow> cache_;
    std::atomic<std::uint64_t> writes_{0};

    // The screens likewise: the monitors, usable frames and the main screen
    // read once answer every ask until an event about the root or the
    // screens came, this program wrote something, or 20 ms passed.
    struct ScreensKey {
        std::uint64_t rootEvents = 0;
        std::uint64_t writes = 0;
        std::uint64_t screenChanges = 0;
        std::chrono::steady_clock::time_point at;
        bool sameAs(const ScreensKey& earlier) const;
    };
    struct CachedScreens {
        ScreensKey key;
        std::vector<X11Monitor> monitors;
        std::vector<ScreenInfo> screens;
        struct Main {
            ScreenInfo screen;
        };
        std::optional<Main> main;
    };
    ScreensKey screensKey() const;
    CachedScreens currentScreens(const ScreensKey& key) const;
    struct CachedSnapshot {
        std::shared_ptr<const Snapshot> snapshot;
        unsigned fields = 0;
        std::uint64_t generation = 0;  // the connection's events read
        std::uint64_t writes = 0;
        std::chrono::steady_clock::time_point at;
    };
    mutable std::mutex snapshotMutex_;
    mutable std::optional<CachedSnapshot> snapshotCache_;
    mutable std::mutex screensCacheMutex_;
    mutable std::optional<CachedScreens> screensCache_;
    std::atomic<std::uint64_t> screenChanges_{0};
};

}  // namespace quorvale
