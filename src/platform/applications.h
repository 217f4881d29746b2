// Running applications as the desktop lists them, and activating, hiding, unhiding and politely closing them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quorvale {

// How an application takes part in the desktop: `regular` ones have windows
// and appear in switchers, `accessory` ones (tray agents like this one) do
// not, `prohibited` ones are background processes.
enum class ActivationPolicy { regular, accessory, prohibited };

// One running application. On Linux an application often runs as several
// processes (a terminal or an editor started twice, each window a process of
// its own): processes with the same application id are one application, and
// every window of any of them is the application's. `pid` is the process that
// stands for the application, the first of them to show a window; the calls
// here and the accessibility and window server interfaces take and give that
// process id for the whole application, and accept any of its processes.
struct RunningApplication {
    pid_t pid = 0;
    // The application id (on Linux the desktop-entry id, e.g. "org.gnome.TextEditor").
    std::string bundleIdentifier;
    std::string localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isHidden = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// Which process stands for the application of each process, by the rule
// above: `processes` are each process with its application id, in the order
// they came; each answers the first process of its id. A process without an
// id is an application of its own.
std::map<pid_t, pid_t> applicationProcesses(const std::vector<std::pair<pid_t, std::string>>& processes);

// An application the desktop has installed (on Linux, a desktop entry).
struct InstalledApplication {
    std::string bundleIdentifier;
    std::string localizedName;
    // What the entry names as its icon: an icon theme name, or an absolute
    // file path; empty when it names none.
    std::string iconName;
    // The file that describes the application (the desktop entry).
    std::string path;
    // What kinds of application it says it is ("TerminalEmulator", "WebBrowser").
    std::vector<std::string> categories{};
    // Whether it declares a way of its own to open one more window, which
    // runNewWindowAction takes: on Linux, its entry lists the action
    // "new-window" among its Actions and that action's group has a Name and
    // an Exec.
    bool hasNewWindowAction = false;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// An icon a window carries, as pixels: `width` × `height` words of
// non-premultiplied ARGB, rows top to bottom (the form of `_NET_WM_ICON`).
struct IconPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;

    friend bool operator==(const IconPixels&, const IconPixels&) = default;
};

// Running applications and their control. Activation changes are posted on
// the default notification centre as `notification_names::applicationActivated` with the
// activated application's RunningApplication as object.
class Applications {
public:
    virtual ~Applications() = default;

    virtual std::vector<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // This program's own process.
    virtual pid_t currentProcessId() const = 0;

    // The installed application with this id; none when the desktop has none.
    virtual std::optional<InstalledApplication> installedApplication(const std::string& bundleIdentifier) const = 0;
    // Changes whenever the installed applications may have changed (one
    // installed, removed or renamed while the program runs): what a cache
    // keeps of installedApplication's answers holds while it stays the same.
    // This default never changes.
    virtual std::uint64_t installedApplicationsGeneration() const { return 0; }
    // Changes whenever the running applications may have changed: a reading
    // of runningApplications holds while it stays the same. None where the
    // desktop cannot tell, as by this default: nothing read then holds.
    virtual std::optional<std::uint64_t> runningApplicationsGeneration() const { return std::nullopt; }
    // The icon a window of a running application with this id carries, the
    // one whose size is closest to `preferredSide` pixels; none when no such
    // window carries one.
    virtual std::optional<IconPixels> windowIcon(const std::string& bundleIdentifier, int preferredSide) const = 0;

    virtual bool activate(pid_t pid) = 0;
    virtual bool hide(pid_t pid) = 0;
    virtual bool unhide(pid_t pid) = 0;
    // Asks the application to quit, politely: it may save, ask the user or
    // refuse, and it is never killed. Answers whether the request could be
    // delivered, not whether the application has quit; callers watch the
    // running applications for that.
    virtual bool terminate(pid_t pid) = 0;

    // --- launching and keystrokes, for the restore engine ---
    // What an application launch came to: the running application once it
    // runs, or why it did not start (an empty error and no application: the
    // program started but never showed up as a running application).
    struct LaunchOutcome {
        std::optional<RunningApplication> application;
        std::string error;
    };
    using LaunchCompletion = std::function<void(LaunchOutcome)>;
    // Starts the installed application with this id, in the background
    // (`activates` false: it must not take the focus) or to the front.
    // Answers false at once, and never calls `completion`, when no
    // application is installed under the id or the id is not a valid one;
    // otherwise calls `completion` exactly once, later, on a task of the
    // backend's choosing. This default starts nothing.
    virtual bool openApplication(const std::string& bundleIdentifier, bool activates, LaunchCompletion completion) {
        (void)bundleIdentifier, (void)activates, (void)completion;
        return false;
    }
    // Posts one key-down (or key-up) event of the key (a virtual key code,
    // 45 is "N") with the modifier flags (shift 0x20000, control 0x40000,
    // option 0x80000, command 0x100000) to the application's own focused
    // window only: when, just before posting, the focused window is not one
    // of the application's, nothing is posted and the answer is false. This
    // default posts nothing.
    virtual bool postKeyEvent(pid_t pid, std::uint16_t keyCode, std::uint64_t modifiers, bool keyDown) {
        (void)pid, (void)keyCode, (void)modifiers, (void)keyDown;
        return false;
    }
    // Runs the new-window action the installed application with this id
    // declares (InstalledApplication::hasNewWindowAction) without waiting
    // for what it brings: a process of its own that opens the window, or
    // hands the request to the instance that runs, as the application's
    // launcher would. On Linux the action's Exec runs as an argument vector,
    // never through a shell. Answers whether it could be started: false for
    // an id with no such action, or a program that could not be started.
    // Whether a window comes shows among the application's windows. This
    // default starts nothing.
    virtual bool runNewWindowAction(const std::string& bundleIdentifier) {
        (void)bundleIdentifier;
        return false;
    }
    // What typing a text came to.
    struct TypedText {
        enum class Outcome {
            typed,
            // Another application's window has the keyboard focus.
            focusElsewhere,
            // A character has no key on this keyboard (or is a control
            // character other than a line feed or a tab).
            untypeable,
        };
        Outcome outcome = Outcome::typed;
        // The first character that cannot be typed, as a person reads it
        // ("é"; "U+0009" for a control character); untypeable only.
        std::string character;
    };
    // Types `text` into the application's own focused window as key presses:
    // first each character of `controlKeys` (U+0001 to U+001A) as Ctrl and
    // its letter ("\x05" is Ctrl+E), then each line of the text followed by
    // Return (a line feed in the text is one Return, and one more ends the
    // last line), so that every line reaches a shell as a command of its
    // own; a tab is the Tab key. The focus and the characters are checked
    // before the first key: when the focused window is not one of the
    // application's, or a character cannot be typed, nothing at all is
    // typed and the outcome says which. Text never goes to another
    // application. This default types nothing.
    virtual TypedText typeText(pid_t pid, const std::string& text, std::string_view controlKeys) {
        (void)pid, (void)text, (void)controlKeys;
        return {TypedText::Outcome::focusElsewhere, {}};
    }
    // Of the application of `pid` (that process and the others of its id),
    // the process whose window has the keyboard focus; none when the focus
    // is elsewhere. What reads that window's keys is that process's. This
    // default knows of no focus.
    virtual std::optional<pid_t> focusedProcess(pid_t pid) const {
        (void)pid;
        return std::nullopt;
    }
};

}  // namespace quorvale
