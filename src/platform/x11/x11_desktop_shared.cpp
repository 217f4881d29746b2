// The X11 desktop parts' common ground: the managed-window snapshot, naming, and requests to the window manager.
#include "platform/x11/x11_desktop_shared.h"


#include <algorithm>
#include <fstream>
#include <string>

#include "platform/x11/x11_desktop.h"

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After the window manager's first answer to a write, how long it may stay
// silent before the write counts as done as far as it goes.
constexpr milliseconds kQuietAfterAnswer{30};
constexpr milliseconds kPollSlice{5};

// GIO_LAUNCHED_DESKTOP_FILE of a process, when GIO launched that very process
// (children inherit the variable; only the launched process may claim it).
std::string launchedDesktopFile(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return {};
    std::string file, filePid;
    std::string entry;
    while (std::getline(in, entry, '\0')) {
        if (entry.rfind("GIO_LAUNCHED_DESKTOP_FILE=", 0) == 0) file = entry.substr(26);
        if (entry.rfind("GIO_LAUNCHED_DESKTOP_FILE_PID=", 0) == 0) filePid = entry.substr(30);
    }
    return filePid == std::to_string(pid) ? file : std::string();
}

}  // namespace

X11DesktopShared::Snapshot X11DesktopShared::snapshot(unsigned fields) const { return *sharedSnapshot(fields); }

namespace {

// Also what the usable areas (struts) and a snap of any of the windows (size
// hints) need: a few more properties in the same round trip.
constexpr unsigned kSnapshotFields = X11WindowState::owner | X11WindowState::states | X11WindowState::types |
                                     X11WindowState::identity | X11WindowState::struts | X11WindowState::sizeHints;

}  // namespace

std::shared_ptr<const X11DesktopShared::Snapshot> X11DesktopShared::freshSnapshot(unsigned fields) const {
    fields |= kSnapshotFields;
    // A snap asks for the frontmost application, the running ones, the
    // focused window, its frame and the usable areas in a row: one reading
    // answers all while no window changed, this program wrote nothing, and
    // it is a few milliseconds old. The press's own key and focus events
    // must not spoil it.
    constexpr auto kLifetime = std::chrono::milliseconds(20);
    connection_.readRecentEvents();
    const std::uint64_t generation = connection_.windowEventGeneration();
    const std::uint64_t writes = writes_.load();
    std::lock_guard lock(snapshotMutex_);
    if (snapshotCache_ && (snapshotCache_->fields & fields) == fields && snapshotCache_->generation == generation &&
        snapshotCache_->writes == writes && Clock::now() - snapshotCache_->at < kLifetime) {
        return snapshotCache_->snapshot;
    }
    return nullptr;
}

std::shared_ptr<const X11DesktopShared::Snapshot> X11DesktopShared::sharedSnapshot(unsigned fields) const {
    fields |= kSnapshotFields;
    // Taken before the reading: what changes during it spoils it.
    connection_.readRecentEvents();
    const std::uint64_t generation = connection_.windowEventGeneration();
    const std::uint64_t writes = writes_.load();
    const auto now = Clock::now();
    if (auto known = freshSnapshot(fields)) return known;
    auto fresh = std::make_shared<const Snapshot>(readSnapshot(fields));
    std::lock_guard lock(snapshotMutex_);
    snapshotCache_ = CachedSnapshot{fresh, fields, generation, writes, now};
    return fresh;
}

X11DesktopShared::Snapshot X11DesktopShared::readSnapshot(unsigned fields) const {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    // The three lists travel together: one round trip.
    const auto clientsCookie = requestWindowList(connection_, e._NET_CLIENT_LIST);
    const auto stackingCookie = requestWindowList(connection_, e._NET_CLIENT_LIST_STACKING);
    const auto activeCookie = requestWindowList(connection_, e._NET_ACTIVE_WINDOW);
    const std::vector<xcb_window_t> clients = fetchWindowList(connection_, clientsCookie);
    std::vector<xcb_window_t> order = fetchWindowList(connection_, stackingCookie);
    const std::vector<xcb_window_t> active = fetchWindowList(connection_, activeCookie);
    std::reverse(order.begin(), order.end());
    // The stacking list should hold every client; one it misses still counts,
    // behind the others.
    std::vector<xcb_window_t> managed;
    for (xcb_window_t w : order) {
        if (std::find(clients.begin(), clients.end(), w) != clients.end()) managed.push_back(w);
    }
    for (xcb_window_t w : clients) {
        if (std::find(managed.begin(), managed.end(), w) == managed.end()) managed.push_back(w);
    }

    Snapshot snap;
    if (!active.empty() && active.front() != XCB_WINDOW_NONE) snap.active = active.front();
    for (auto& state : readWindowStates(connection_, managed, fields)) {
        if (state.error == AXError::success) snap.windows.push_back(std::move(state));
    }
    std::vector<pid_t> processes;
    for (xcb_window_t w : clients) {
        auto it = std::find_if(snap.windows.begin(), snap.windows.end(),
                               [&](const X11WindowState& s) { return s.window == w; });
        if (it == snap.windows.end() || it->pid == 0) continue;
        if (std::find(processes.begin(), processes.end(), it->pid) == processes.end()) processes.push_back(it->pid);
    }
    // A process is named by its front window that people see, else by its
    // front window (a dock's process has no other).
    std::vector<std::pair<pid_t, std::string>> ids;
    std::map<pid_t, ApplicationIdentity> identities;
    for (pid_t pid : processes) {
        const X11WindowState* naming = nullptr;
        for (const X11WindowState& w : snap.windows) {
            if (w.pid != pid) continue;
            if (!naming || (!isUserWindow(*naming) && isUserWindow(w))) naming = &w;
        }
        const ApplicationIdentity identity = identityOf(*naming);
        ids.emplace_back(pid, identity.bundleIdentifier);
        identities.emplace(pid, identity);
    }
    snap.applicationOf = applicationProcesses(ids);
    for (pid_t pid : processes) {
        if (snap.applicationOf.at(pid) != pid) continue;
        snap.applicationsInMappingOrder.push_back(pid);
        snap.identities.emplace(pid, identities.at(pid));
    }
    return snap;
}

std::optional<xcb_window_t> X11DesktopShared::activeWindow() const {
    auto active = readWindowProperty(connection_, connection_.root(), connection_.ewmh()->_NET_ACTIVE_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE) return std::nullopt;
    return active;
}

bool X11DesktopShared::sameApplication(pid_t a, pid_t b) const {
    if (a == b) return true;
    const auto snap = sharedSnapshot(X11WindowState::geometry);
    return snap->applicationPid(a) == snap->applicationPid(b);
}

bool X11DesktopShared::isUserWindow(const X11WindowState& w) const {
    const xcb_ewmh_connection_t& e = *connection_.ewmh();
    return !w.hasType(e._NET_WM_WINDOW_TYPE_DOCK) && !w.hasType(e._NET_WM_WINDOW_TYPE_DESKTOP);
}

bool X11DesktopShared::isHidden(const X11WindowState& w) const {
    return w.hasState(connection_.ewmh()->_NET_WM_STATE_HIDDEN) || w.icccmState == kIconicState;
}

X11DesktopShared::~X11DesktopShared() = default;

std::shared_ptr<const DesktopEntryIndex> X11DesktopShared::entries() const {
    // Read once, by whoever comes first: a caller that finds the reading
    // ahead under way waits for its end rather than reading twice.
    std::call_once(entriesReadOnce_, [this] {
        std::shared_ptr<const DesktopEntryIndex> read = entriesAhead_ ? entriesAhead_->take() : nullptr;
        if (!read) {
            read = std::make_shared<const DesktopEntryIndex>(DesktopEntryIndex::standardDirectories(),
                                                             DesktopEntryIndex::standardLanguages());
        }
        std::lock_guard lock(entriesMutex_);
        // A reading handed over meanwhile is the newer one.
        if (!entries_) entries_ = std::move(read);
    });
    std::lock_guard lock(entriesMutex_);
    return entries_;
}

void X11DesktopShared::readEntriesAhead(std::unique_ptr<DesktopEntryIndexAhead> ahead) {
    if (entriesAhead_) return;
    entriesAhead_ = ahead ? std::move(ahead) : std::make_unique<DesktopEntryIndexAhead>();
}

bool X11DesktopShared::entriesRead() const {
    std::lock_guard lock(entriesMutex_);
    return entries_ != nullptr;
}

void X11DesktopShared::replaceEntries(std::shared_ptr<const DesktopEntryIndex> entries) {
    {
        std::lock_guard lock(entriesMutex_);
        entries_ = std::move(entries);
    }
    entriesGeneration_.fetch_add(1);
    forgetReads();
}

ApplicationIdentity X11DesktopShared::identityOf(const X11WindowState& w) const {
    WindowIdentityHints hints;
    hints.gtkApplicationId = w.gtkApplicationId;
    hints.kdeDesktopFile = w.kdeDesktopFile;
    hints.launchedDesktopFile = launchedDesktopFile(w.pid);
    hints.wmInstance = w.wmInstance;
    hints.wmClass = w.wmClass;
    return entries()->identify(hints);
}

void X11DesktopShared::requestActivation(xcb_window_t window) const {
    requestActivation(window, activeWindow().value_or(XCB_WINDOW_NONE));
}

void X11DesktopShared::requestActivation(xcb_window_t window, xcb_window_t current) const {
    connection_.sendToWindowManager(window, connection_.ewmh()->_NET_ACTIVE_WINDOW,
                                    {kSourceTool, XCB_CURRENT_TIME, current, 0, 0});
}

void X11DesktopShared::requestIconify(xcb_window_t window) const {
    connection_.sendToWindowManager(window, connection_.atoms().wmChangeState, {kIconicState, 0, 0, 0, 0});
}

AXError X11DesktopShared::awaitApplied(xcb_window_t subject, std::uint64_t eventsBefore,
                                       const std::function<AXError(bool& done)>& check, bool settle,
                                       std::optional<std::uint64_t> configuresBefore) const {
    return await(subject, eventsBefore, check, WaitRules{X11Desktop::kWriteTimeout, settle, configuresBefore, true});
}

AXError X11DesktopShared::awaitClient(xcb_window_t subject, milliseconds limit,
                                      const std::function<AXError(bool& done)>& check) const {
    return await(subject, connection_.eventsFor(subject), check, WaitRules{limit, true, std::nullopt, false});
}

AXError X11DesktopShared::await(xcb_window_t subject, std::uint64_t eventsBefore,
                                const std::function<AXError(bool& done)>& check, const WaitRules& rules) const {
    const std::optional<std::uint64_t>& configuresBefore = rules.configuresBefore;
    const auto deadline = Clock::now() + rules.limit;
    std::uint64_t seen = eventsBefore;
    std::uint64_t configures = configuresBefore.value_or(0);
    std::optional<Clock::time_point> lastAnswer;
    if (!rules.quietGivesUp) lastAnswer = Clock::now();
    bool look = true;
    bool done = false;
    connection_.readEvents();
    while (true) {
        if (connection_.isBroken()) return AXError::cannotComplete;
        // Taken before the look: whatever any thread reads after it ends the
        // wait below at once.
        const std::uint64_t generation = connection_.eventGeneration();
        const std::uint64_t count = connection_.eventsFor(subject);
        if (count != seen) {
            seen = count;
            look = true;
            if (!configuresBefore) lastAnswer = Clock::now();
        }
        if (configuresBefore && connection_.configuresFor(subject) != configures) {
            configures = connection_.configuresFor(subject);
            lastAnswer = Clock::now();
        }
        if (look) {
            if (const AXError code = check(done); code != AXError::success) return code;
            if (done && !rules.settle) return AXError::success;
            look = false;
        }
        const auto now = Clock::now();
        // A window manager that refuses, or answers with something else,
        // leaves the window as it is; the caller reads back what it got.
        if (now >= deadline) return AXError::success;
        if (lastAnswer && now - *lastAnswer >= kQuietAfterAnswer && (done || rules.quietGivesUp)) {
            return AXError::success;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
        connection_.waitForEvents(std::min(kPollSlice, left), generation);
    }
}

}  // namespace quorvale
