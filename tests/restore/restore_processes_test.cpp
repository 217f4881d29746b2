// Tests of restoring applications that run as several processes: each window back at its own place, all of them hidden, closed or brought forward together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/user_defaults.h"
#include "restore/restore_rig.h"
#include "workspaces/window_capture_service.h"

namespace quorvale {
namespace {

using ::testing::IsEmpty;
using testing::EngineRig;

constexpr const char* kTerminalId = "debian-xterm";

// Two terminals, each a process of its own with one window ("A" in front of
// "B"), and a mail application of two processes outside the workspace.
struct RestoreProcessesTest : ::testing::Test {
    EngineRig rig;
    sim::SimApplication& firstTerminal = rig.desk.addApplication(kTerminalId, "XTerm");
    sim::SimApplication& secondTerminal = rig.desk.addApplication(kTerminalId, "XTerm");
    sim::SimApplication& firstMail = rig.desk.addApplication("org.example.Mail");
    sim::SimApplication& secondMail = rig.desk.addApplication("org.example.Mail");
    sim::SimWindow& b = secondTerminal.addWindow(Rect(700, 100, 400, 300), "B");
    sim::SimWindow& a = firstTerminal.addWindow(Rect(100, 100, 400, 300), "A");
    sim::SimWindow& inbox = firstMail.addWindow(Rect(300, 400, 500, 300), "Inbox");
    sim::SimWindow& draft = secondMail.addWindow(Rect(400, 450, 500, 300), "Draft");
    UserDefaults captureDefaults;

    // The terminals' windows as a capture saves them.
    Workspace captured() {
        WindowCaptureService capture(rig.desk, rig.desk, rig.desk, rig.desk, captureDefaults, rig.layoutManager,
                                     rig.log().service());
        Workspace workspace = testing::makeWorkspace("Terminals");
        workspace.windowInfos.clear();
        for (const WindowInfo& window : capture.captureCurrentWindows()) {
            if (window.appBundleIdentifier == kTerminalId) workspace.windowInfos.push_back(window);
        }
        return workspace;
    }

    void restore(Workspace workspace) {
        rig.service().restoreWorkspace(std::move(workspace), false);
        rig.scheduler().runUntilIdle();
    }
};

TEST_F(RestoreProcessesTest, EachTerminalReturnsToItsOwnFrameWhicheverIsInFrontNow) {
    const Workspace workspace = captured();
    ASSERT_EQ(workspace.windowInfos.size(), 2u);
    // Moved, and stacked the other way round, so that the saved order no
    // longer tells them apart.
    a.setFrame(Rect(800, 500, 400, 300));
    b.setFrame(Rect(20, 30, 400, 300));
    rig.desk.raise(b);

    restore(workspace);
    EXPECT_EQ(a.frame(), Rect(100, 100, 400, 300));
    EXPECT_EQ(b.frame(), Rect(700, 100, 400, 300));
    EXPECT_THAT(rig.log().linesContaining("HIT(saved-title)"), ::testing::SizeIs(2));
    // Each process has its window: none is opened in addition.
    EXPECT_THAT(rig.log().linesContaining("additional window"), IsEmpty());
    EXPECT_THAT(rig.desk.keyEvents(), IsEmpty());
}

TEST_F(RestoreProcessesTest, TheApplicationsFrontWindowComesForwardAndOtherApplicationsHideWithAllTheirProcesses) {
    restore(captured());
    ASSERT_TRUE(rig.desk.frontmostApplication());
    EXPECT_EQ(rig.desk.frontmostApplication()->bundleIdentifier, kTerminalId);
    AXAttributeValue focused;
    ASSERT_EQ(rig.desk.copyAttributeValue(secondTerminal.element(), ax::focusedWindow, focused), AXError::success);
    EXPECT_EQ(*focused.asElement(), a.element()) << "the saved front window is not the application's front one";
    std::vector<std::string> shown;
    for (const WindowServerEntry& entry : rig.desk.onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
        shown.push_back(entry.title);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B"}));
}

TEST_F(RestoreProcessesTest, ClosingOtherApplicationsAsksEachOfTheirProcesses) {
    Workspace workspace = captured();
    workspace.closeNonWorkspaceWindows = true;
    restore(workspace);
    EXPECT_EQ(firstMail.terminateRequests(), 1);
    EXPECT_EQ(secondMail.terminateRequests(), 1);
    EXPECT_TRUE(inbox.isClosed());
    EXPECT_TRUE(draft.isClosed());
    EXPECT_EQ(firstTerminal.terminateRequests() + secondTerminal.terminateRequests(), 0);
}

}  // namespace
}  // namespace quorvale
