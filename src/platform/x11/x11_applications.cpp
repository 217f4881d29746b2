// The X11 applications: processes that own managed client windows, activated, hidden and closed through the window manager.
#include "platform/x11/x11_applications.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/notification_names.h"
#include "platform/x11/desktop_entry_exec.h"
#include "platform/x11/x11_desktop_shared.h"
#include "platform/x11/x11_window_icon.h"

namespace quorvale {

namespace {

using Snapshot = X11DesktopShared::Snapshot;

// How much of a window's _NET_WM_ICON is read: room for a few images up to
// the largest side taken, so that a client cannot make us fetch without end.
constexpr std::uint32_t kMaxWindowIconWords = 4 * (2 + kMaxWindowIconSide * kMaxWindowIconSide);

// The application of the process `pid`, as the snapshot shows it.
RunningApplication applicationInfo(const X11DesktopShared& shared, const Snapshot& snap, pid_t pid) {
    RunningApplication app;
    app.pid = snap.applicationPid(pid);
    const std::vector<const X11WindowState*> windows = snap.windowsOf(pid);
    std::vector<const X11WindowState*> userWindows;
    for (const X11WindowState* w : windows) {
        if (shared.isUserWindow(*w)) userWindows.push_back(w);
    }
    // Processes that show only docks or desktops are agents, not
    // applications people switch to.
    app.activationPolicy = userWindows.empty() ? ActivationPolicy::accessory : ActivationPolicy::regular;
    if (const auto identity = snap.identities.find(app.pid); identity != snap.identities.end()) {
        app.bundleIdentifier = identity->second.bundleIdentifier;
        app.localizedName = identity->second.localizedName;
    }
    app.isHidden = !userWindows.empty() &&
                   std::all_of(userWindows.begin(), userWindows.end(), [&](const auto* w) { return shared.isHidden(*w); });
    return app;
}

}  // namespace

X11Applications::X11Applications(X11DesktopShared& shared, NotificationCenter& notifications)
    : shared_(shared), connection_(shared.connection()), notifications_(notifications) {
    if (auto active = shared_.activeWindow()) {
        lastActivePid_ = readWindowState(connection_, *active, X11WindowState::owner).pid;
    }
    launches_ = std::make_unique<X11AppLaunches>(
        [&shared] { return shared.entries(); },
        [this](const std::string& bundleIdentifier) -> std::optional<RunningApplication> {
            for (RunningApplication& app : runningApplications()) {
                if (app.bundleIdentifier == bundleIdentifier) return std::move(app);
            }
            return std::nullopt;
        },
        std::chrono::seconds(15));
}

void X11Applications::noteEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    const bool activeChanged =
        property.window == connection_.root() && property.atom == connection_.ewmh()->_NET_ACTIVE_WINDOW;
    if (activeChanged && !activationChangePending_.exchange(true)) {
        connection_.defer([this] {
            activationChangePending_ = false;
            postActivationIfChanged();
        });
    }
}

void X11Applications::postActivationIfChanged() {
    const auto active = shared_.activeWindow();
    if (!active) return;
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    const auto it = std::find_if(snap.windows.begin(), snap.windows.end(),
                                 [&](const X11WindowState& w) { return w.window == *active; });
    if (it == snap.windows.end() || it->pid == 0) return;
    const pid_t application = snap.applicationPid(it->pid);
    {
        std::lock_guard lock(activeMutex_);
        // Read at start as the active window's own process, which may be
        // another of the application's.
        if (application == snap.applicationPid(lastActivePid_)) return;
        lastActivePid_ = application;
    }
    notifications_.post(notification_names::applicationActivated, applicationInfo(shared_, snap, application));
}

std::vector<RunningApplication> X11Applications::runningApplications() const {
    if (connection_.isBroken()) return {};
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    std::vector<RunningApplication> out;
    for (pid_t pid : snap.applicationsInMappingOrder) out.push_back(applicationInfo(shared_, snap, pid));
    return out;
}

std::optional<RunningApplication> X11Applications::frontmostApplication() const {
    if (connection_.isBroken()) return std::nullopt;
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    if (snap.active) {
        for (const auto& w : snap.windows) {
            if (w.window == *snap.active && w.pid != 0) return applicationInfo(shared_, snap, w.pid);
        }
        return std::nullopt;
    }
    // The window manager clears the active window while it hands the focus
    // from one window to the next, also between two of one application's:
    // no application came forward then, so the one last made active still
    // is, while it shows windows. Taken for none, a snap key pressed as a
    // window of this program opened lost the application active before it.
    pid_t last = 0;
    {
        std::lock_guard lock(activeMutex_);
        last = lastActivePid_;
    }
    const pid_t application = snap.applicationPid(last);
    const auto& shown = snap.applicationsInMappingOrder;
    if (last == 0 || std::find(shown.begin(), shown.end(), application) == shown.end()) return std::nullopt;
    return applicationInfo(shared_, snap, application);
}

pid_t X11Applications::currentProcessId() const { return ::getpid(); }

std::uint64_t X11Applications::installedApplicationsGeneration() const { return shared_.entriesGeneration(); }

std::optional<std::uint64_t> X11Applications::runningApplicationsGeneration() const {
    if (connection_.isBroken()) return std::nullopt;
    connection_.readRecentEvents();
    return connection_.windowEventGeneration();
}

std::optional<InstalledApplication> X11Applications::installedApplication(const std::string& bundleIdentifier) const {
    const std::shared_ptr<const DesktopEntryIndex> entries = shared_.entries();
    const DesktopEntry* entry = entries->byId(bundleIdentifier);
    if (!entry) return std::nullopt;
    const bool hasNewWindowAction =
        !desktopEntryExecArguments(entry->newWindowExec, {entry->icon, entry->name, entry->path.string()}).empty();
    return InstalledApplication{entry->id,         entry->name,         entry->icon, entry->path.string(),
                                entry->categories, hasNewWindowAction};
}

std::optional<IconPixels> X11Applications::windowIcon(const std::string& bundleIdentifier, int preferredSide) const {
    if (bundleIdentifier.empty() || connection_.isBroken()) return std::nullopt;
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    for (pid_t pid : snap.applicationsInMappingOrder) {
        if (snap.identities.at(pid).bundleIdentifier != bundleIdentifier) continue;
        const std::vector<const X11WindowState*> windows = snap.windowsOf(pid);
        // The windows people see first, front to back; a dock or desktop
        // window of the same process only when none of them has an icon.
        std::vector<const X11WindowState*> ordered;
        for (const X11WindowState* w : windows) {
            if (shared_.isUserWindow(*w)) ordered.push_back(w);
        }
        for (const X11WindowState* w : windows) {
            if (!shared_.isUserWindow(*w)) ordered.push_back(w);
        }
        for (const X11WindowState* w : ordered) {
            const auto reply = connection_.reply(
                xcb_get_property_reply, connection_.requestProperty(w->window, connection_.ewmh()->_NET_WM_ICON,
                                                                    XCB_ATOM_CARDINAL, kMaxWindowIconWords));
            if (!reply || reply->format != 32) continue;
            const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            const auto count = static_cast<std::size_t>(std::max(xcb_get_property_value_length(reply.get()), 0) / 4);
            if (auto icon = closestWindowIcon(std::span<const std::uint32_t>(words, count), preferredSide)) return icon;
        }
    }
    return std::nullopt;
}

bool X11Applications::activate(pid_t pid) {
    if (connection_.isBroken()) return false;
    // Its window is the active one already (raising a window activates it):
    // the application is in front, and a request would only wait for the
    // window manager to confirm what holds.
    if (const auto active = shared_.activeWindow()) {
        const X11WindowState front =
            readWindowState(connection_, *active, X11WindowState::owner | X11WindowState::states | X11WindowState::types);
        if (front.error == AXError::success && front.pid == pid && shared_.isUserWindow(front) &&
            !shared_.isHidden(front)) {
            return true;
        }
    }
    X11DesktopShared::ForgetReadsAround forget{shared_};
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    const X11WindowState* target = nullptr;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        if (!shared_.isUserWindow(*w)) continue;
        if (!target || (shared_.isHidden(*target) && !shared_.isHidden(*w))) target = w;
    }
    if (!target) return false;
    const xcb_window_t root = connection_.root();
    const xcb_window_t window = target->window;
    const std::uint64_t before = connection_.eventsFor(root);
    shared_.requestActivation(window);
    connection_.flush();
    shared_.awaitApplied(root, before, [&](bool& done) {
        done = shared_.activeWindow() == window;
        return AXError::success;
    });
    return true;
}

bool X11Applications::hide(pid_t pid) { return setApplicationHidden(pid, true); }

bool X11Applications::unhide(pid_t pid) { return setApplicationHidden(pid, false); }

bool X11Applications::terminate(pid_t pid) {
    if (connection_.isBroken()) return false;
    X11DesktopShared::ForgetReadsAround forget{shared_};
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    bool any = false;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        // Never a kill: a window that cannot be asked politely is left open.
        if (!shared_.isUserWindow(*w) || !connection_.takesDeleteWindow(w->window)) continue;
        any = true;
        connection_.sendToWindowManager(w->window, connection_.ewmh()->_NET_CLOSE_WINDOW,
                                        {XCB_CURRENT_TIME, X11DesktopShared::kSourceTool, 0, 0, 0});
    }
    if (any) connection_.flush();
    return any;
}

bool X11Applications::setApplicationHidden(pid_t pid, bool hidden) {
    if (connection_.isBroken()) return false;
    X11DesktopShared::ForgetReadsAround forget{shared_};
    const Snapshot snap = shared_.snapshot(X11WindowState::geometry);
    std::vector<xcb_window_t> windows;
    bool any = false;
    for (const X11WindowState* w : snap.windowsOf(pid)) {
        if (!shared_.isUserWindow(*w)) continue;
        any = true;
        if (shared_.isHidden(*w) != hidden) windows.push_back(w->window);
    }
    if (!any) return false;
    if (windows.empty()) return true;
    // Shown back to front, so that the window that was in front ends in front.
    if (!hidden) std::reverse(windows.begin(), windows.end());
    for (xcb_window_t w : windows) connection_.watch(w);
    const std::uint64_t before = connection_.eventsFor(windows.back());
    for (xcb_window_t w : windows) {
        if (hidden) {
            shared_.requestIconify(w);
        } else {
            shared_.requestActivation(w);
        }
    }
    connection_.flush();
    shared_.awaitApplied(windows.back(), before, [&](bool& done) {
        const auto now = readWindowStates(connection_, windows, X11WindowState::states);
        done = std::all_of(now.begin(), now.end(), [&](const X11WindowState& s) {
            return s.error != AXError::success || shared_.isHidden(s) == hidden;
        });
        return AXError::success;
    });
    return true;
}

}  // namespace quorvale
