// Internal to the X11 backend: what its desktop parts share over the one connection.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "platform/ax_error.h"
#include "platform/x11/desktop_entry_index.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_window_state.h"

namespace quorvale {

// The managed windows as one reading, the count of this program's writes
// that voids every cached read, how windows and applications are named, and
// requests to the window manager with the wait for their answer: what the
// screens, accessibility, window server and applications parts of the X11
// desktop have in common. Every call may come from any thread.
class X11DesktopShared {
public:
    // Source indication 2: a pager or other tool acting for the user, which
    // window managers obey without focus-stealing checks.
    static constexpr std::uint32_t kSourceTool = 2;
    static constexpr std::uint32_t kIconicState = 3;

    explicit X11DesktopShared(X11Connection& connection) : connection_(connection) {}
    ~X11DesktopShared();
    X11DesktopShared(const X11DesktopShared&) = delete;
    X11DesktopShared& operator=(const X11DesktopShared&) = delete;

    X11Connection& connection() const { return connection_; }

    // The applications are grouped as RunningApplication says: processes
    // of one application id are one application, named by the process
    // that stands for it.
    struct Snapshot {
        // Managed client windows, front to back.
        std::vector<X11WindowState> windows;
        // The applications in the order their first window was mapped.
        std::vector<pid_t> applicationsInMappingOrder;
        // Each process that owns a managed window: its application.
        std::map<pid_t, pid_t> applicationOf;
        // How each application is named.
        std::map<pid_t, ApplicationIdentity> identities;
        std::optional<xcb_window_t> active;

        // The application of a process; a process that owns no managed
        // window stands for itself.
        pid_t applicationPid(pid_t pid) const {
            const auto found = applicationOf.find(pid);
            return found == applicationOf.end() ? pid : found->second;
        }
        // The windows of the application of `pid`, whichever of its
        // processes owns them, front to back.
        std::vector<const X11WindowState*> windowsOf(pid_t pid) const {
            const pid_t application = applicationPid(pid);
            std::vector<const X11WindowState*> out;
            for (const auto& w : windows) {
                if (applicationPid(w.pid) == application) out.push_back(&w);
            }
            return out;
        }
    };
    // The managed windows front to back, read with `fields` and with what
    // tells their applications apart (owner, states, types, identity), their
    // struts and their size hints.
    Snapshot snapshot(unsigned fields) const;
    // The same, shared rather than copied: a reading a few milliseconds old
    // is given again while no window changed and this program wrote nothing.
    std::shared_ptr<const Snapshot> sharedSnapshot(unsigned fields) const;
    // That reading when it is still good, without reading anew.
    std::shared_ptr<const Snapshot> freshSnapshot(unsigned fields) const;
    std::optional<xcb_window_t> activeWindow() const;
    // Whether the two processes run one application.
    bool sameApplication(pid_t a, pid_t b) const;

    bool isUserWindow(const X11WindowState& window) const;
    bool isHidden(const X11WindowState& window) const;
    ApplicationIdentity identityOf(const X11WindowState& window) const;
    // The installed desktop entries: read on first use, then the reading
    // replaceEntries handed over last. A caller keeps the reading it got for
    // as long as it uses an entry of it.
    std::shared_ptr<const DesktopEntryIndex> entries() const;
    // Makes `entries` the reading every later call gets, and voids the
    // window readings cached before, whose applications the older one named.
    void replaceEntries(std::shared_ptr<const DesktopEntryIndex> entries);
    // Starts reading the entries on a thread of its own, so that the first
    // snapshot, which names the applications, finds them read: reading
    // hundreds of files takes as long as the rest of the start. `ahead` is a
    // reading started before, to be taken instead.
    void readEntriesAhead(std::unique_ptr<DesktopEntryIndexAhead> ahead = nullptr);
    // Whether the entries have been read yet.
    bool entriesRead() const;
    // How many readings replaceEntries has handed over.
    std::uint64_t entriesGeneration() const { return entriesGeneration_.load(); }

    // Counts this program's writes: a cached read taken before the count
    // changed answers nothing any more.
    std::uint64_t writes() const { return writes_.load(); }
    void forgetReads() { writes_.fetch_add(1); }
    // Forgets the reads when a change starts and again when it ends.
    struct ForgetReadsAround {
        explicit ForgetReadsAround(X11DesktopShared& shared) : shared_(shared) { shared_.forgetReads(); }
        ~ForgetReadsAround() { shared_.forgetReads(); }
        ForgetReadsAround(const ForgetReadsAround&) = delete;
        ForgetReadsAround& operator=(const ForgetReadsAround&) = delete;
        X11DesktopShared& shared_;
    };

    void requestActivation(xcb_window_t window) const;
    // `current`: the active window, when the caller has read it already.
    void requestActivation(xcb_window_t window, xcb_window_t current) const;
    void requestIconify(xcb_window_t window) const;
    // Waits, at most X11Desktop::kWriteTimeout, until `done` holds. `done` is
    // looked at again whenever an event about `subject` arrives; once the
    // window manager has answered (an event came) and then gone quiet, the
    // wait ends even if `done` never holds: a window manager that adjusts a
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
    // Waits, at most `limit`, until `done` holds, looked at again whenever an
    // event about `subject` arrives, and then until things about `subject`
    // are quiet; quiet before `done` ends nothing. For what a client does in
    // answer to the window manager: it answers when it draws its next frame,
    // which on a busy machine comes long after the window manager has done,
    // and the window manager may answer the client in turn.
    AXError awaitClient(xcb_window_t subject, std::chrono::milliseconds limit,
                        const std::function<AXError(bool& done)>& done) const;

private:
    struct WaitRules {
        std::chrono::milliseconds limit{0};
        bool settle = false;
        std::optional<std::uint64_t> configuresBefore;
        // Whether quiet after an answer ends a wait whose `done` does not
        // hold; without, quiet is counted from the start of the wait.
        bool quietGivesUp = true;
    };
    AXError await(xcb_window_t subject, std::uint64_t eventsBefore, const std::function<AXError(bool& done)>& check,
                  const WaitRules& rules) const;
    Snapshot readSnapshot(unsigned fields) const;

    X11Connection& connection_;
    mutable std::mutex entriesMutex_;
    mutable std::shared_ptr<const DesktopEntryIndex> entries_;
    mutable std::once_flag entriesReadOnce_;
    mutable std::unique_ptr<DesktopEntryIndexAhead> entriesAhead_;
    std::atomic<std::uint64_t> entriesGeneration_{0};
    std::atomic<std::uint64_t> writes_{0};

    struct CachedSnapshot {
        std::shared_ptr<const Snapshot> snapshot;
        unsigned fields = 0;
        std::uint64_t generation = 0;  // the connection's events read
        std::uint64_t writes = 0;
        std::chrono::steady_clock::time_point at;
    };
    mutable std::mutex snapshotMutex_;
    mutable std::optional<CachedSnapshot> snapshotCache_;
};

}  // namespace quorvale
