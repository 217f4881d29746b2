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

// The program's own windows (the walk-through, About) are nobody's to
// restore, hide or close, even when the desktop knows them by an id that a
// workspace lists with a frame of its own.
TEST_F(RestoreProcessesTest, TheProgramsOwnWindowsAreNeitherPlacedHiddenClosedNorTypedInto) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing other applications" : "hiding other applications");
        EngineRig own;
        sim::SimApplication& self = own.desk.addApplication("Quorvale", "Quorvale");
        own.desk.setSelf(self);
        sim::SimWindow& walkThrough = self.addWindow(Rect(200, 150, 700, 580), "Welcome");
        sim::SimWindow& about = self.addWindow(Rect(950, 200, 360, 280), "About Quorvale");
        sim::SimApplication& editor = own.desk.addApplication("org.example.Editor");
        sim::SimWindow& notes = editor.addWindow(Rect(10, 10, 300, 200), "Notes");
        own.desk.setFrontmost(self);

        Workspace workspace = testing::makeWorkspace("Desk");
        workspace.windowInfos.front().appBundleIdentifier = "org.example.Editor";
        WindowInfo saved = workspace.windowInfos.front();
        saved.appBundleIdentifier = "Quorvale";
        saved.windowIndex = 0;
        saved.zOrder = -1;
        workspace.windowInfos.push_back(saved);
        saved.windowIndex = 1;
        workspace.windowInfos.push_back(saved);
        if (closing) workspace.closeNonWorkspaceWindows = true;
        own.service().restoreWorkspace(std::move(workspace), false);
        own.scheduler().runUntilIdle();

        EXPECT_NE(notes.frame(), Rect(10, 10, 300, 200)) << "the workspace's own window was not restored";
        EXPECT_EQ(walkThrough.frame(), Rect(200, 150, 700, 580));
        EXPECT_EQ(about.frame(), Rect(950, 200, 360, 280));
        for (sim::SimWindow* window : {&walkThrough, &about}) {
            EXPECT_FALSE(window->isMinimized()) << window->title();
            EXPECT_FALSE(window->isClosed()) << window->title();
        }
        EXPECT_FALSE(self.info().isHidden);
        EXPECT_EQ(self.terminateRequests(), 0);
        EXPECT_THAT(own.desk.keyEvents(), IsEmpty());
    }
}

}  // namespace
}  // namespace quorvale
