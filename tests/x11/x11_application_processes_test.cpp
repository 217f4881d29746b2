// Tests of an application whose windows belong to several processes on a real desktop: one application, all its windows.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

// Starts two client processes that share one window class and checks that the desktop backend
// presents them as a single application under the pid of the one spawned first. The fixture spawns
// them in order and records both pids; its helpers then read the merged application back through
// accessibility or the list of running applications, asked by either pid. One test covers identity
// and window ownership, the other hiding, activation, keyboard focus and termination. Both pids
// are 0 until startTwins has run, so each test calls it first.
constexpr const char* kTwinClass = "QuorvaleTwin";

class X11ApplicationProcesses : public X11DesktopTest {
protected:
    // Two processes of one class, each with a window titled "A" and "B";
    // none when their windows did not show.
    bool startTwins() {
        first_ = spawn({"--class", kTwinClass, "--title", "A", "--geometry", "400x300+100+100"});
        // The first window has to show before the second process is spawned, since the tests rely
        // on first_ being the pid the application goes by.
        if (!eventually([&] { return windows(first_).size() == 1; })) return false;
        second_ = spawn({"--class", kTwinClass, "--title", "B", "--geometry", "400x300+700+100"});
        // Asked of first_, not second_: a count of 2 means that the second process's window has
        // been joined to the first's application.
        return eventually([&] { return windows(first_).size() == 2; });
    }

    // A failed query gives an empty list, so a caller polling through eventually simply tries
    // again.
    std::vector<AXElement> windows(pid_t pid) const {
        X11Accessibility& accessibility = desk_->accessibility();
        AXAttributeValue value;
        if (accessibility.copyAttributeValue(accessibility.applicationElement(pid), ax::windows, value) !=
            AXError::success) {
            return {};
        }
        return value.elements();
    }

    // Sorted, so that comparisons do not depend on the order of the windows. A window without a
    // title still adds an empty string, which keeps the count right.
    std::vector<std::string> titles(pid_t pid) const {
        std::vector<std::string> out;
        for (const AXElement& w : windows(pid)) {
            AXAttributeValue value;
            desk_->accessibility().copyAttributeValue(w, ax::title, value);
            out.push_back(value.asString() ? *value.asString() : std::string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<RunningApplication> twins() const {
        std::vector<RunningApplication> out;
        for (const RunningApplication& app : desk_->applications().runningApplications()) {
            if (app.bundleIdentifier == kTwinClass) out.push_back(app);
        }
        return out;
    }

    pid_t first_ = 0;
    pid_t second_ = 0;
};

TEST_F(X11ApplicationProcesses, ProcessesOfOneClassAreOneApplicationUnderItsFirstProcess) {
    ASSERT_TRUE(startTwins()) << "the two windows did not show as one application's";
    const auto apps = twins();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps.front().pid, first_);

    // Every window, asked through either process, as the first's.
    const std::vector<std::string> both{"A", "B"};
    EXPECT_EQ(titles(first_), both);
    EXPECT_EQ(titles(second_), both);
    for (const AXElement& w : windows(second_)) {
        EXPECT_EQ(w.pid, first_);
        // Starts at 0, so a call that reported success without setting it would fail the next
        // check.
        pid_t owner = 0;
        EXPECT_EQ(desk_->accessibility().pidOf(w, owner), AXError::success);
        EXPECT_EQ(owner, first_);
    }
    std::vector<pid_t> owners;
    for (const auto& entry : desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
        const auto mine = windows(first_);
        // An entry counts as ours if its number, paired with first_, is among the application's
        // windows; other windows on the desktop are passed over.
        if (std::find(mine.begin(), mine.end(), AXElement{first_, entry.windowNumber}) != mine.end()) {
            owners.push_back(entry.ownerPid);
        }
    }
    // Window B was made by second_, yet its entry must name first_ too.
    EXPECT_EQ(owners, (std::vector<pid_t>{first_, first_}));
}

TEST_F(X11ApplicationProcesses, HidingActivatingAndClosingReachEveryProcess) {
    ASSERT_TRUE(startTwins()) << "the two windows did not show as one application's";
    Applications& apps = desk_->applications();

    // Hidden through one pid and shown again through the other: either must reach both windows.
    ASSERT_TRUE(apps.hide(second_));
    for (const AXElement& w : windows(first_)) EXPECT_TRUE(readBool(w, ax::minimized));
    EXPECT_TRUE(twins().front().isHidden);
    ASSERT_TRUE(apps.unhide(first_));
    for (const AXElement& w : windows(first_)) EXPECT_FALSE(readBool(w, ax::minimized));

    // Going from one of its windows to the other is no change of application.
    ASSERT_TRUE(apps.activate(first_));
    ASSERT_TRUE(eventually([&] { return apps.frontmostApplication().value_or(RunningApplication{}).pid == first_; }));
    // Drains what the activation above caused before the observer is added, so that only the
    // raises below can fill the list.
    desk_->processPendingEvents();
    std::vector<pid_t> activated;
    auto token = notifications_.addObserver(notification_names::applicationActivated, [&](const Notification& n) {
        if (const auto* app = n.objectAs<RunningApplication>()) activated.push_back(app->pid);
    });
    for (const AXElement& w : windows(first_)) {
        ASSERT_EQ(desk_->accessibility().performAction(w, ax::raiseAction), AXError::success);
        EXPECT_EQ(apps.frontmostApplication().value_or(RunningApplication{}).pid, first_);
        // Which process reads the keys is that of the focused window itself.
        AXAttributeValue title;
        desk_->accessibility().copyAttributeValue(w, ax::title, title);
        // For window B, focusedProcess must give second_ while the frontmost application stays
        // first_; for window A both are first_.
        const pid_t shows = title.asString() && *title.asString() == "A" ? first_ : second_;
        EXPECT_TRUE(eventually([&] { return apps.focusedProcess(second_) == shows; })) << "window " << shows;
    }
    // Lets a notification still waiting arrive before the list is checked for being empty.
    desk_->processPendingEvents();
    EXPECT_TRUE(activated.empty());

    // Each process quits once its window is asked to close.
    ASSERT_TRUE(apps.terminate(first_));
    EXPECT_TRUE(eventually([&] { return twins().empty(); })) << windows(first_).size() << " windows left";
}

}  // namespace
}  // namespace quorvale::testing
