// Settling after deeplinks: waiting for activations to calm down, then putting the restored stacking order back.
#include <algorithm>
#include <limits>

#include "deeplinks/deeplink_firing.h"
#include "platform/geometry.h"
#include "platform/notification_names.h"

namespace quorvale {

namespace {

// Joins an order for the log lines, frontmost application first: "a > b". An empty order gives an
// empty text.
std::string joinedOrder(const std::vector<std::string>& order) {
    std::string text;
    for (const std::string& id : order) text += (text.empty() ? "" : " > ") + id;
    return text;
}

}  // namespace

// Walks the saved list from its end, so an application takes the place of its frontmost window and
// its windows further back add nothing. Saved back to front as A, B, A, the result is A, B.
std::vector<std::string> expectedAppOrder(const std::vector<WindowInfo>& windows) {
    std::vector<std::string> order;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // A window saved without a bundle identifier cannot be matched to a running application,
        // so it takes no place in the order.
        if (!it->appBundleIdentifier) continue;
        if (std::find(order.begin(), order.end(), *it->appBundleIdentifier) == order.end()) {
            order.push_back(*it->appBundleIdentifier);
        }
    }
    return order;
}

// Length counts as well as order, so the caller first drops expected applications that have no
// window on screen.
bool isSameAppOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) { return a == b; }

// Takes its arguments by value because the work runs later: they move into the completion, which
// calls reassertZOrderAfterDeeplinks once activations have been quiet for 0.4 s, or after 5 s at
// the latest.
void DeeplinkFiring::settleAfterDeeplinks(std::vector<WindowInfo> windows,
                                          std::map<std::string, AXElement> windowElements,
                                          std::optional<std::string> frontmostBundleID, MonoTime deeplinksStartedAt) {
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    waitForActivationQuiescence(quietSeconds, capSeconds,
                                [weak, windows = std::move(windows), windowElements = std::move(windowElements),
                                 frontmostBundleID = std::move(frontmostBundleID), deeplinksStartedAt] {
                                    if (const auto self = weak.lock()) {
                                        self->reassertZOrderAfterDeeplinks(windows, windowElements, frontmostBundleID,
                                                                           deeplinksStartedAt);
                                    }
                                });
}

// Two timers race to end one wait: the quiet timer, restarted by each activation, and the fixed
// cap. With quiet 0.4, an activation at 0.3 s moves the end to 0.7 s; activations every 0.3 s
// would leave it to the cap. Typing into terminals waits through this method too.
void DeeplinkFiring::waitForActivationQuiescence(double quiet, double cap, std::function<void()> completion) {
    struct Wait {
        bool done = false;
        ObserverToken token;
        TimerHandle quietItem;
        MonoTime start;
        std::function<void()> completion;
    };
    auto wait = std::make_shared<Wait>();
    wait->start = parts_.scheduler.now();
    wait->completion = std::move(completion);
    const std::weak_ptr<DeeplinkFiring> weakSelf = weak_from_this();
    Scheduler& scheduler = parts_.scheduler;

    auto finish = [weakSelf, &scheduler](const std::shared_ptr<Wait>& state, const char* label) {
        // Whichever timer comes second stops here, which keeps the completion to a single run.
        if (state->done) return;
        state->done = true;
        state->token.reset();
        state->quietItem.cancel();
        if (const auto self = weakSelf.lock()) {
            self->debug("\U0001F517 activation quiescence after " +
                        formatFixed(toSeconds(scheduler.now() - state->start), 2) + "s (" + label + ")");
        }
        // Moved out first, so what the completion captured is released after the call instead of
        // staying in the wait until the cap timer has run.
        auto completionOnce = std::move(state->completion);
        if (completionOnce) completionOnce();
    };
    auto armQuiet = [&scheduler, quiet, finish](const std::shared_ptr<Wait>& state) {
        state->quietItem.cancel();
        // Weak, because the wait owns this timer and the observer token: a strong pointer in
        // either callback would make the wait own itself.
        const std::weak_ptr<Wait> weakWait = state;
        state->quietItem = scheduler.postAfter(fromSeconds(quiet), [weakWait, finish] {
            if (const auto s = weakWait.lock()) finish(s, "quiet");
        });
    };
    const std::weak_ptr<Wait> weakWait = wait;
    wait->token = parts_.notifications.addObserver(notification_names::applicationActivated,
                                                   [weakWait, armQuiet](const Notification&) {
                                                       if (const auto s = weakWait.lock()) armQuiet(s);
                                                   });
    // Started without waiting for an activation, so a restore that causes none ends after the
    // quiet time and not at the cap.
    armQuiet(wait);
    // The cap holds the wait itself: it always runs and finds it done or ends it.
    scheduler.postAfter(fromSeconds(cap), [wait, finish] { finish(wait, "max-wait cap"); });
}

void DeeplinkFiring::reassertZOrderAfterDeeplinks(const std::vector<WindowInfo>& windows,
                                                  const std::map<std::string, AXElement>& windowElements,
                                                  const std::optional<std::string>& frontmostBundleID,
                                                  MonoTime deeplinksStartedAt) {
    const double elapsed = toSeconds(parts_.scheduler.now() - deeplinksStartedAt);
    // Infinity lets the first reading win the minimum. Idle ends as the time since the most recent
    // key press, click or scroll.
    double idle = std::numeric_limits<double>::infinity();
    for (const InputEventKind kind : {InputEventKind::keyDown, InputEventKind::leftMouseDown,
                                      InputEventKind::rightMouseDown, InputEventKind::otherMouseDown,
                                      InputEventKind::scrollWheel}) {
        idle = std::min(idle, parts_.input.secondsSinceLastEvent(kind));
    }
    // Input more recent than the start of the deeplinks means the user is already working, and
    // raising windows would disturb that. Started 3.0 s ago with input 1.2 s ago: skipped. With
    // input 10 s ago: it goes on.
    if (elapsed > idle) {
        debug("\U0001F517 skip z-order re-assert \u2014 user input " + formatFixed(idle, 1) +
              "s ago (deeplinks started " + formatFixed(elapsed, 1) + "s ago)");
        return;
    }
    // Without saved windows there is no order to compare, so only the frontmost application is
    // brought back.
    if (windows.empty()) {
        reactivateFrontmostApp(frontmostBundleID);
        return;
    }
    const std::vector<std::string> expected = expectedAppOrder(windows);
    const auto live = liveAppOrder(std::set<std::string>(expected.begin(), expected.end()));
    if (!live) {
        debug("\U0001F517 could not read live window order \u2014 re-raising defensively");
    } else {
        // Live holds only expected applications, so after this filter both lists name the same
        // ones and differ in order alone. Expected A, B, C with live C, A gives A, C, which counts
        // as drifted.
        std::vector<std::string> filtered;
        for (const std::string& id : expected) {
            if (std::find(live->begin(), live->end(), id) != live->end()) filtered.push_back(id);
        }
        if (isSameAppOrder(filtered, *live)) {
            debug("\U0001F517 z-order intact after deeplinks (" + joinedOrder(*live) + ") \u2014 no re-assert needed");
            reactivateFrontmostApp(frontmostBundleID);
            return;
        }
        info("\U0001F517 z-order drifted after deeplinks \u2014 expected " + joinedOrder(filtered) + ", live " +
             joinedOrder(*live) + " \u2014 re-raising");
    }
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    // The walk sleeps after the windows it raises, so it runs off the main thread, with its own
    // copies of the lists.
    parts_.scheduler.runInBackground(
        [weak, windows, windowElements, frontmostBundleID] {
            if (const auto self = weak.lock()) self->reraiseWindowsBackToFront(windows, windowElements, frontmostBundleID);
        },
        "deeplink re-raise");
}

// Each application once, placed by its first listed window. Nothing means the window list could
// not be read, which the caller answers by re-raising; an empty order means that none of the
// applications has a window there.
std::optional<std::vector<std::string>> DeeplinkFiring::liveAppOrder(const std::set<std::string>& bundleIDs) const {
    const auto entries = parts_.windowServer.onScreenWindows();
    if (!entries) return std::nullopt;
    std::map<pid_t, std::string> owners;
    for (const RunningApplication& app : parts_.applications.runningApplications()) {
        if (bundleIDs.count(app.bundleIdentifier) != 0) owners.emplace(app.pid, app.bundleIdentifier);
    }
    std::vector<std::string> order;
    for (const WindowServerEntry& entry : *entries) {
        const auto owner = owners.find(entry.ownerPid);
        // Windows on other layers or of other applications would disturb the comparison, so they
        // are passed over.
        if (entry.layer != 0 || owner == owners.end()) continue;
        if (std::find(order.begin(), order.end(), owner->second) == order.end()) order.push_back(owner->second);
    }
    return order;
}

// Raises the windows in saved order, back to front, so each lands above those before it and the
// last ends on top. Blocks for 0.1 s per window activated: ten take at least a second.
void DeeplinkFiring::reraiseWindowsBackToFront(const std::vector<WindowInfo>& windows,
                                               const std::map<std::string, AXElement>& windowElements,
                                               const std::optional<std::string>& frontmostBundleID) {
    const std::vector<RunningApplication> running = parts_.applications.runningApplications();
    for (const WindowInfo& window : windows) {
        if (!window.appBundleIdentifier) continue;
        // The key must be built as in windowElements, bundle identifier, ":" and window index. A
        // window without an element is skipped without a pause.
        const auto element = windowElements.find(*window.appBundleIdentifier + ":" + std::to_string(window.windowIndex));
        if (element == windowElements.end()) continue;
        parts_.accessibility.performAction(element->second, ax::raiseAction);
        const auto app = std::find_if(running.begin(), running.end(), [&](const RunningApplication& candidate) {
            return candidate.bundleIdentifier == *window.appBundleIdentifier;
        });
        if (app == running.end()) continue;
        parts_.accessibility.setAttributeValue(parts_.accessibility.applicationElement(app->pid), "AXFrontmost", true);
        parts_.applications.activate(app->pid);
        parts_.scheduler.sleepFor(fromSeconds(reraisePauseSeconds));
    }
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    const std::size_t count = windows.size();
    // Back on the main thread, the saved frontmost application is activated last, since the walk
    // leaves the focus with the last window's application. The count includes skipped windows.
    parts_.scheduler.post([weak, frontmostBundleID, count] {
        const auto self = weak.lock();
        if (!self) return;
        self->reactivateFrontmostApp(frontmostBundleID);
        self->debug("\U0001F517 z-order re-assert complete (" + std::to_string(count) + " windows walked)");
    });
}

// Does nothing when no application was saved as frontmost or it no longer runs; it is not launched
// for this.
void DeeplinkFiring::reactivateFrontmostApp(const std::optional<std::string>& bundleID) {
    if (!bundleID) return;
    const auto app = runningApplication(*bundleID);
    if (!app) return;
    parts_.applications.activate(app->pid);
    debug("\U0001F517 re-activated frontmost '" + *bundleID + "' after deeplinks settled");
}

}  // namespace quorvale
