// Firing a restored workspace's deeplinks: staggered per application, matched to their windows, then settling and the toast.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deeplinks/deeplink_entries.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/document_opener.h"
#include "platform/input_idle.h"
#include "platform/notification_center.h"
#include "platform/process_spawner.h"
#include "platform/process_table.h"
#include "platform/scheduler.h"
#include "platform/uuid.h"
#include "platform/window_server.h"
#include "restore/restore_finish.h"
#include "restore/window_probes.h"
#include "window/window_info.h"

namespace quorvale {

class LoggingService;

struct DeeplinkFiringParts {
    Applications& applications;
    Accessibility& accessibility;
    WindowServer& windowServer;
    NotificationCenter& notifications;
    Scheduler& scheduler;
    InputIdleTimes& input;
    ProcessTable& processes;
    DocumentOpener& opener;
    // Starts a terminal's own command-line tool where one exists.
    ProcessSpawner& spawner;
    // Ends the restore's loading toast with its outcome (text, seconds).
    std::function<void(std::string message, double duration)> finishToast;
    // Tells the user of a failure in a notice of its own (text, seconds):
    // a command or folder that was not typed, and why.
    std::function<void(std::string message, double duration)> failureNotice;
    LoggingService& logger;
    // What a leading "~" of a folder or path stands for.
    std::string homeFolder;
};

// What is to be typed into a terminal, kept as it was saved until the shell
// that reads it is known.
struct TerminalText {
    // The lines, "\n" between each two.
    std::string lines;
    // What a notice calls it: the command, or "cd" and the folder.
    std::string shown;
    // Empty: typed as it is. Otherwise the last command carries this
    // session's marker, in the form of the shell it is typed to.
    std::string sessionID;
};

// What a restore's finish hands on becomes, 1.5 s later, this: every
// classified entry fires on the main queue, the first of each application
// at once and each further one of it 0.6 s after the one before; after the
// busiest application's last slot the stacking order is settled, and 0.3 s
// after that the restore's completion toast shows.
//
// Text for terminals is only ever typed into the terminal's own focused
// window (Applications::typeText), once the other deeplinks have had their
// slots and the focus has stopped moving: what they and the restore's
// launches open takes the focus for a while. It is typed only where, just
// before the keys, the focused window's process runs a shell that waits at
// its prompt (shellAtPrompt), and it goes onto an empty line: the keys that
// clear what the user left there come first. A terminal that is not
// running gets nothing, nor one that another window keeps the focus from,
// nor one where another program holds the terminal; each text that is not
// typed is said in a failure notice, with the reason. A path whose window
// shows it already (titleShowsPath) is not opened again. Whether a tagged
// command still runs is read from the process table on a background task.
// Log lines name addresses without their query or fragment.
//
// The restore entry is handed it as its deeplink dispatcher (the restore
// sits below this folder and calls up through that interface).
//
// Made with make(): work it schedules holds it weakly and does nothing once
// it is gone. Main thread, except the session check and the re-raise walk.
class DeeplinkFiring : public DeeplinkDispatcher, public std::enable_shared_from_this<DeeplinkFiring> {
public:
    static constexpr double staggerSeconds = 0.6;
    static constexpr double toastAfterSeconds = 0.3;
    static constexpr double keystrokeDelaySeconds = 0.15;
    // Typing waits for the focus to settle (quietSeconds without an
    // activation, capSeconds at most), activates the terminal, and waits
    // this many times keystrokeDelaySeconds at most for its window to have
    // the focus. When another window holds it then, all of that starts over,
    // focusRounds times in all; then the text is dropped.
    static constexpr int typingAttempts = 7;
    static constexpr int focusRounds = 3;
    static constexpr double toolDelaySeconds = 0.3;
    static constexpr double quietSeconds = 0.4;
    static constexpr double capSeconds = 5.0;
    static constexpr double reraisePauseSeconds = 0.1;
    // How long a failure notice shows.
    static constexpr double noticeSeconds = 8;
    // How many characters of a command a notice shows before "…".
    static constexpr std::size_t noticeCommandLength = 20;

    static std::shared_ptr<DeeplinkFiring> make(DeeplinkFiringParts parts);
    DeeplinkFiring(const DeeplinkFiring&) = delete;
    DeeplinkFiring& operator=(const DeeplinkFiring&) = delete;

    // The dispatcher's side of a restore's finish: deeplinkScheduleSummary
    // of the handoff's usable entries, and fireDeeplinks with them.
    std::string scheduleSummary(const DeeplinkHandoff& handoff, double delaySeconds) const override;
    void dispatch(DeeplinkHandoff handoff) override;

    void fireDeeplinks(std::vector<DeeplinkEntry> entries, std::map<std::string, AXElement> windowElements,
                       std::optional<Uuid> workspaceID, std::string toastMessage,
                       std::optional<std::string> frontmostBundleID, double toastDuration,
                       std::vector<WindowInfo> windows);
    void fireDeeplink(const DeeplinkEntry& entry, const DeeplinkKind& kind,
                      const std::map<std::string, AXElement>& windowElements, const std::optional<Uuid>& workspaceID,
                      double offset);

    // True when the entry's link shows already and nothing is to be opened.
    bool matchDeeplinkWindow(const DeeplinkEntry& entry, const DeeplinkKind& kind, const std::string& windowKey,
                             const std::optional<AXElement>& element,
                             const std::optional<RunningApplication>& application);
    bool raiseWindowTitled(const std::string& bundleID, const std::string& text);
    // Raises the application's first window whose title shows the path
    // (titleShowsPath) and activates the application; false when none does.
    bool raiseWindowShowingPath(const std::string& bundleID, const std::string& path);

    void openBrowserURL(const DeeplinkEntry& entry, const DeeplinkUrl& url, const std::optional<AXElement>& element);
    std::pair<bool, std::string> browserHasMatchingWindow(const std::optional<AXElement>& element,
                                                          const std::string& bundleID, const DeeplinkUrl& url);
    std::optional<std::string> browserWindowMatch(const AXElement& window, const std::string& host,
                                                  const std::string& site) const;
    void openURLWithApp(const DeeplinkEntry& entry, const DeeplinkUrl& url);
    void openPathWithApp(const DeeplinkEntry& entry, const std::string& path);

    void runTerminalDeeplink(const DeeplinkEntry& entry, const std::string& command,
                             const std::optional<Uuid>& workspaceID);
    void activateTerminalApp(const DeeplinkEntry& entry);
    void dispatchTerminalText(const std::string& bundleID, TerminalText text);
    // Whether a process named `executable` carries exactly the session's
    // marker entry in its environment. Reads the process table; call it off
    // the main thread.
    bool isSessionActive(const std::string& executable, const std::string& sessionID) const;

    void settleAfterDeeplinks(std::vector<WindowInfo> windows, std::map<std::string, AXElement> windowElements,
                              std::optional<std::string> frontmostBundleID, MonoTime deeplinksStartedAt);
    // Runs `completion` once, on the main thread: `quiet` seconds after the
    // last activation (or the start), `cap` seconds after the start at the latest.
    void waitForActivationQuiescence(double quiet, double cap, std::function<void()> completion);
    void reassertZOrderAfterDeeplinks(const std::vector<WindowInfo>& windows,
                                      const std::map<std::string, AXElement>& windowElements,
                                      const std::optional<std::string>& frontmostBundleID,
                                      MonoTime deeplinksStartedAt);
    std::optional<std::vector<std::string>> liveAppOrder(const std::set<std::string>& bundleIDs) const;
    void reactivateFrontmostApp(const std::optional<std::string>& bundleID);

private:
    explicit DeeplinkFiring(DeeplinkFiringParts parts);

    std::optional<RunningApplication> runningApplication(const std::string& bundleID) const;
    std::string titleOf(const AXElement& window) const;
    void reraiseWindowsBackToFront(const std::vector<WindowInfo>& windows,
                                   const std::map<std::string, AXElement>& windowElements,
                                   const std::optional<std::string>& frontmostBundleID);
    std::string expandedHome(const std::string& path) const;
    bool raiseFirstWindow(const std::string& bundleID, const std::string& text,
                          const std::function<bool(const std::string& title)>& matches);
    void runWezTermSendText(std::string bundleID, std::string text, TerminalText sent);
    void lookAtTool(pid_t pid, std::string bundleID, TerminalText sent);
    // The running terminal, or nothing once a warning and a notice have said
    // that the text is not typed.
    std::optional<RunningApplication> terminalToTypeInto(const std::string& bundleID, const TerminalText& text) const;
    void typeOnceSettled(std::string bundleID, TerminalText text, int roundsLeft);
    void typeWhenFocused(std::string bundleID, TerminalText text, int attemptsLeft, int roundsLeft);
    // Types the text into the shell of the terminal's focused window when it
    // waits at its prompt; none once a warning and a notice have said why not.
    std::optional<Applications::TypedText> typeIntoShell(const RunningApplication& terminal,
                                                         const std::string& bundleID, const TerminalText& text);
    // The failure notice that `text` was not typed into the terminal, and why.
    void tellNotTyped(const std::string& bundleID, const TerminalText& text, const std::string& reason) const;
    void debug(const std::string& message) const;
    void info(const std::string& message) const;
    void warning(const std::string& message) const;

    DeeplinkFiringParts parts_;
    WindowProbes probes_;
    // When the last slot of the deeplinks fired so far comes; typing waits
    // for it.
    MonoTime lastSlotAt_{};
};

// Whether a window titled `title` shows the file or folder at `path` (an
// absolute path, "~" expanded): the path itself, or its last component,
// stands in the title as the whole of it or as a part set off by " - ",
// " — " or " – " ("Projects", "Projects - File Manager" for
// "/home/u/Projects"). Exact: "projects", "Projects2" and "Old Projects" do
// not show it, since a folder opened again is better than one not opened.
bool titleShowsPath(std::string_view title, std::string_view path);
// The finish's "Deeplinks scheduled" line.
std::string deeplinkScheduleSummary(const std::vector<DeeplinkEntry>& entries,
                                    const std::map<std::string, AXElement>& windowElements, double delay);
// Front to back, each application once, from saved windows back to front.
std::vector<std::string> expectedAppOrder(const std::vector<WindowInfo>& windows);
bool isSameAppOrder(const std::vector<std::string>& a, const std::vector<std::string>& b);
// The session id of a command entry: the workspace id's first eight
// characters ("ws" without one), "_", the window index.
std::string deeplinkSessionID(const std::optional<Uuid>& workspaceID, std::int64_t windowIndex);
// Which delivery a terminal gets: its own command-line tool, typed keys, or
// none. Keys go to the listed terminals and to any application whose entry
// says it is a terminal emulator.
enum class TerminalDelivery { tool, keystrokes, none };
TerminalDelivery terminalDelivery(const std::string& bundleID, const Applications& applications);
// Why a deeplink stored for the application could never fire on this
// desktop: its text means nothing for it (for an application that is not a
// terminal, neither a path nor an address with a scheme), or it is for a
// terminal that no text can be sent to. Nothing when it can fire.
std::optional<std::string> deeplinkNeverFiresReason(const std::string& bundleID, const std::string& text,
                                                    const Applications& applications);

}  // namespace quorvale
