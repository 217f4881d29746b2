// Tests of an application that runs as several processes on the simulated desktop: one application, all its windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/sim_desktop.h"

namespace quorvale::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Two terminals started one after the other, each a process with a window,
// an editor between them, and two processes that have no application id.
struct Terminals {
    // Members are initialized in declaration order, so the desk must stay ahead of the
    // applications made from it, and these ahead of their windows. The order also sets the
    // stacking: B is added last and starts in front.
    SimDesktop desk;
    SimApplication& first = desk.addApplication("debian-xterm", "XTerm");
    SimApplication& editor = desk.addApplication("org.example.Editor");
    SimApplication& second = desk.addApplication("debian-xterm", "XTerm");
    SimApplication& anonymous = desk.addApplication("");
    SimApplication& otherAnonymous = desk.addApplication("");
    SimWindow& a = first.addWindow(Rect(0, 0, 400, 300), "A");
    SimWindow& e = editor.addWindow(Rect(0, 0, 500, 400), "E");
    SimWindow& b = second.addWindow(Rect(100, 100, 400, 300), "B");

    // The check is an EXPECT because ASSERT needs a function that returns void.
    std::vector<AXElement> windowsOf(pid_t pid) {
        AXAttributeValue list;
        EXPECT_EQ(desk.copyAttributeValue(desk.applicationElement(pid), ax::windows, list), AXError::success);
        return list.elements();
    }
    // A failed query reads as an empty list here, so it would show up as missing titles.
    std::vector<std::string> onScreen() {
        std::vector<std::string> titles;
        const std::vector<WindowServerEntry> entries = desk.onScreenWindows().value_or(std::vector<WindowServerEntry>{});
        for (const WindowServerEntry& entry : entries) titles.push_back(entry.title);
        return titles;
    }
};

TEST(SimApplicationProcesses, ProcessesOfOneIdAreOneApplicationUnderItsFirstProcess) {
    Terminals t;
    std::vector<std::pair<pid_t, std::string>> listed;
    for (const RunningApplication& app : t.desk.runningApplications()) listed.emplace_back(app.pid, app.bundleIdentifier);
    // Five processes give four entries: the second terminal folds into the first, while the two
    // with an empty id stay apart.
    EXPECT_THAT(listed, ElementsAre(std::pair{t.first.pid(), std::string("debian-xterm")},
                                    std::pair{t.editor.pid(), std::string("org.example.Editor")},
                                    std::pair{t.anonymous.pid(), std::string()},
                                    std::pair{t.otherAnonymous.pid(), std::string()}));
    EXPECT_EQ(t.second.info().pid, t.first.pid());

    // Every window of the application, front to back, whichever process
    // shows it, asked through either process.
    EXPECT_EQ(t.b.element(), (AXElement{t.first.pid(), t.b.number()}));
    // B comes before A since it was added later; both pids must give the same list with the same
    // elements.
    EXPECT_THAT(t.windowsOf(t.first.pid()), ElementsAre(t.b.element(), t.a.element()));
    EXPECT_THAT(t.windowsOf(t.second.pid()), ElementsAre(t.b.element(), t.a.element()));
    pid_t owner = 0;
    ASSERT_EQ(t.desk.pidOf(t.b.element(), owner), AXError::success);
    EXPECT_EQ(owner, t.first.pid());
    AXAttributeValue title;
    ASSERT_EQ(t.desk.copyAttributeValue(t.b.element(), ax::title, title), AXError::success);
    EXPECT_EQ(*title.asString(), "B");
    // A window number alone does not find a window: B's number under the editor's pid is no valid
    // element.
    EXPECT_EQ(t.desk.copyAttributeValue(AXElement{t.editor.pid(), t.b.number()}, ax::title, title),
              AXError::invalidUIElement);

    const auto entries = *t.desk.onScreenWindows();
    const auto entryB = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.title == "B"; });
    // Stops the test before an end iterator would be dereferenced.
    ASSERT_NE(entryB, entries.end());
    EXPECT_EQ(entryB->ownerPid, t.first.pid());
}

TEST(SimApplicationProcesses, ActivatingHidingKeysAndQuittingReachEveryProcess) {
    Terminals t;
    // Being frontmost does not restack the windows: B is still above E when the terminals are
    // shown again below.
    t.desk.setFrontmost(t.editor);
    // Hidden through the second pid and shown through the first, so each must reach both windows.
    EXPECT_TRUE(t.desk.hide(t.second.pid()));
    EXPECT_THAT(t.onScreen(), ElementsAre("E"));
    EXPECT_TRUE(t.desk.runningApplications().front().isHidden);
    EXPECT_TRUE(t.desk.unhide(t.first.pid()));
    EXPECT_THAT(t.onScreen(), ElementsAre("B", "E", "A"));

    // Keys reach the focused window of the application, which the process
    // that shows it takes.
    std::vector<pid_t> keysTaken;
    // Each handler records its own process, since the pid given to postKeyEvent does not tell
    // which process took the key.
    t.first.setKeyHandler([&](std::uint16_t, std::uint64_t) { keysTaken.push_back(t.first.pid()); });
    t.second.setKeyHandler([&](std::uint16_t, std::uint64_t) { keysTaken.push_back(t.second.pid()); });
    // This refused key must leave no entry in keysTaken.
    EXPECT_FALSE(t.desk.postKeyEvent(t.first.pid(), 45, 0, true)) << "the editor is frontmost";
    EXPECT_EQ(t.desk.focusedProcess(t.first.pid()), std::nullopt);
    EXPECT_TRUE(t.desk.activate(t.second.pid()));
    EXPECT_EQ(t.desk.frontmostApplication()->pid, t.first.pid());
    // The application is listed under its first process, yet the focused window is B, so the
    // second process has the focus.
    EXPECT_EQ(t.desk.focusedProcess(t.first.pid()), t.second.pid());
    EXPECT_TRUE(t.desk.postKeyEvent(t.first.pid(), 45, 0, true));
    // Raising A moves the focus to the first process. The last key is posted to the second pid and
    // must still land in the first's handler.
    ASSERT_EQ(t.desk.performAction(t.a.element(), ax::raiseAction), AXError::success);
    EXPECT_EQ(t.desk.focusedProcess(t.second.pid()), t.first.pid());
    AXAttributeValue focused;
    ASSERT_EQ(t.desk.copyAttributeValue(t.second.element(), ax::focusedWindow, focused), AXError::success);
    EXPECT_EQ(*focused.asElement(), t.a.element());
    // Typed text adds nothing to keysTaken, which ends with one entry for each of the two accepted
    // keys.
    EXPECT_EQ(t.desk.typeText(t.second.pid(), "ls", {}).outcome, Applications::TypedText::Outcome::typed);
    EXPECT_TRUE(t.desk.postKeyEvent(t.second.pid(), 45, 0, true));
    // Lets queued work run before the record is compared.
    t.desk.scheduler().runUntilIdle();
    EXPECT_THAT(keysTaken, ElementsAre(t.second.pid(), t.first.pid()));

    // One request under one pid is counted once in each process, and the windows of both go.
    EXPECT_TRUE(t.desk.terminate(t.first.pid()));
    EXPECT_EQ(t.first.terminateRequests(), 1);
    EXPECT_EQ(t.second.terminateRequests(), 1);
    EXPECT_THAT(t.onScreen(), ElementsAre("E"));
}

TEST(SimApplicationProcesses, WhenTheFirstProcessEndsTheNextStandsForTheApplication) {
    Terminals t;
    // The application was known by this pid, so the pid it is listed under must change with the
    // process gone.
    t.first.terminate();
    std::vector<pid_t> terminals;
    for (const RunningApplication& app : t.desk.runningApplications()) {
        if (app.bundleIdentifier == "debian-xterm") terminals.push_back(app.pid);
    }
    EXPECT_THAT(terminals, ElementsAre(t.second.pid()));
    // B keeps its number while the pid in its element becomes the second's; A is gone with its
    // process.
    EXPECT_THAT(t.windowsOf(t.second.pid()), UnorderedElementsAre(AXElement{t.second.pid(), t.b.number()}));
    EXPECT_EQ(t.b.pid(), t.second.pid());
}

}  // namespace
}  // namespace quorvale::sim
