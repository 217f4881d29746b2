// The X11 applications: processes that own managed client windows, named from their desktop entries.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "platform/applications.h"
#include "platform/notification_center.h"
#include "platform/x11/x11_app_launches.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

class X11DesktopShared;

// The running applications are the processes that own managed client
// windows, those of one application id taken together (see
// RunningApplication), in the order their first window was mapped; the
// frontmost one owns the active window. Activating and hiding are requests
// to the window manager and wait at most X11Desktop::kWriteTimeout for it.
// A change of the active application is posted as
// notification_names::applicationActivated from
// X11Connection::processPendingEvents. Installed applications are the
// desktop entries; a window icon is read from _NET_WM_ICON of the
// application's windows, the front one first. Every call may come from any
// thread.
class X11Applications final : public Applications {
public:
    X11Applications(X11DesktopShared& shared, NotificationCenter& notifications);
    X11Applications(const X11Applications&) = delete;
    X11Applications& operator=(const X11Applications&) = delete;

    std::vector<RunningApplication> runningApplications() const override;
    // The application of the active window; while no window is active, the
    // one last made active, as long as it shows windows.
    std::optional<RunningApplication> frontmostApplication() const override;
    pid_t currentProcessId() const override;
    std::optional<InstalledApplication> installedApplication(const std::string& bundleIdentifier) const override;
    // Counts the readings of the desktop entries since the first.
    std::uint64_t installedApplicationsGeneration() const override;
    // Any event about a window, read by now: a window mapped, gone or
    // renamed is one.
    std::optional<std::uint64_t> runningApplicationsGeneration() const override;
    std::optional<IconPixels> windowIcon(const std::string& bundleIdentifier, int preferredSide) const override;
    bool activate(pid_t pid) override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    // _NET_CLOSE_WINDOW for each of the application's windows, as a close
    // button would ask; the process is never signalled.
    bool terminate(pid_t pid) override;
    // Runs the desktop entry's Exec (see X11AppLaunches); a launch that
    // should activate activates the application once it appears. Window
    // managers may still give a new window the focus without being asked.
    bool openApplication(const std::string& bundleIdentifier, bool activates, LaunchCompletion completion) override;
    // Runs the Exec of the entry's "new-window" action (see X11AppLaunches).
    bool runNewWindowAction(const std::string& bundleIdentifier) override;
    // Through the XTEST extension, which types into whatever has the focus:
    // so the focused window's owner is checked just before each press. The
    // release of a press that went out goes out wherever the focus has gone
    // since: a key the server keeps down repeats into the focused window.
    // Only key 45 ("N") is known; command and control both press Control,
    // the modifier applications here bind their window commands to.
    bool postKeyEvent(pid_t pid, std::uint16_t keyCode, std::uint64_t modifiers, bool keyDown) override;
    // Through XTEST as well, each character as the key (with Shift when the
    // keyboard needs it) that the keyboard map gives its keysym, or a blank
    // key lent to it for the moment (X11KeyLoans), each control key as
    // Control and its letter's key; the focus check and all the keys happen
    // with the server held. Untypeable: a control character in the text, or
    // more characters the map lacks than it has blank keys.
    TypedText typeText(pid_t pid, const std::string& text, std::string_view controlKeys) override;
    // The owner of the focused window (or of one it lies in), asked of the server.
    std::optional<pid_t> focusedProcess(pid_t pid) const override;

    // For the connection's event handler, under its event lock: defers a
    // look at whether another application became active.
    void noteEvent(const xcb_generic_event_t& event);

private:
    // Iconifies, or restores, every window of the application.
    bool setApplicationHidden(pid_t pid, bool hidden);
    void postActivationIfChanged();
    // The processes of the application of `pid`, `pid` among them.
    std::vector<pid_t> processesOf(pid_t pid) const;
    // The window of one of the processes that has the keyboard focus, or
    // that the focused window lies in (the one that names its process);
    // none when the focus is elsewhere. Read from the server, not the event
    // cache.
    xcb_window_t focusOwnedBy(const std::vector<pid_t>& processes) const;

    X11DesktopShared& shared_;
    X11Connection& connection_;
    NotificationCenter& notifications_;
    std::atomic<bool> activationChangePending_{false};
    mutable std::mutex activeMutex_;
    pid_t lastActivePid_ = 0;
    // The applications a key press went out for whose release has not.
    std::mutex keysMutex_;
    std::vector<pid_t> keysDown_;
    // Last: its watches use the members above until its destructor returns.
    std::unique_ptr<X11AppLaunches> launches_;
};

}  // namespace quorvale
