// The simulated desktop's launches of installed applications, their new-window actions and key events to their focused windows, as scripted.
#include <utility>

#include "platform/sim/sim_desktop.h"

namespace quorvale::sim {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}  // namespace

// Launches and new-window actions are logged when asked for and answered from a per-bundle script.
// The call copies that script under the lock, so it must be set beforehand, and tasks queued with
// `at` play the outcome later. Key events and typed text instead pass through keyWindowOf, which
// decides whether a process has the keyboard, and are logged only when it does. Scripts, logs and
// handlers share the desktop's one recursive mutex, so a method that holds it can call another
// that locks it again.
void SimApplication::setPressHandler(std::function<void(const AXElement&)> handler) {
    Lock lock(desktop_.mutex_);
    pressHandler_ = std::move(handler);
}

void SimApplication::setKeyHandler(std::function<void(std::uint16_t keyCode, std::uint64_t modifiers)> handler) {
    Lock lock(desktop_.mutex_);
    keyHandler_ = std::move(handler);
}

void SimDesktop::scriptLaunch(const std::string& bundleIdentifier, SimLaunch launch) {
    Lock lock(mutex_);
    // Replaces the whole earlier script for the bundle. A launch already asked for keeps the copy
    // it took.
    launchScripts_[bundleIdentifier] = std::move(launch);
}

std::vector<SimLaunchRequest> SimDesktop::launchRequests() const {
    Lock lock(mutex_);
    return launchRequests_;
}

std::vector<SimKeyEvent> SimDesktop::keyEvents() const {
    Lock lock(mutex_);
    return keyEvents_;
}

// True means only that the launch is under way; its result, a scripted error included, arrives
// through `completion`. False means the application is not installed, and then `completion` is not
// called.
bool SimDesktop::openApplication(const std::string& bundleIdentifier, bool activates, LaunchCompletion completion) {
    SimLaunch script;
    {
        Lock lock(mutex_);
        // Logged before the installed check, so refused launches appear in launchRequests too.
        launchRequests_.push_back(SimLaunchRequest{bundleIdentifier, activates});
        if (installed_.count(bundleIdentifier) == 0) return false;
        if (auto found = launchScripts_.find(bundleIdentifier); found != launchScripts_.end()) script = found->second;
    }
    at(script.delay, [this, bundleIdentifier, activates, script, completion = std::move(completion)] {
        // A scripted error ends the launch before a process is sought or started, so the frontmost
        // application stays as it was.
        if (!script.error.empty()) {
            completion(LaunchOutcome{std::nullopt, script.error});
            return;
        }
        SimApplication* app = nullptr;
        bool started = false;
        {
            Lock lock(mutex_);
            // The search runs in the delayed task, not in the call, so a process that started or
            // terminated in the meantime is taken into account.
            for (const auto& candidate : apps_) {
                if (!candidate->terminated_ && candidate->bundleIdentifier_ == bundleIdentifier) {
                    app = candidate.get();
                    break;
                }
            }
            if (!app) {
                const InstalledApplication& installed = installed_.at(bundleIdentifier);
                app = &addApplication(bundleIdentifier, installed.localizedName);
                started = true;
            }
        }
        if (activates) setFrontmost(*app);
        // Only a process started here gets the scripted windows; one already running gets none.
        // With three windows, a first delay of 100 ms and a further one of 50 ms, `at` receives
        // 100, 150 and 200 ms.
        for (int i = 0; started && i < script.windows; ++i) {
            at(script.firstWindowAfter + i * script.eachFurtherWindowAfter,
               [app, frame = script.windowFrame] { app->addWindow(frame); });
        }
        // With `withoutApplication` the outcome carries neither an application nor an error,
        // although the process was found or started above.
        completion(LaunchOutcome{script.withoutApplication ? std::nullopt : std::optional(app->info()), {}});
    });
    return true;
}

void SimDesktop::scriptNewWindowAction(const std::string& bundleIdentifier, SimNewWindowAction action) {
    Lock lock(mutex_);
    newWindowActionScripts_[bundleIdentifier] = std::move(action);
}

std::vector<std::string> SimDesktop::newWindowActionRuns() const {
    Lock lock(mutex_);
    return newWindowActionRuns_;
}

// Every request is logged, even one that returns false because the application is not installed,
// has no such action or is scripted to fail. True does not promise a window.
bool SimDesktop::runNewWindowAction(const std::string& bundleIdentifier) {
    SimNewWindowAction script;
    {
        Lock lock(mutex_);
        newWindowActionRuns_.push_back(bundleIdentifier);
        const auto installed = installed_.find(bundleIdentifier);
        if (installed == installed_.end() || !installed->second.hasNewWindowAction) return false;
        if (auto found = newWindowActionScripts_.find(bundleIdentifier); found != newWindowActionScripts_.end()) {
            script = found->second;
        }
    }
    if (script.startFails) return false;
    // The action counts as started, but no process or window follows.
    if (!script.windowAfter) return true;
    // Adds a new process on each run, even when the bundle already has one running, unlike
    // openApplication, which reuses it.
    at(*script.windowAfter, [this, bundleIdentifier, frame = script.windowFrame] {
        SimApplication* process = nullptr;
        {
            Lock lock(mutex_);
            process = &addApplication(bundleIdentifier, installed_.at(bundleIdentifier).localizedName);
        }
        process->addWindow(frame);
    });
    return true;
}

// Takes no lock itself; its callers here hold the mutex. It compares what applicationOf gives for
// both processes rather than their pids, so the window returned may belong to another process than
// `pid`.
SimWindow* SimDesktop::keyWindowOf(pid_t pid) const {
    const SimApplication* app = application(pid);
    if (!app || app->terminated_ || !frontmost_ || &applicationOf(*frontmost_) != &applicationOf(*app)) return nullptr;
    return focusedWindowOf(*app);
}

bool SimDesktop::postKeyEvent(pid_t pid, std::uint16_t keyCode, std::uint64_t modifiers, bool keyDown) {
    Lock lock(mutex_);
    const SimWindow* window = keyWindowOf(pid);
    if (!window) return false;
    // The log keeps the pid the caller named, which may differ from the process whose handler gets
    // the key. Key releases are logged too but reach no handler.
    keyEvents_.push_back(SimKeyEvent{pid, keyCode, modifiers, keyDown, scheduler_.elapsed()});
    // The process that shows the window takes the key.
    if (keyDown && window->app_.keyHandler_) {
        // The handler is captured by copy, so replacing it later does not affect a key already
        // posted.
        at(Duration{0}, [handler = window->app_.keyHandler_, keyCode, modifiers] { handler(keyCode, modifiers); });
    }
    return true;
}

// All or nothing: the text is logged only after every check passes. Focus is checked last, so
// untypeable text is reported as such even when the keyboard is elsewhere.
Applications::TypedText SimDesktop::typeText(pid_t pid, const std::string& text, std::string_view controlKeys) {
    using Outcome = TypedText::Outcome;
    Lock lock(mutex_);
    static const char* digits = "0123456789ABCDEF";
    // Spells a byte as two hex digits, high half first: 0x1B splits into 1 and 11 and gives
    // "U+001B".
    const auto named = [](unsigned char byte) { return std::string("U+00") + digits[byte >> 4] + digits[byte & 0xF]; };
    for (const char c : controlKeys) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 1 to 26 are the ASCII codes of Ctrl+A to Ctrl+Z; zero is refused as well.
        if (byte < 0x01 || byte > 0x1A) return {Outcome::untypeable, named(byte)};
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The comparison needs the unsigned byte: where char is signed, UTF-8 bytes from 0x80 up
        // would be negative and count as below 0x20.
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) return {Outcome::untypeable, named(byte)};
    }
    for (const std::string& lacked : lackedCharacters_) {
        // Searches for a substring, not a single char, so characters of several UTF-8 bytes can be
        // listed.
        if (text.find(lacked) != std::string::npos) return {Outcome::untypeable, lacked};
    }
    if (!keyWindowOf(pid)) return {Outcome::focusElsewhere, {}};
    typedTexts_.push_back(SimTypedText{pid, text, scheduler_.elapsed(), std::string(controlKeys)});
    return {Outcome::typed, {}};
}

std::optional<pid_t> SimDesktop::focusedProcess(pid_t pid) const {
    Lock lock(mutex_);
    const SimWindow* window = keyWindowOf(pid);
    if (!window) return std::nullopt;
    return window->app_.pid();
}

void SimDesktop::setKeyboardLacks(std::vector<std::string> characters) {
    Lock lock(mutex_);
    lackedCharacters_ = std::move(characters);
}

std::vector<SimTypedText> SimDesktop::typedTexts() const {
    Lock lock(mutex_);
    return typedTexts_;
}

}  // namespace quorvale::sim
