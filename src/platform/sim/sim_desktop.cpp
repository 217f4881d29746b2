// The simulated desktop at work: windows, applications, screens and the accessibility calls over them.
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <stdexcept>

#include "platform/notification_names.h"

namespace quorvale::sim {

using Lock = std::lock_guard<std::recursive_mutex>;

// --- SimWindow -----------------------------------------------------------------

SimWindow::SimWindow(SimDesktop& desktop, SimApplication& app, std::uint32_t number, Rect frame)
    : desktop_(desktop), app_(app), number_(number), frame_(frame) {}

// The pid of the application this window's process counts towards, which differs from the
// process's own pid when another process stands for the group.
pid_t SimWindow::pid() const { return desktop_.applicationOf(app_).pid(); }

// Pairs the application's pid with the window number; windowOf accepts the pid of any process in
// the same application, so the element still resolves when built from a sibling's pid.
AXElement SimWindow::element() const { return AXElement{pid(), number_}; }

Rect SimWindow::frame() const {
    Lock lock(desktop_.mutex_);
    return frame_;
}

Rect SimWindow::screenFrame() const { return desktop_.toScreenSpace(frame()); }

// Moves the window directly, as its own program or a user would: minimum size, faults and the
// record of writes belong to applyWrite and writeAttribute and play no part here. An answered
// frame recorded earlier stays as it was.
void SimWindow::setFrame(const Rect& accessibilityFrame) {
    Lock lock(desktop_.mutex_);
    // A frame set to exactly what it was is no change, and observers hear nothing.
    if (frame_.isExactly(accessibilityFrame)) return;
    frame_ = accessibilityFrame;
    desktop_.frameChanged(*this);
}

void SimWindow::setScreenFrame(const Rect& screenSpaceFrame) {
    setFrame(desktop_.toAccessibilitySpace(screenSpaceFrame));
}

std::string SimWindow::title() const {
    Lock lock(desktop_.mutex_);
    return title_;
}

void SimWindow::setTitle(const std::string& title) {
    Lock lock(desktop_.mutex_);
    title_ = title;
}

void SimWindow::setMinimumSize(Size size) {
    Lock lock(desktop_.mutex_);
    minimumSize_ = size;
}

bool SimWindow::isFullScreen() const {
    Lock lock(desktop_.mutex_);
    return fullScreen_;
}

void SimWindow::setFullScreen(bool fullScreen) {
    Lock lock(desktop_.mutex_);
    fullScreen_ = fullScreen;
}

bool SimWindow::isMinimized() const {
    Lock lock(desktop_.mutex_);
    return minimized_;
}

void SimWindow::setMinimized(bool minimized) {
    Lock lock(desktop_.mutex_);
    minimized_ = minimized;
}

int SimWindow::layer() const {
    Lock lock(desktop_.mutex_);
    return layer_;
}

void SimWindow::setLayer(int layer) {
    Lock lock(desktop_.mutex_);
    layer_ = layer;
}

void SimWindow::setSupportsFullScreenAttribute(bool supported) {
    Lock lock(desktop_.mutex_);
    supportsFullScreen_ = supported;
}

void SimWindow::setAttribute(const std::string& name, AXAttributeValue value) {
    Lock lock(desktop_.mutex_);
    attributes_[name] = std::move(value);
}

void SimWindow::removeAttribute(const std::string& name) {
    Lock lock(desktop_.mutex_);
    attributes_.erase(name);
}

// Ties a button to this window in two places: the attribute lets a reader find the button, and
// closeButtons_ lets performAction find the window when the button is pressed.
AXElement SimWindow::addCloseButton() {
    Lock lock(desktop_.mutex_);
    // addElement and setters like it lock the desktop again; this works because the mutex is
    // recursive.
    const AXElement button = app_.addElement({{ax::role, "AXButton"}, {ax::subrole, "AXCloseButton"}});
    app_.closeButtons_[button.id] = this;
    attributes_["AXCloseButton"] = button;
    return button;
}

WindowFaults& SimWindow::faults() { return faults_; }

// Goes through setFrame once the delay has passed, so the drift notifies frame observers but is
// not recorded as a write.
void SimWindow::driftAfter(Duration delay, const Rect& accessibilityFrame) {
    desktop_.at(delay, [this, accessibilityFrame] { setFrame(accessibilityFrame); });
}

void SimWindow::close() {
    Lock lock(desktop_.mutex_);
    // The window is marked, not destroyed: stacking_, delayed tasks and references held by tests
    // still point at it. Code that walks the windows has to check closed_ itself.
    closed_ = true;
}

bool SimWindow::isClosed() const {
    Lock lock(desktop_.mutex_);
    return closed_;
}

std::vector<SimWrite> SimWindow::writes() const {
    Lock lock(desktop_.mutex_);
    return writes_;
}

void SimWindow::clearWrites() {
    Lock lock(desktop_.mutex_);
    writes_.clear();
}

// --- SimApplication ------------------------------------------------------------------

SimApplication::SimApplication(SimDesktop& desktop, pid_t pid, std::string bundleIdentifier, std::string name,
                               ActivationPolicy policy)
    : desktop_(desktop),
      pid_(pid),
      bundleIdentifier_(std::move(bundleIdentifier)),
      name_(std::move(name)),
      policy_(policy) {}

// Describes the whole application this process belongs to, so pid, name and policy may come from
// another process.
RunningApplication SimApplication::info() const { return desktop_.applicationInfo(*this); }

SimWindow& SimApplication::addWindow(const Rect& accessibilityFrame, const std::string& title) {
    Lock lock(desktop_.mutex_);
    auto window = std::unique_ptr<SimWindow>(
        new SimWindow(desktop_, *this, desktop_.nextWindowNumber_++, accessibilityFrame));
    window->title_ = title;
    // The reference outlives growth of windows_, since the vector moves the owning pointers and
    // not the windows themselves.
    SimWindow& ref = *window;
    desktop_.windows_.push_back(std::move(window));
    // stacking_ runs from front to back, so a new window opens on top of all the others.
    desktop_.stacking_.insert(desktop_.stacking_.begin(), &ref);
    desktop_.stackingChanged();
    return ref;
}

std::vector<SimWindow*> SimApplication::windows() const {
    Lock lock(desktop_.mutex_);
    std::vector<SimWindow*> out;
    // Walking stacking_ gives the windows front to back. Windows of other processes in the same
    // application are left out; focusedWindowOf covers the whole group.
    for (SimWindow* w : desktop_.stacking_) {
        if (&w->app_ == this && !w->closed_) out.push_back(w);
    }
    return out;
}

// Passing null is a choice too: it says that no window has the focus, which differs from never
// having called this.
void SimApplication::setFocusedWindow(SimWindow* window) {
    Lock lock(desktop_.mutex_);
    focused_ = window;
}

SimWindow* SimApplication::focusedWindow() const {
    Lock lock(desktop_.mutex_);
    // An explicit choice is final. If the chosen window has closed the answer is null, with no
    // fall back to the next window, and a chosen window that is minimized still counts.
    if (focused_) return (*focused_ && !(*focused_)->closed_) ? *focused_ : nullptr;
    // With no choice made, the frontmost open window that is not minimized has the focus.
    for (SimWindow* w : windows()) {
        if (!w->minimized_) return w;
    }
    return nullptr;
}

void SimApplication::setActivationPolicy(ActivationPolicy policy) {
    Lock lock(desktop_.mutex_);
    policy_ = policy;
}

void SimApplication::setHidden(bool hidden) {
    Lock lock(desktop_.mutex_);
    hidden_ = hidden;
}

// The code is what accessibility calls on this process return from now on; AXError::success makes
// it responsive again.
void SimApplication::setUnresponsive(AXError code) {
    Lock lock(desktop_.mutex_);
    unresponsive_ = code;
}

void SimApplication::setAttribute(const std::string& name, AXAttributeValue value) {
    Lock lock(desktop_.mutex_);
    attributes_[name] = std::move(value);
}

// Ids come from one counter for the whole desktop, so elements of different processes do not share
// an id.
AXElement SimApplication::addElement(std::map<std::string, AXAttributeValue> attributes) {
    Lock lock(desktop_.mutex_);
    const std::uint64_t id = desktop_.nextElementId_++;
    elements_[id] = std::move(attributes);
    return AXElement{pid_, id};
}

void SimApplication::setElementAttribute(const AXElement& element, const std::string& name, AXAttributeValue value) {
    Lock lock(desktop_.mutex_);
    auto it = elements_.find(element.id);
    // Elements are stored per process: a window, the application element or a sibling process's
    // element is refused with an exception.
    if (element.pid != pid_ || it == elements_.end()) throw std::invalid_argument("not an element of this application");
    it->second[name] = std::move(value);
}

std::vector<AXElement> SimApplication::pressedElements() const {
    Lock lock(desktop_.mutex_);
    return pressed_;
}

// Marks the process and closes its windows but keeps the object in apps_, so references stay valid
// and application() still finds it. Callers check terminated_ for that reason.
void SimApplication::terminate() {
    Lock lock(desktop_.mutex_);
    terminated_ = true;
    for (auto& w : desktop_.windows_) {
        if (&w->app_ == this) w->closed_ = true;
    }
    // With nothing in front, frontmostApplication falls back to the first running regular
    // application.
    if (desktop_.frontmost_ == this) desktop_.frontmost_ = nullptr;
}

// Nothing means that requests are counted but ignored, zero or less quits within the terminate
// call, and a positive duration quits that long afterwards.
void SimApplication::answerTerminateRequests(std::optional<Duration> quitAfter) {
    Lock lock(desktop_.mutex_);
    quitAfterRequest_ = quitAfter;
}

int SimApplication::terminateRequests() const {
    Lock lock(desktop_.mutex_);
    return terminateRequests_;
}

// --- SimDesktop: set-up ----------------------------------------------------------------

SimDesktop::SimDesktop() = default;
SimDesktop::~SimDesktop() = default;

// This one object fills four of the places, so screens, accessibility, windows and applications
// share one state and one lock.
Desktop SimDesktop::desktop() { return Desktop{scheduler_, *this, *this, *this, *this, notifications_}; }

ScreenInfo& SimDesktop::addScreen(const Rect& frame, std::optional<Rect> visibleFrame, double scale,
                                  const std::string& name) {
    ScreenInfo* added = nullptr;
    {
        Lock lock(mutex_);
        ScreenInfo screen;
        screen.number = nextDisplayId_++;
        screen.frame = frame;
        // Without a visible frame of its own the whole screen counts as usable.
        screen.visibleFrame = visibleFrame.value_or(frame);
        screen.backingScaleFactor = scale;
        screen.localizedName = name;
        screens_.push_back(screen);
        added = &screens_.back();
    }
    // Posted after the lock above is released, so handlers that wait on other threads do not hold
    // the desktop up. Changes made later through the returned reference post nothing.
    screensChanged();
    return *added;
}

void SimDesktop::setVisibleFrame(std::size_t screenIndex, const Rect& visibleFrame) {
    {
        Lock lock(mutex_);
        // at throws on an index out of range, before anything has changed or been posted.
        screens_.at(screenIndex).visibleFrame = visibleFrame;
    }
    screensChanged();
}

void SimDesktop::setScreenFrame(std::size_t screenIndex, const Rect& frame) {
    {
        Lock lock(mutex_);
        screens_.at(screenIndex).frame = frame;
    }
    screensChanged();
}

void SimDesktop::removeScreen(std::size_t screenIndex) {
    {
        Lock lock(mutex_);
        // Checked by hand because erase with an iterator past the end is undefined.
        if (screenIndex >= screens_.size()) throw std::out_of_range("no such screen");
        screens_.erase(screens_.begin() + static_cast<std::ptrdiff_t>(screenIndex));
        // mainScreen_ is an index, so it may now point past the end. With two screens and main
        // index 1, removing screen 1 makes the main screen 0; removing the last screen leaves
        // none.
        if (mainScreen_ && *mainScreen_ >= screens_.size()) mainScreen_ = screens_.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
    screensChanged();
}

// The index is not checked here and nothing is posted; mainScreen answers nothing while the index
// is out of range.
void SimDesktop::setMainScreen(std::optional<std::size_t> screenIndex) {
    Lock lock(mutex_);
    mainScreen_ = screenIndex;
}

void SimDesktop::setDisplayHardware(std::size_t screenIndex, DisplayHardware hardware) {
    Lock lock(mutex_);
    // Filed under the display id and not the index, so the hardware stays with its screen when an
    // earlier screen is removed.
    hardware_[screens_.at(screenIndex).number.value_or(0)] = std::move(hardware);
}

DisplayHardware SimDesktop::displayHardware(std::uint32_t displayId) const {
    Lock lock(mutex_);
    auto it = hardware_.find(displayId);
    return it == hardware_.end() ? DisplayHardware{} : it->second;
}

void SimDesktop::failNextDisplayQuery(const std::string& error) {
    Lock lock(mutex_);
    // Good for one query: activeDisplays clears it when it reports the failure.
    failNextDisplayQuery_ = error;
}

double SimDesktop::primaryHeight() const {
    Lock lock(mutex_);
    // The top edge of the first screen is the line both coordinate spaces are flipped about,
    // whichever screen is the main one. Without screens it is 0.
    return screens_.empty() ? 0.0 : screens_.front().frame.maxY();
}

// Accessibility frames count y downwards from the top of the first screen, screen frames upwards
// from the bottom. With a top edge at 1080, a frame at y 100 and 300 high lands at 1080 - 400 =
// 680, and flipping that gives 1080 - 980 = 100 again.
Rect SimDesktop::toScreenSpace(const Rect& accessibilityFrame) const {
    const double p = primaryHeight();
    return Rect(accessibilityFrame.x(), p - (accessibilityFrame.y() + accessibilityFrame.height()),
                accessibilityFrame.width(), accessibilityFrame.height());
}

Rect SimDesktop::toAccessibilitySpace(const Rect& screenFrame) const {
    // The flip is its own inverse.
    return toScreenSpace(screenFrame);
}

void SimDesktop::screensChanged() { notifications_.post(notification_names::screenParametersChanged); }

SimApplication& SimDesktop::addApplication(const std::string& bundleIdentifier, const std::string& name,
                                           ActivationPolicy policy) {
    Lock lock(mutex_);
    // Takes what follows the last dot: "org.example.Editor" shows as "Editor". Without a dot rfind
    // gives npos, which wraps to 0 when 1 is added, so the whole identifier is used.
    const std::string shownName = name.empty() ? bundleIdentifier.substr(bundleIdentifier.rfind('.') + 1) : name;
    apps_.push_back(std::unique_ptr<SimApplication>(
        new SimApplication(*this, nextPid_++, bundleIdentifier, shownName, policy)));
    return *apps_.back();
}

// Finds terminated processes as well, since they stay in apps_; a caller that needs a running one
// checks terminated_.
SimApplication* SimDesktop::application(pid_t pid) const {
    Lock lock(mutex_);
    for (const auto& app : apps_) {
        if (app->pid_ == pid) return app.get();
    }
    return nullptr;
}

void SimDesktop::setFrontmost(SimApplication& app) {
    RunningApplication info;
    {
        Lock lock(mutex_);
        frontmost_ = &app;
        // An application comes forward as a whole, so each of its processes is shown again.
        for (SimApplication* process : processesOf(app)) process->hidden_ = false;
        info = applicationInfo(app);
    }
    // The description was taken under the lock, but the post happens outside it, so handlers do
    // not run under the lock taken here.
    notifications_.post(notification_names::applicationActivated, info);
}

// Finds the process that stands for this one's application, from the pids and bundle identifiers
// of the running processes. It is worked out anew on each call, so the answer follows launches and
// terminations; compare results by address to learn whether two processes belong together.
SimApplication& SimDesktop::applicationOf(const SimApplication& process) const {
    Lock lock(mutex_);
    std::vector<std::pair<pid_t, std::string>> running;
    for (const auto& app : apps_) {
        if (!app->terminated_) running.emplace_back(app->pid_, app->bundleIdentifier_);
    }
    const auto applications = applicationProcesses(running);
    const auto found = applications.find(process.pid_);
    // A process without an entry, such as one that has terminated and was left out of the list,
    // stands for itself.
    if (found == applications.end()) return const_cast<SimApplication&>(process);
    // Dereferenced unchecked, so applicationProcesses must name a pid from the list it was given.
    return *application(found->second);
}

std::vector<SimApplication*> SimDesktop::processesOf(const SimApplication& process) const {
    Lock lock(mutex_);
    // A terminated process is a group of its own. A running one finds itself in the loop below, so
    // the result is not empty in either case.
    if (process.terminated_) return {const_cast<SimApplication*>(&process)};
    const SimApplication& stands = applicationOf(process);
    std::vector<SimApplication*> out;
    for (const auto& app : apps_) {
        if (!app->terminated_ && &applicationOf(*app) == &stands) out.push_back(app.get());
    }
    return out;
}

RunningApplication SimDesktop::applicationInfo(const SimApplication& process) const {
    Lock lock(mutex_);
    const SimApplication& app = applicationOf(process);
    const std::vector<SimApplication*> processes = processesOf(process);
    // One visible process is enough for the application to count as shown. The list holds at least
    // the process itself, so all_of is not true merely for want of entries.
    const bool hidden = std::all_of(processes.begin(), processes.end(), [](const SimApplication* p) { return p->hidden_; });
    return RunningApplication{app.pid_, app.bundleIdentifier_, app.name_, app.policy_, hidden};
}

// The topmost visible window of the group decides which process answers, and that process then
// names its own focused window. If processes A and B form one application and B's window is on
// top, B's choice counts even if A has one too.
SimWindow* SimDesktop::focusedWindowOf(const SimApplication& process) const {
    Lock lock(mutex_);
    const std::vector<SimApplication*> processes = processesOf(process);
    for (SimWindow* w : stacking_) {
        if (w->closed_ || w->minimized_ || std::find(processes.begin(), processes.end(), &w->app_) == processes.end()) {
            continue;
        }
        return w->app_.focusedWindow();
    }
    // No window of the group is visible, so the process that stands for it answers, which may
    // still name a minimized window it was told to focus.
    return applicationOf(process).focusedWindow();
}

void SimDesktop::setSelf(SimApplication& app) {
    Lock lock(mutex_);
    selfPid_ = app.pid_;
}

void SimDesktop::setTrusted(bool trusted) {
    {
        Lock lock(mutex_);
        if (trusted_ == trusted) return;
        trusted_ = trusted;
        // A change made while the desktop is silent is stored but not replayed when telling is
        // switched on later; isProcessTrusted shows it meanwhile.
        if (!tellsTrustChanges_) return;
    }
    // Set outside the lock, so observers told by it do not run under the lock taken here.
    trustChanges_.set(trusted);
}

void SimDesktop::setTellsTrustChanges(bool tells) {
    Lock lock(mutex_);
    tellsTrustChanges_ = tells;
}

void SimDesktop::raise(SimWindow& window) {
    Lock lock(mutex_);
    auto it = std::find(stacking_.begin(), stacking_.end(), &window);
    // Taken out before going in at the front, which keeps each window in stacking_ once. Stacking
    // observers are told even if the window was on top already.
    if (it != stacking_.end()) stacking_.erase(it);
    stacking_.insert(stacking_.begin(), &window);
    stackingChanged();
}

// Runs the function on a background task after sleeping on the scheduler's time, and without the
// desktop's lock, so the function must lock whatever it touches. Even a zero delay goes this way.
// The desktop must outlive the task.
void SimDesktop::at(Duration delay, std::function<void()> fn) {
    scheduler_.runInBackground(
        [this, delay, fn = std::move(fn)] {
            scheduler_.sleepFor(delay);
            fn();
        },
        "desktop");
}

// --- Screens ---------------------------------------------------------------------------------

std::vector<ScreenInfo> SimDesktop::screens() const {
    Lock lock(mutex_);
    return {screens_.begin(), screens_.end()};
}

std::optional<ScreenInfo> SimDesktop::mainScreen() const {
    Lock lock(mutex_);
    // setMainScreen accepts any index, so it is checked here at each read.
    if (!mainScreen_ || *mainScreen_ >= screens_.size()) return std::nullopt;
    return screens_[*mainScreen_];
}

void SimDesktop::setMouseLocation(Point location) {
    Lock lock(mutex_);
    mouseLocation_ = location;
}

Point SimDesktop::mouseLocation() const {
    Lock lock(mutex_);
    return mouseLocation_;
}

std::optional<std::vector<std::uint32_t>> SimDesktop::activeDisplays(std::string* error) const {
    Lock lock(mutex_);
    // The planned failure is used up even when the caller passes no place for its text.
    if (failNextDisplayQuery_) {
        if (error) *error = *failNextDisplayQuery_;
        failNextDisplayQuery_.reset();
        return std::nullopt;
    }
    std::vector<std::uint32_t> ids;
    for (const auto& s : screens_) {
        // A screen whose number has been cleared is not listed as a display.
        if (s.number) ids.push_back(*s.number);
    }
    return ids;
}

std::uint32_t SimDesktop::mainDisplayId() const {
    Lock lock(mutex_);
    // The first screen is the main display here, whatever setMainScreen chose; that choice affects
    // mainScreen alone. Zero means no screen, or one without a number.
    return screens_.empty() ? 0 : screens_.front().number.value_or(0);
}

Rect SimDesktop::displayBounds(std::uint32_t displayId) const {
    Lock lock(mutex_);
    for (const auto& s : screens_) {
        // Comparing the optional itself means that a screen without a number matches no id, not
        // even 0. The bounds come back in accessibility coordinates, with y running downwards.
        if (s.number == displayId) return toScreenSpace(s.frame);
    }
    return Rect::zero();
}

// --- Accessibility --------------------------------------------------------------------------------

bool SimDesktop::isProcessTrusted() const {
    Lock lock(mutex_);
    return trusted_;
}

Subscription SimDesktop::observeTrust(std::function<void()> changed) const {
    {
        Lock lock(mutex_);
        // An observer that subscribes while the desktop is silent gets an empty subscription, and
        // switching telling on later does not bring it to life.
        if (!tellsTrustChanges_) return {};
    }
    // The new value is dropped: the observer asks isProcessTrusted for the state.
    return trustChanges_.subscribe([changed = std::move(changed)](const bool&) { changed(); });
}

// Made for any pid without looking the process up; attribute calls check later that it is running.
AXElement SimDesktop::applicationElement(pid_t pid) const { return AXElement{pid, 0}; }

// Takes no lock, so callers must hold it. It also returns closed windows, which callers turn into
// invalidUIElement themselves.
SimWindow* SimDesktop::windowOf(const AXElement& element) const {
    const SimApplication* named = application(element.pid);
    if (!named) return nullptr;
    for (const auto& w : windows_) {
        if (w->number_ != element.id) continue;
        // The pid may name any process of the window's application, not just the one that opened
        // it; a pid from another application finds nothing.
        return &applicationOf(w->app_) == &applicationOf(*named) ? w.get() : nullptr;
    }
    return nullptr;
}

AXError SimDesktop::pidOf(const AXElement& element, pid_t& pid) const {
    Lock lock(mutex_);
    if (!trusted_) return AXError::apiDisabled;
    // An application element passes without a check that its process exists. For other elements
    // pid is left untouched on failure.
    if (!element.isApplication()) {
        const SimApplication* app = application(element.pid);
        const bool isElement = app && !app->terminated_ && app->elements_.count(element.id) != 0;
        const SimWindow* w = windowOf(element);
        if (!isElement && (!w || w->closed_)) return AXError::invalidUIElement;
    }
    pid = element.pid;
    return AXError::success;
}

AXError SimDesktop::copyAttributeValue(const AXElement& element, const std::string& attribute,
                                       AXAttributeValue& out) const {
    Lock lock(mutex_);
    if (!trusted_) return AXError::apiDisabled;
    const SimApplication* app = application(element.pid);
    if (!app || app->terminated_) return AXError::cannotComplete;
    // success doubles as the mark of a responsive process; any other code is returned as it
    // stands.
    if (app->unresponsive_ != AXError::success) return app->unresponsive_;

    // Looks up a value set by a test. Nothing means none was set and the built-in answer applies;
    // a value set but empty reads as noValue.
    auto fromMap = [&](const std::map<std::string, AXAttributeValue>& map) -> std::optional<AXError> {
        auto it = map.find(attribute);
        if (it == map.end()) return std::nullopt;
        if (it->second.isEmpty()) return AXError::noValue;
        out = it->second;
        return AXError::success;
    };

    if (element.isApplication()) {
        // Set values go first, so a test can replace even the live window list or the title.
        if (auto code = fromMap(app->attributes_)) return *code;
        if (attribute == ax::windows) {
            // Lists the windows of all processes in the application, front to back and with
            // minimized ones included, whichever of its pids was asked.
            const std::vector<SimApplication*> processes = processesOf(*app);
            AXAttributeValue::List list;
            for (SimWindow* w : stacking_) {
                if (!w->closed_ && std::find(processes.begin(), processes.end(), &w->app_) != processes.end()) {
                    list.emplace_back(w->element());
                }
            }
            out = AXAttributeValue(std::move(list));
            return AXError::success;
        }
        if (attribute == ax::focusedWindow) {
            SimWindow* w = focusedWindowOf(*app);
            if (!w) return AXError::noValue;
            out = w->element();
            return AXError::success;
        }
        if (attribute == ax::title) {
            out = applicationOf(*app).name_;
            return AXError::success;
        }
        if (attribute == ax::role) {
            out = "AXApplication";
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }
    // Elements are tried before windows, so an id shared by both would hide the window: the two
    // counters must not overlap within an application. An element has no built-in attributes
    // beyond its map.
    if (auto it = app->elements_.find(element.id); it != app->elements_.end()) {
        if (auto code = fromMap(it->second)) return *code;
        return AXError::attributeUnsupported;
    }

    const SimWindow* w = windowOf(element);
    if (!w || w->closed_) return AXError::invalidUIElement;
    // Comes before the values set by a test, so a read error makes every attribute of the window
    // fail.
    if (w->faults_.readError != AXError::success) return w->faults_.readError;
    if (auto code = fromMap(w->attributes_)) return *code;
    if (attribute == ax::position) {
        out = w->frame_.origin;
    } else if (attribute == ax::size) {
        out = w->frame_.size;
    } else if (attribute == ax::title) {
        out = w->title_;
    } else if (attribute == ax::fullScreen) {
        // Answers as for an unknown attribute, which is how a caller learns that the window has no
        // such state.
        if (!w->supportsFullScreen_) return AXError::attributeUnsupported;
        out = w->fullScreen_;
    } else if (attribute == ax::minimized) {
        out = w->minimized_;
    } else if (attribute == ax::role) {
        out = "AXWindow";
    } else if (attribute == ax::subrole) {
        out = "AXStandardWindow";
    } else {
        return AXError::attributeUnsupported;
    }
    return AXError::success;
}

AXError SimDesktop::setAttributeValue(const AXElement& element, const std::string& attribute,
                                      const AXAttributeValue& value) {
    // An empty function stands for a write that is wanted whatever happens.
    return setAttributeValueWhile(element, attribute, value, {});
}

AXError SimDesktop::setAttributeValueWhile(const AXElement& element, const std::string& attribute,
                                           const AXAttributeValue& value, const std::function<bool()>& stillWanted) {
    // Stays zero unless a position or size write is accepted, so refusals and writes of other
    // attributes return without waiting.
    Duration answerWait{0};
    const AXError code = writeAttribute(element, attribute, value, answerWait, stillWanted);
    // Unlocked: the window is anyone's while the write waits.
    if (code == AXError::success && answerWait > Duration::zero()) scheduler_.sleepFor(answerWait);
    return code;
}

// Checks the write, records it and applies it now or later, all under the lock. The wait for the
// window's answer is handed back in answerWait, because sleeping here would keep everyone else off
// the desktop.
AXError SimDesktop::writeAttribute(const AXElement& element, const std::string& attribute,
                                   const AXAttributeValue& value, Duration& answerWait,
                                   const std::function<bool()>& stillWanted) {
    Lock lock(mutex_);
    if (!trusted_) return AXError::apiDisabled;
    SimApplication* app = application(element.pid);
    if (!app || app->terminated_) return AXError::cannotComplete;
    if (app->unresponsive_ != AXError::success) return app->unresponsive_;
    if (element.isApplication() || app->elements_.count(element.id) != 0) return AXError::attributeUnsupported;

    SimWindow* w = windowOf(element);
    if (!w || w->closed_) return AXError::invalidUIElement;

    const AXWrappedValue* wrapped = value.asWrapped();
    if (attribute == ax::position) {
        // The type is settled here because applyWrite unwraps the value with std::get, which would
        // throw on another type, possibly on a background task much later.
        if (!wrapped || !std::holds_alternative<Point>(*wrapped)) return AXError::illegalArgument;
        if (w->faults_.positionWriteError != AXError::success) return w->faults_.positionWriteError;
    } else if (attribute == ax::size) {
        if (!wrapped || !std::holds_alternative<Size>(*wrapped)) return AXError::illegalArgument;
        if (w->faults_.sizeWriteError != AXError::success) return w->faults_.sizeWriteError;
    } else if (attribute == ax::fullScreen) {
        if (!w->supportsFullScreen_) return AXError::attributeUnsupported;
        // A number is as good as a bool; applyWrite takes anything but zero as true.
        if (!value.asBool() && !value.asNumber()) return AXError::illegalArgument;
    } else if (attribute == ax::minimized) {
        if (!value.asBool() && !value.asNumber()) return AXError::illegalArgument;
    } else {
        return AXError::attributeUnsupported;
    }

    // Asked last, when the write would otherwise go ahead. A write no longer wanted reports
    // success but is neither recorded nor applied. The function runs under the lock, so it must
    // not wait for a thread that needs the desktop.
    if (stillWanted && !stillWanted()) return AXError::success;
    if (w->faults_.beforeWrite) {
        // The hook may refuse the write with its own code, and a refused write does not appear in
        // writes(). It may call back into the window on this thread, as the lock is recursive.
        const AXError code = w->faults_.beforeWrite(attribute);
        if (code != AXError::success) return code;
    }
    // Records the value as requested, before any minimum or filter, and the time the write began,
    // not when it took effect.
    w->writes_.push_back(SimWrite{attribute, value, scheduler_.elapsed()});
    const bool geometric = attribute == ax::position || attribute == ax::size;
    if (geometric) {
        // From here until the newest geometric write takes effect, answeredFrame has no value to
        // give.
        w->answered_.reset();
        answerWait = w->faults_.answerWait;
    }
    // Numbers position and size writes so that applyWrite can tell the newest. If write 1 is
    // delayed and write 2 begins meanwhile, write 1 lands with writesBegun_ at 2 and leaves
    // answered_ empty; write 2 then fills it. Other attributes do not advance the count.
    const std::uint64_t number = geometric ? ++w->writesBegun_ : w->writesBegun_;
    // Read once per write, so changing the fault later does not move a write already pending.
    const Duration delay = w->faults_.applyDelay;
    if (delay > Duration::zero()) {
        // Attribute and value are captured by copy, since the caller's references may be gone when
        // the task runs. The window pointer holds because closed windows are kept.
        at(delay, [this, w, attribute, value, number] {
            Lock inner(mutex_);
            applyWrite(*w, attribute, value, number);
        });
    } else {
        applyWrite(*w, attribute, value, number);
    }
    return AXError::success;
}

Subscription SimDesktop::observeFrames(WindowBounds::ChangeHandler observer) {
    return frameObservers_.subscribe(std::move(observer));
}

void SimDesktop::frameChanged(const SimWindow& window) {
    if (frameObservers_.empty()) return;
    // Posted because callers hold the lock here: the observers run from the scheduler instead. The
    // number is copied, so the task does not depend on the window.
    scheduler_.post([this, number = window.number_] { frameObservers_.notify(number); });
}

Subscription SimDesktop::observeStacking(std::function<void()> observer) {
    // The counter's value means nothing to observers and is dropped; they read the order again
    // through onScreenWindows.
    return stackingChanges_.subscribe([observer = std::move(observer)](std::uint64_t) { observer(); });
}

void SimDesktop::stackingChanged() {
    if (stackingChanges_.subscriberCount() == 0) return;
    // Counting up gives each notice a value different from the last.
    scheduler_.post([this] { stackingChanges_.set(stackingChanges_.get() + 1); });
}

// The caller must hold the lock. The value's type has been checked by writeAttribute, so the
// unwrapping here cannot fail.
void SimDesktop::applyWrite(SimWindow& w, const std::string& attribute, const AXAttributeValue& value,
                            std::uint64_t number) {
    // The window may have closed while a delayed write was waiting; the write then has no effect.
    if (w.closed_) return;
    const Rect before = w.frame_;
    auto truthy = [&] { return value.asBool() ? *value.asBool() : (value.asNumber() && *value.asNumber() != 0); };
    if (attribute == ax::position) {
        const Point requested = std::get<Point>(*value.asWrapped());
        // The filter decides where the window really lands, so the resulting origin may differ
        // from the one requested and recorded.
        w.frame_.origin = w.faults_.positionFilter ? w.faults_.positionFilter(requested) : requested;
    } else if (attribute == ax::size) {
        Size s = std::get<Size>(*value.asWrapped());
        // Each side is raised to its minimum separately: 200 by 500 with a minimum of 300 by 200
        // becomes 300 by 500. The filter comes after and has the last word, even below the
        // minimum.
        s.width = std::max(s.width, w.minimumSize_.width);
        s.height = std::max(s.height, w.minimumSize_.height);
        if (w.faults_.sizeFilter) s = w.faults_.sizeFilter(s);
        w.frame_.size = s;
    }
    if (attribute == ax::position || attribute == ax::size) {
        // An earlier write taking effect late answers nothing yet.
        if (number == w.writesBegun_) w.answered_ = w.frame_;
    } else if (attribute == ax::fullScreen) {
        w.fullScreen_ = truthy();
    } else if (attribute == ax::minimized) {
        w.minimized_ = truthy();
    }
    // A write that leaves the frame exactly as it was, through a filter or a minimum, tells
    // observers nothing.
    if (!w.frame_.isExactly(before)) frameChanged(w);
}

AXError SimDesktop::performAction(const AXElement& element, const std::string& action) {
    Lock lock(mutex_);
    if (!trusted_) return AXError::apiDisabled;
    SimApplication* app = application(element.pid);
    if (!app || app->terminated_) return AXError::cannotComplete;
    if (app->unresponsive_ != AXError::success) return app->unresponsive_;
    if (element.isApplication()) return AXError::actionUnsupported;
    if (app->elements_.count(element.id) != 0) {
        if (action != ax::pressAction) return AXError::actionUnsupported;
        // Recorded at once, even if no handler is set, so pressedElements shows the press as soon
        // as this returns.
        app->pressed_.push_back(element);
        // The handler is copied into the task, so replacing it later does not affect this press,
        // and it runs without the lock held here.
        if (app->pressHandler_) at(Duration{0}, [handler = app->pressHandler_, element] { handler(element); });
        if (auto button = app->closeButtons_.find(element.id); button != app->closeButtons_.end()) {
            // The press reports success without waiting for the window to close; a caller has to
            // watch for that separately.
            at(Duration{0}, [w = button->second] { w->close(); });
        }
        return AXError::success;
    }
    SimWindow* w = windowOf(element);
    if (!w || w->closed_) return AXError::invalidUIElement;
    if (action != ax::raiseAction) return AXError::actionUnsupported;
    raise(*w);
    // The window takes the focus within its own process, replacing an earlier choice. Raising does
    // not bring the application to the front or restore a minimized window.
    w->app_.focused_ = w;
    return AXError::success;
}

AXError SimDesktop::sizeForRequestedSize(const AXElement& element, const Size& requested, Size& out) const {
    Lock lock(mutex_);
    if (!trusted_) return AXError::apiDisabled;
    const SimApplication* app = application(element.pid);
    if (!app || app->terminated_) return AXError::cannotComplete;
    if (app->unresponsive_ != AXError::success) return app->unresponsive_;
    if (element.isApplication()) return AXError::attributeUnsupported;
    const SimWindow* w = windowOf(element);
    if (!w || w->closed_) return AXError::invalidUIElement;
    if (w->faults_.readError != AXError::success) return w->faults_.readError;
    // A window without a minimum in either direction behaves as if it could not answer the
    // question at all.
    if (w->minimumSize_.width <= 0 && w->minimumSize_.height <= 0) return AXError::attributeUnsupported;
    // With a minimum of 300 by 0, a request for 200 by 150 gives 300 by 150. The size filter is
    // not consulted, so a real write may still end up elsewhere.
    out = Size{std::max(requested.width, w->minimumSize_.width), std::max(requested.height, w->minimumSize_.height)};
    return AXError::success;
}

AXError SimDesktop::answeredFrame(const AXElement& element, Rect& out) const {
    Lock lock(mutex_);
    if (!trusted_) return AXError::apiDisabled;
    const SimApplication* app = application(element.pid);
    if (!app || app->terminated_) return AXError::cannotComplete;
    if (element.isApplication()) return AXError::attributeUnsupported;
    const SimWindow* w = windowOf(element);
    if (!w || w->closed_) return AXError::invalidUIElement;
    // Nothing to report until a position or size write has taken effect, nor while the newest one
    // is still pending.
    if (!w->answered_) return AXError::noValue;
    // The frame as it was when that write took effect; a later setFrame or drift does not show
    // here.
    out = *w->answered_;
    return AXError::success;
}

// --- WindowServer -------------------------------------------------------------------------------

std::optional<std::vector<WindowServerEntry>> SimDesktop::onScreenWindows() const {
    Lock lock(mutex_);
    std::vector<WindowServerEntry> out;
    for (const SimWindow* w : stacking_) {
        // Hiding is checked per process here, so one hidden process loses its windows from the
        // list while its siblings keep theirs.
        if (w->closed_ || w->minimized_ || w->app_.hidden_ || w->app_.terminated_) continue;
        // Entries carry the pid and name of the application as a whole, matching what
        // runningApplications lists.
        const SimApplication& app = applicationOf(w->app_);
        out.push_back(WindowServerEntry{w->number_, app.pid_, app.name_, w->frame_, w->layer_, w->title_, 1.0});
    }
    return out;
}

// --- Applications ----------------------------------------------------------------------------------

std::vector<RunningApplication> SimDesktop::runningApplications() const {
    Lock lock(mutex_);
    std::vector<RunningApplication> out;
    for (const auto& app : apps_) {
        // Keeps the process that stands for its application, so a group of processes appears once.
        if (!app->terminated_ && &applicationOf(*app) == app.get()) out.push_back(applicationInfo(*app));
    }
    return out;
}

std::optional<RunningApplication> SimDesktop::frontmostApplication() const {
    Lock lock(mutex_);
    if (frontmost_ && !frontmost_->terminated_) return applicationInfo(*frontmost_);
    for (const auto& app : apps_) {
        // With nothing activated, or the front application gone, the earliest added regular
        // application still running counts as frontmost.
        if (!app->terminated_ && app->policy_ == ActivationPolicy::regular) return applicationInfo(*app);
    }
    return std::nullopt;
}

pid_t SimDesktop::currentProcessId() const {
    Lock lock(mutex_);
    return selfPid_;
}

void SimDesktop::installApplication(InstalledApplication application) {
    Lock lock(mutex_);
    // Copied out first, because the key must not be read from an object that is being moved from.
    std::string id = application.bundleIdentifier;
    installed_.insert_or_assign(std::move(id), std::move(application));
    // Replacing an entry counts as well, so a caller that compares generations notices changed
    // details and not just new applications.
    ++installedGeneration_;
}

std::uint64_t SimDesktop::installedApplicationsGeneration() const {
    Lock lock(mutex_);
    return installedGeneration_;
}

void SimDesktop::setWindowIcon(const std::string& bundleIdentifier, IconPixels icon) {
    Lock lock(mutex_);
    windowIcons_.insert_or_assign(bundleIdentifier, std::move(icon));
}

std::optional<InstalledApplication> SimDesktop::installedApplication(const std::string& bundleIdentifier) const {
    Lock lock(mutex_);
    const auto found = installed_.find(bundleIdentifier);
    if (found == installed_.end()) return std::nullopt;
    return found->second;
}

std::optional<IconPixels> SimDesktop::windowIcon(const std::string& bundleIdentifier, int /*preferredSide*/) const {
    Lock lock(mutex_);
    const auto found = windowIcons_.find(bundleIdentifier);
    if (found == windowIcons_.end()) return std::nullopt;
    for (const auto& app : apps_) {
        // The icon belongs to windows, so it is given out while a process with this identifier is
        // running and not after. The preferred side is ignored.
        if (!app->terminated_ && app->bundleIdentifier_ == bundleIdentifier) return found->second;
    }
    return std::nullopt;
}

bool SimDesktop::activate(pid_t pid) {
    // No lock is taken here: the mutex is recursive, so one held now would still be held while
    // setFrontmost posts its notification.
    SimApplication* app = application(pid);
    if (!app || app->terminated_) return false;
    setFrontmost(*app);
    return true;
}

bool SimDesktop::hide(pid_t pid) {
    Lock lock(mutex_);
    SimApplication* app = application(pid);
    if (!app || app->terminated_) return false;
    // All processes of the group are hidden, since applicationInfo reports an application as
    // hidden only when each of them is. Nothing is posted and frontmost_ stays as it is.
    for (SimApplication* process : processesOf(*app)) process->hidden_ = true;
    return true;
}

bool SimDesktop::unhide(pid_t pid) {
    Lock lock(mutex_);
    SimApplication* app = application(pid);
    if (!app || app->terminated_) return false;
    for (SimApplication* process : processesOf(*app)) process->hidden_ = false;
    return true;
}

// Asks every process of the application to quit. True means that the request was delivered, not
// that anything has quit.
bool SimDesktop::terminate(pid_t pid) {
    Lock lock(mutex_);
    SimApplication* app = application(pid);
    if (!app || app->terminated_) return false;
    // The list is made before the loop, so a process that quits during it does not change who else
    // is asked.
    for (SimApplication* process : processesOf(*app)) {
        ++process->terminateRequests_;
        if (!process->quitAfterRequest_) continue;
        // Zero or less quits before this call returns; anything longer is left to a background
        // task, and until then the process keeps running and counts further requests.
        if (*process->quitAfterRequest_ <= Duration::zero()) {
            process->terminate();
        } else {
            at(*process->quitAfterRequest_, [process] { process->terminate(); });
        }
    }
    return true;
}

}  // namespace quorvale::sim
