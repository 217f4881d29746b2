// The simulated desktop the unit tests run against, with windows that misbehave as scripted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/window_bounds.h"

namespace quorvale::sim {

class SimDesktop;
class SimApplication;

// How an application misbehaves when asked to move or resize one window.
struct WindowFaults {
    // A refused write answers this code and changes nothing.
    AXError positionWriteError = AXError::success;
    AXError sizeWriteError = AXError::success;
    // Every read of the window answers this code (an application that hangs).
    AXError readError = AXError::success;
    // The size the application really applies for a requested one (after the
    // minimum size), e.g. one that keeps the window 30 points narrower.
    std::function<Size(Size requested)> sizeFilter;
    // Likewise the position it really applies (in accessibility space).
    std::function<Point(Point requested)> positionFilter;
    // Asked before every write, with the attribute's name: anything but
    // success refuses that one write with the code. Runs while the desktop is
    // locked, so it may change the desktop (a dock hiding mid-move) but must
    // not wait.
    std::function<AXError(const std::string& attribute)> beforeWrite;
    // Writes answer success at once but take effect this much later.
    Duration applyDelay{0};
    // Writes take effect at once but return only this much later, the
    // window left to anyone meanwhile: a platform that waits for the
    // application's next frame in answer before it reports a write done.
    Duration answerWait{0};
};

// One write that reached the window, for tests that check the order.
struct SimWrite {
    std::string attribute;  // "AXPosition", "AXSize", "AXFullScreen", ...
    AXAttributeValue value;
    Duration at;  // virtual time since the desktop was made
};

// How the launch of an installed application goes on the simulated desktop
// (SimDesktop::scriptLaunch); an installed application without a script
// launches as the defaults say.
struct SimLaunch {
    // The launch reports back this long after it was asked for.
    Duration delay = fromSeconds(0.5);
    // Non-empty: the launch fails with this error text and nothing starts.
    std::string error;
    // The launch reports success but names no running application.
    bool withoutApplication = false;
    // How many windows the started application shows, the first this long
    // after the launch reported back, each of the others this long after
    // the one before (at once by default), as a large application's cold
    // start on a busy machine does.
    int windows = 1;
    Duration firstWindowAfter{0};
    Duration eachFurtherWindowAfter{0};
    Rect windowFrame = Rect(100, 100, 800, 600);
};

// How an installed application's new-window action goes on the simulated
// desktop (SimDesktop::scriptNewWindowAction); the action of one without a
// script goes as the defaults say. Only an application installed with
// InstalledApplication::hasNewWindowAction has one.
struct SimNewWindowAction {
    // The action's program cannot be started: the run answers false and
    // nothing happens.
    bool startFails = false;
    // How long after the run the new window shows, in a process of the
    // application of its own, as a program started again shows it; none:
    // the action starts but brings no window.
    std::optional<Duration> windowAfter = fromSeconds(0.3);
    Rect windowFrame = Rect(120, 120, 800, 600);
};

// One launch that reached the simulated desktop.
struct SimLaunchRequest {
    std::string bundleIdentifier;
    bool activates = false;
    friend bool operator==(const SimLaunchRequest&, const SimLaunchRequest&) = default;
};

// One key event that reached an application's focused window.
struct SimTypedText {
    pid_t pid = 0;
    std::string text;
    Duration at{0};  // virtual time since the desktop was made
    // The control characters typed as Ctrl and a letter before the text.
    std::string controlKeys;
};

struct SimKeyEvent {
    pid_t pid = 0;
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    bool keyDown = false;
    Duration at{0};  // virtual time since the desktop was made
};

// A window of a simulated application. Its frame lives in accessibility space
// (top-left of the primary screen, y down), as the application sees it.
class SimWindow {
public:
    std::uint32_t number() const { return number_; }
    // Its application's process id (see SimDesktop::addApplication), and
    // its element as the desktop names it.
    pid_t pid() const;
    AXElement element() const;
    // The process that shows the window.
    SimApplication& application() const { return app_; }

    Rect frame() const;
    // The frame in screen space (bottom-left origin, y up).
    Rect screenFrame() const;
    // Move or resize as the user would: no faults, no minimum size.
    void setFrame(const Rect& accessibilityFrame);
    void setScreenFrame(const Rect& screenSpaceFrame);

    std::string title() const;
    void setTitle(const std::string& title);
    // Size writes are clamped to at least this (0 × 0: no minimum).
    void setMinimumSize(Size size);
    bool isFullScreen() const;
    void setFullScreen(bool fullScreen);
    bool isMinimized() const;
    void setMinimized(bool minimized);
    int layer() const;
    void setLayer(int layer);
    // Without it, "AXFullScreen" answers attribute-unsupported.
    void setSupportsFullScreenAttribute(bool supported);
    // Any further attribute as the application reports it (e.g. an
    // "AXMinimumSize" in one of its forms, "AXDocument", "kCGWindowNumber").
    // An empty value answers no-value.
    void setAttribute(const std::string& name, AXAttributeValue value);
    void removeAttribute(const std::string& name);
    // The close button a window manager's frame gives every window: made the
    // window's "AXCloseButton", an element (role "AXButton", subrole
    // "AXCloseButton") whose "AXPress" closes the window as a task of its
    // own, as an application answers a request to close.
    AXElement addCloseButton();

    WindowFaults& faults();
    // The application moves the window on its own after `delay`.
    void driftAfter(Duration delay, const Rect& accessibilityFrame);
    // The window goes away: its element answers invalid-element from now on.
    void close();
    bool isClosed() const;

    std::vector<SimWrite> writes() const;
    void clearWrites();

private:
    friend class SimDesktop;
    friend class SimApplication;
    SimWindow(SimDesktop& desktop, SimApplication& app, std::uint32_t number, Rect frame);

    SimDesktop& desktop_;
    SimApplication& app_;
    std::uint32_t number_;
    Rect frame_;
    std::string title_;
    Size minimumSize_;
    bool fullScreen_ = false;
    bool minimized_ = false;
    int layer_ = 0;
    bool supportsFullScreen_ = true;
    bool closed_ = false;
    std::map<std::string, AXAttributeValue> attributes_;
    // Where the latest position or size write left the window, once it
    // took effect.
    std::optional<Rect> answered_;
    // The position and size writes begun so far.
    std::uint64_t writesBegun_ = 0;
    WindowFaults faults_;
    std::vector<SimWrite> writes_;
};

// One process of a simulated application (most applications have one; see
// SimDesktop::addApplication).
class SimApplication {
public:
    // The process's own id.
    pid_t pid() const { return pid_; }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    const std::string& name() const { return name_; }
    AXElement element() const { return AXElement{pid_, 0}; }
    // The application the process belongs to, as the desktop lists it.
    RunningApplication info() const;

    // A new window in accessibility space, in front of all others.
    SimWindow& addWindow(const Rect& accessibilityFrame, const std::string& title = {});
    // The process's windows, front to back, closed ones left out.
    std::vector<SimWindow*> windows() const;

    // The window of this process that "AXFocusedWindow" names while the
    // process has the application's front window; by default its frontmost one.
    void setFocusedWindow(SimWindow* window);
    SimWindow* focusedWindow() const;

    void setActivationPolicy(ActivationPolicy policy);
    void setHidden(bool hidden);
    // Every accessibility call to the application answers this code.
    void setUnresponsive(AXError code);
    // Any further attribute of the application element (e.g. "AXMenuBar").
    void setAttribute(const std::string& name, AXAttributeValue value);
    // A further element of the application that is no window (a menu bar, a
    // menu, a menu item): it answers reads from `attributes` (an empty value
    // answers no-value, an absent name attribute-unsupported) and accepts
    // "AXPress". sim_menus.h builds whole menu bars from these.
    AXElement addElement(std::map<std::string, AXAttributeValue> attributes);
    void setElementAttribute(const AXElement& element, const std::string& name, AXAttributeValue value);
    // The elements pressed with "AXPress", in order.
    std::vector<AXElement> pressedElements() const;
    // The application quits: its windows close and it leaves the list.
    void terminate();
    // How it answers a polite request to quit (Applications::terminate):
    // quitting `delay` after the request (at once by default), or, with no
    // delay, refusing and running on.
    void answerTerminateRequests(std::optional<Duration> quitAfter);
    // The polite requests to quit it has been sent.
    int terminateRequests() const;

    // --- scripted responses (sim_desktop_launch.cpp) ---
    // Called, as a task of its own, after each "AXPress" on a further
    // element of the application (a menu item), with that element.
    void setPressHandler(std::function<void(const AXElement&)> handler);
    // Called, as a task of its own, after each key-down that reached the
    // application's focused window, with the key code and modifier flags.
    void setKeyHandler(std::function<void(std::uint16_t keyCode, std::uint64_t modifiers)> handler);

private:
    friend class SimDesktop;
    friend class SimWindow;
    SimApplication(SimDesktop& desktop, pid_t pid, std::string bundleIdentifier, std::string name,
                   ActivationPolicy policy);

    SimDesktop& desktop_;
    pid_t pid_;
    std::string bundleIdentifier_;
    std::string name_;
    ActivationPolicy policy_;
    bool hidden_ = false;
    bool terminated_ = false;
    std::optional<Duration> quitAfterRequest_{Duration::zero()};
    int terminateRequests_ = 0;
    AXError unresponsive_ = AXError::success;
    std::optional<SimWindow*> focused_;  // set: explicitly chosen (nullptr: none)
    std::map<std::string, AXAttributeValue> attributes_;
    std::map<std::uint64_t, std::map<std::string, AXAttributeValue>> elements_;
    std::vector<AXElement> pressed_;
    std::map<std::uint64_t, SimWindow*> closeButtons_;  // element id -> the window it closes
    std::function<void(const AXElement&)> pressHandler_;
    std::function<void(std::uint16_t, std::uint64_t)> keyHandler_;
};

// The simulated desktop every unit test runs against: screens, applications
// and windows in memory, the accessibility interface over them with the
// platform's result codes, the window server's list, and misbehaviour
// scripted on the scheduler's virtual timeline.
//
//     SimDesktop desk;
//     desk.addScreen(Rect(0, 0, 1440, 900));
//     SimWindow& w = desk.addApplication("org.example.Editor").addWindow(Rect(100, 100, 800, 600));
class SimDesktop final : public Screens, public Accessibility, public WindowServer, public Applications {
public:
    SimDesktop();
    ~SimDesktop() override;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    SimScheduler& scheduler() { return scheduler_; }
    NotificationCenter& notifications() { return notifications_; }
    Desktop desktop();

    // --- screens (frames in screen space; the first one added is primary) ---
    // Visible frame: the frame unless given. Display ids count from 1.
    ScreenInfo& addScreen(const Rect& frame, std::optional<Rect> visibleFrame = {}, double scale = 1.0,
                          const std::string& name = {});
    void setVisibleFrame(std::size_t screenIndex, const Rect& visibleFrame);
    void setScreenFrame(std::size_t screenIndex, const Rect& frame);
    void removeScreen(std::size_t screenIndex);
    // Makes `screenIndex` the main screen; nullopt: no main screen.
    void setMainScreen(std::optional<std::size_t> screenIndex);
    // What the display's hardware reports (UUID, size, serial, EDID, ...).
    void setDisplayHardware(std::size_t screenIndex, DisplayHardware hardware);
    // The next display-list query fails with this error text.
    void failNextDisplayQuery(const std::string& error);
    // Where the pointer is (screen space); the origin until set.
    void setMouseLocation(Point location);
    // Height of the primary screen: accessibility y = height − screen maxY.
    double primaryHeight() const;
    Rect toScreenSpace(const Rect& accessibilityFrame) const;
    Rect toAccessibilitySpace(const Rect& screenFrame) const;

    // --- applications ---
    // Starts a process of the application with this id. A process of an id
    // that runs already is one more process of that application, as a
    // terminal started twice is on Linux: the application keeps the pid of
    // its first process, lists the windows of all of them, and activating,
    // hiding, unhiding and terminating it reach them all (see
    // RunningApplication). A process without an id is an application of its own.
    SimApplication& addApplication(const std::string& bundleIdentifier, const std::string& name = {},
                                   ActivationPolicy policy = ActivationPolicy::regular);
    SimApplication* application(pid_t pid) const;
    // Makes the desktop know an installed application (with or without a
    // running process); installing the same id again replaces the entry.
    void installApplication(InstalledApplication application);
    // The icon the windows of running applications with this id carry.
    void setWindowIcon(const std::string& bundleIdentifier, IconPixels icon);
    // Makes the application frontmost and posts notification_names::applicationActivated.
    void setFrontmost(SimApplication& app);
    // This program's own application entry (for "is this program frontmost").
    void setSelf(SimApplication& app);
    void setTrusted(bool trusted);
    // Whether observeTrust tells of setTrusted's changes (at once, on the
    // calling thread), as the X11 desktop tells of a window manager that
    // starts or ends; off, the trust has to be polled. Off at first.
    void setTellsTrustChanges(bool tells);
    // Brings the window to the front of the stacking order.
    void raise(SimWindow& window);
    // Calls `observer` on the main queue after a window's frame changed,
    // whether a test set it or an accessibility write moved it.
    [[nodiscard]] Subscription observeFrames(WindowBounds::ChangeHandler observer);
    // Calls `observer` on the main queue after the stacking order changed:
    // a window added or raised.
    [[nodiscard]] Subscription observeStacking(std::function<void()> observer);

    // Runs `fn` on the virtual timeline `delay` from now (as a task of its own).
    void at(Duration delay, std::function<void()> fn);

    // --- Screens ---
    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    Point mouseLocation() const override;
    std::optional<std::vector<std::uint32_t>> activeDisplays(std::string* error = nullptr) const override;
    std::uint32_t mainDisplayId() const override;
    Rect displayBounds(std::uint32_t displayId) const override;
    DisplayHardware displayHardware(std::uint32_t displayId) const override;

    // --- Accessibility ---
    bool isProcessTrusted() const override;
    Subscription observeTrust(std::function<void()> changed) const override;
    AXElement applicationElement(pid_t pid) const override;
    AXError pidOf(const AXElement& element, pid_t& pid) const override;
    AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                               AXAttributeValue& out) const override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXAttributeValue& value) override;
    // Asks `stillWanted` under the desktop's lock, as the write is applied.
    AXError setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                   const AXAttributeValue& value, const std::function<bool()>& stillWanted) override;
    AXError performAction(const AXElement& element, const std::string& action) override;
    // A window with a minimum size publishes it; faults are never published.
    AXError sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const override;
    // The frame the latest position or size write left, once it took
    // effect (see WindowFaults::applyDelay); no value before.
    AXError answeredFrame(const AXElement& element, Rect& out) const override;

    // --- WindowServer ---
    std::optional<std::vector<WindowServerEntry>> onScreenWindows() const override;

    // --- Applications ---
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    pid_t currentProcessId() const override;
    std::optional<InstalledApplication> installedApplication(const std::string& bundleIdentifier) const override;
    // Counts the installApplication calls.
    std::uint64_t installedApplicationsGeneration() const override;
    // The icon set for the id, while an application with that id runs; the
    // preferred side is not looked at.
    std::optional<IconPixels> windowIcon(const std::string& bundleIdentifier, int preferredSide) const override;
    bool activate(pid_t pid) override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    // Delivered to every running application; what it does then is what
    // SimApplication::answerTerminateRequests scripted.
    bool terminate(pid_t pid) override;

    // --- launching and keystrokes (sim_desktop_launch.cpp) ---
    // How launches of this installed id go from now on.
    void scriptLaunch(const std::string& bundleIdentifier, SimLaunch launch);
    // Every launch asked for, in order, failed ones included.
    std::vector<SimLaunchRequest> launchRequests() const;
    // How runs of this installed id's new-window action go from now on.
    void scriptNewWindowAction(const std::string& bundleIdentifier, SimNewWindowAction action);
    // The ids whose new-window action a run asked for, in order, those
    // without one and failed ones included.
    std::vector<std::string> newWindowActionRuns() const;
    // Every key event that reached an application, in order.
    std::vector<SimKeyEvent> keyEvents() const;
    // Reaches the application under the conditions of postKeyEvent, unless
    // the text holds a control character other than a line feed, or one of
    // the characters the keyboard lacks.
    TypedText typeText(pid_t pid, const std::string& text, std::string_view controlKeys) override;
    // The process that shows the application's focused window while it is frontmost.
    std::optional<pid_t> focusedProcess(pid_t pid) const override;
    // The texts typed into applications, in order (each line feed a Return).
    std::vector<SimTypedText> typedTexts() const;
    // Characters (UTF-8, one each) that no key of the keyboard types from now on.
    void setKeyboardLacks(std::vector<std::string> characters);
    // Answers false for an id that is not installed; a launch of an id that
    // already runs reports that application (and activates it when asked).
    bool openApplication(const std::string& bundleIdentifier, bool activates, LaunchCompletion completion) override;
    // Answers false for an id that is not installed with a new-window
    // action; otherwise goes as scripted.
    bool runNewWindowAction(const std::string& bundleIdentifier) override;
    // Reaches the application when it runs and has a focused window and,
    // while another application is frontmost, not at all.
    bool postKeyEvent(pid_t pid, std::uint16_t keyCode, std::uint64_t modifiers, bool keyDown) override;

private:
    friend class SimWindow;
    friend class SimApplication;

    SimWindow* windowOf(const AXElement& element) const;
    // The running process that stands for the application of `process` (a
    // process that ended stands for itself), and the running processes of
    // that application, the one that stands for it first.
    SimApplication& applicationOf(const SimApplication& process) const;
    std::vector<SimApplication*> processesOf(const SimApplication& process) const;
    RunningApplication applicationInfo(const SimApplication& process) const;
    // The focused window of the application of `process`: that of the
    // process with the application's front window.
    SimWindow* focusedWindowOf(const SimApplication& process) const;
    // The window keys for the application of `pid` reach: its focused
    // window while it is frontmost; none otherwise.
    SimWindow* keyWindowOf(pid_t pid) const;
    void screensChanged();
    // setAttributeValue under the lock; `answerWait` is how long the write
    // then waits for its answer. Nothing is written, and success answered,
    // once `stillWanted` (where given) says no.
    AXError writeAttribute(const AXElement& element, const std::string& attribute, const AXAttributeValue& value,
                           Duration& answerWait, const std::function<bool()>& stillWanted = {});
    // `number`: the write's, counted per window (SimWindow::writesBegun_).
    void applyWrite(SimWindow& window, const std::string& attribute, const AXAttributeValue& value,
                    std::uint64_t number);
    // Tells the frame observers, from the main queue, that the window moved
    // or was resized.
    void frameChanged(const SimWindow& window);
    // Tells the stacking observers, from the main queue, that the order changed.
    void stackingChanged();

    SimScheduler scheduler_;
    NotificationCenter notifications_;
    WindowBoundsHandlers frameObservers_;
    // Counts the stacking changes told; main queue only.
    Published<std::uint64_t> stackingChanges_;
    mutable std::recursive_mutex mutex_;
    std::deque<ScreenInfo> screens_;
    std::optional<std::size_t> mainScreen_{0};
    Point mouseLocation_;
    std::map<std::uint32_t, DisplayHardware> hardware_;
    mutable std::optional<std::string> failNextDisplayQuery_;
    std::uint32_t nextDisplayId_ = 1;
    std::deque<std::unique_ptr<SimApplication>> apps_;
    std::map<std::string, InstalledApplication> installed_;
    std::uint64_t installedGeneration_ = 0;
    std::map<std::string, IconPixels> windowIcons_;
    std::deque<std::unique_ptr<SimWindow>> windows_;
    std::vector<SimWindow*> stacking_;  // front to back
    pid_t nextPid_ = 1001;
    std::uint32_t nextWindowNumber_ = 101;
    // Above every window number, so that the two never meet.
    std::uint64_t nextElementId_ = std::uint64_t{1} << 32;
    SimApplication* frontmost_ = nullptr;
    pid_t selfPid_ = 1;
    bool trusted_ = true;
    bool tellsTrustChanges_ = false;
    // Set at every change of the trust while told.
    mutable Published<bool> trustChanges_{true};
    std::map<std::string, SimLaunch> launchScripts_;
    std::vector<SimLaunchRequest> launchRequests_;
    std::map<std::string, SimNewWindowAction> newWindowActionScripts_;
    std::vector<std::string> newWindowActionRuns_;
    std::vector<SimKeyEvent> keyEvents_;
    std::vector<SimTypedText> typedTexts_;
    std::vector<std::string> lackedCharacters_;
};

}  // namespace quorvale::sim
