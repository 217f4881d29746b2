// Tests of capturing windows: exclusions, this program's own, stacking order, phantoms, frames.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "displays/window_layout_manager.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_menus.h"
#include "platform/user_defaults.h"
#include "support/counting_accessibility.h"
#include "support/log_capture.h"
#include "workspaces/window_capture_service.h"

namespace quorvale {
namespace {

using sim::SimApplication;
using sim::SimWindow;

using testing::CountingAccessibility;

// The parse result is dereferenced at once, so the literal has to stay a well-formed UUID.
const Uuid kLeftUuid = *Uuid::parse("6F1A3C2E-0B4D-4E5F-8A9B-1C2D3E4F5A6B");

// Two displays on the simulated desktop: the primary 1440 × 900 with a
// 25-point bar at its top, and a 1920 × 1080 one to its right without any;
// the capture service wired over them.
class WindowCapture : public ::testing::Test {
protected:
    WindowCapture() {
        // Screens are given with the origin at the bottom left and share the bottom edge y 0.
        // Windows are placed in accessibility space, measured down from the top of the primary
        // display, where the right display's top edge is 900 − 1080 = −180 and the left one's
        // usable area starts at 25.
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.addScreen(Rect(1440, 0, 1920, 1080));
        DisplayHardware left;
        left.uuid = kLeftUuid.uuidString();
        // The right display is given no hardware UUID, which makes the layout manager use its
        // fallback for it.
        desk.setDisplayHardware(0, left);
    }

    SimWindow& addWindow(SimApplication& app, const std::string& title, Rect frame = Rect(100, 100, 400, 300)) {
        return app.addWindow(frame, title);
    }

    // A window that the accessibility interface confirms as real (it has a
    // close button) or not (the attribute has no value).
    static void setCloseButton(SimWindow& window, bool present) {
        // Three states matter to the capture service: an element makes the window count as real,
        // an empty value makes it count as not real, and a window this was not called for answers
        // that the attribute is unsupported. The element number is arbitrary.
        window.setAttribute("AXCloseButton",
                            present ? AXAttributeValue(AXElement{window.pid(), 9999}) : AXAttributeValue());
    }

    std::vector<std::string> titles(const std::vector<WindowInfo>& windows) {
        std::vector<std::string> out;
        for (const auto& w : windows) out.push_back(w.windowTitle.value_or("<none>"));
        return out;
    }

    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults;
    WindowLayoutManager layout{desk, log.service()};
    CountingAccessibility accessibility{desk};
    // Declared after the members it is built from, since members are constructed in order of
    // declaration. Its accessibility calls go through the counter, so that tests can tell how
    // often an attribute was read.
    WindowCaptureService capture{desk, accessibility, desk, desk, defaults, layout, log.service()};
};

TEST_F(WindowCapture, ExclusionsArePrefixesOfSystemAndUserLists) {
    struct Case {
        std::optional<std::vector<std::string>> userList;
        const char* bundleID;
        bool captured;
    };
    // nullopt leaves the user's key unset, unlike a list with an empty text. Identifiers are
    // matched from their start: com.apple.Safari in the user's list also takes out
    // com.apple.SafariTechnologyPreview, but not com.apple.Terminal.
    const Case cases[] = {
        {std::nullopt, "com.apple.Safari", true},
        {std::nullopt, "com.apple.systemsettings.extension", false},
        {std::nullopt, "com.jetbrains.intellij", false},
        {std::nullopt, "com.apple.dock", false},
        {std::nullopt, "COM.APPLE.DOCK", true},  // case-sensitive
        {std::nullopt, "org.gnome.Shell", false},
        {std::nullopt, "plasmashell", false},
        {std::nullopt, "Xfce4-panel", false},
        {std::nullopt, "tint2", false},
        {std::nullopt, "jetbrains-idea", false},
        {std::nullopt, "org.gnome.TextEditor", true},
        {std::vector<std::string>{"com.apple.Safari"}, "com.apple.SafariTechnologyPreview", false},
        {std::vector<std::string>{"com.apple.Safari"}, "com.apple.Terminal", true},
        {std::vector<std::string>{""}, "org.gnome.TextEditor", false},  // the empty prefix excludes all ...
        {std::vector<std::string>{""}, "", true},                       // ... that have an id
    };
    for (const auto& c : cases) {
        // A fresh desktop and fresh defaults for each row, or the windows and user lists of
        // earlier rows would add to the count.
        sim::SimDesktop d;
        d.addScreen(Rect(0, 0, 1440, 900));
        testing::LogCapture l;
        UserDefaults u;
        WindowLayoutManager m{d, l.service()};
        WindowCaptureService s{d, d, d, d, u, m, l.service()};
        if (c.userList) u.setStringArray("userExcludedBundleIDs", *c.userList);
        d.addApplication(c.bundleID).addWindow(Rect(100, 100, 400, 300), "Window");

        const auto captured = s.captureCurrentWindows();
        EXPECT_EQ(captured.size(), c.captured ? 1u : 0u) << c.bundleID;
        // EXPECT_EQ above does not stop the test, so the list is checked again before its first
        // element is read.
        if (c.captured && !captured.empty()) {
            EXPECT_EQ(captured[0].appBundleIdentifier, c.bundleID);
        }
    }
}

TEST_F(WindowCapture, UserExclusionsAreReadAtEveryCaptureAndNonTextsIgnored) {
    addWindow(desk.addApplication("org.example.Notes"), "Notes");
    EXPECT_EQ(capture.captureCurrentWindows().size(), 1u);
    // The number 42 is passed over while the text next to it still works as a prefix of
    // org.example.Notes. The same service object sees each change, so it does not hold on to the
    // list from an earlier capture.
    defaults.setObject("userExcludedBundleIDs", Json::array({42, "org.example"}));
    EXPECT_TRUE(capture.captureCurrentWindows().empty());
    defaults.removeObject("userExcludedBundleIDs");
    EXPECT_EQ(capture.captureCurrentWindows().size(), 1u);
}

TEST_F(WindowCapture, ThisProgramsOwnWindowsAreNeverCaptured) {
    SimApplication& self = desk.addApplication("org.example.LooksLikeAnyApp");
    addWindow(self, "Settings");
    addWindow(desk.addApplication("org.example.Notes"), "Notes");
    // The program is known by being marked as self and not by its identifier, which looks like any
    // other application's here.
    desk.setSelf(self);
    EXPECT_EQ(titles(capture.captureCurrentWindows()), std::vector<std::string>{"Notes"});
}

TEST_F(WindowCapture, StackingOrderKeepsGapsAndIndicesCountPerApplication) {
    SimApplication& editor = desk.addApplication("org.example.Editor");
    SimApplication& mail = desk.addApplication("org.example.Mail");
    SimApplication& dock = desk.addApplication("com.apple.dock");
    SimApplication& panel = desk.addApplication("org.example.Panel");
    // Added back to front: each new window goes in front.
    addWindow(mail, "Mail 2");
    addWindow(editor, "Editor 2");
    addWindow(panel, "Floating").setLayer(3);
    addWindow(mail, "Mail 1");
    addWindow(dock, "Dock");
    addWindow(editor, "Editor 1");

    const auto windows = capture.captureCurrentWindows();
    // Front to back the count runs Editor 1 = 0, Dock = 1, Mail 1 = 2, Editor 2 = 3, Mail 2 = 4.
    // Asserted, because the loop below uses the number of windows to index two arrays of four.
    ASSERT_EQ(titles(windows), (std::vector<std::string>{"Editor 1", "Mail 1", "Editor 2", "Mail 2"}));
    // The excluded dock window uses up z 1; the layer-3 window is no part of
    // the count at all.
    const std::int64_t z[] = {0, 2, 3, 4};
    const std::int64_t index[] = {0, 0, 1, 1};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i].zOrder, z[i]) << i;
        EXPECT_EQ(windows[i].windowIndex, index[i]) << i;
    }
    EXPECT_TRUE(
        log.loggedEntry("WindowCaptureService",
                        "[workspaces] 📸 captured z-order (front→back): Editor:z0 Mail:z2 Editor:z3 Mail:z4"));
}

TEST_F(WindowCapture, TheWindowsOfAnApplicationsProcessesAreNumberedTogetherAsItsOwn) {
    // Two terminals, each a process of its own, with an editor between.
    SimApplication& first = desk.addApplication("debian-xterm");
    SimApplication& editor = desk.addApplication("org.example.Editor");
    SimApplication& second = desk.addApplication("debian-xterm");
    setCloseButton(addWindow(first, "A"), true);
    setCloseButton(addWindow(editor, "E"), true);
    setCloseButton(addWindow(second, "B"), true);

    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(titles(windows), (std::vector<std::string>{"B", "E", "A"}));
    EXPECT_EQ(windows[0].appBundleIdentifier, "debian-xterm");
    EXPECT_EQ(windows[0].windowIndex, 0);
    EXPECT_EQ(windows[2].appBundleIdentifier, "debian-xterm");
    EXPECT_EQ(windows[2].windowIndex, 1);
    // Both are the application's real windows, whichever process shows them.
    EXPECT_FALSE(log.contains("phantom"));
    // Asked about the second process, the count takes in the first one's window as well. With a
    // count of 1 for each process, A would be dropped as a phantom, since its index is already 1.
    EXPECT_EQ(capture.realWindowCount(second.pid()), 2);
}

TEST_F(WindowCapture, WindowsOfProcessesWithoutBundleIdentifierAreNumberedTogether) {
    addWindow(desk.addApplication(""), "Second");
    addWindow(desk.addApplication(""), "First");
    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].appBundleIdentifier, "");
    // Two processes without an identifier share the empty one, so the numbering runs on from 0 to
    // 1 across them.
    EXPECT_EQ(windows[0].windowIndex, 0);
    EXPECT_EQ(windows[1].windowIndex, 1);
    EXPECT_TRUE(log.contains("📸 captured z-order (front→back): :z0 :z1"));
}

TEST_F(WindowCapture, PhantomWindowsBeyondTheRealCountAreDropped) {
    SimApplication& editor = desk.addApplication("org.example.Editor");
    SimWindow& back = addWindow(editor, "Back");
    SimWindow& front = addWindow(editor, "Front");
    // The close button is on the back window, but only the count matters:
    // the entries further back are the ones dropped.
    setCloseButton(front, false);
    setCloseButton(back, true);

    const auto windows = capture.captureCurrentWindows();
    // The count is 1, so index 0 stays and index 1 goes; "Front" is kept although its own close
    // button is the missing one.
    ASSERT_EQ(titles(windows), std::vector<std::string>{"Front"});
    EXPECT_EQ(windows[0].windowIndex, 0);
    EXPECT_TRUE(log.loggedEntry(
        "WindowCaptureService",
        "[general] Skipping phantom window for org.example.Editor (title: Back) — AX reports 1 real windows"));
    // The accessibility windows are asked once per process and capture.
    EXPECT_EQ(accessibility.reads(editor.pid(), "AXWindows"), 1);
}

TEST_F(WindowCapture, AProcessWithoutRealWindowsKeepsNone) {
    SimApplication& editor = desk.addApplication("org.example.Editor");
    SimWindow& w = addWindow(editor, "");
    // An empty value is still an answer, so the count is 0 and not unknown, and the limit drops
    // the window. The empty title is logged as nil.
    setCloseButton(w, false);
    EXPECT_TRUE(capture.captureCurrentWindows().empty());
    EXPECT_TRUE(log.loggedEntry(
        "WindowCaptureService",
        "[general] Skipping phantom window for org.example.Editor (title: nil) — AX reports 0 real windows"));
}

TEST_F(WindowCapture, ProcessesWhoseWindowsCannotBeCountedAreNotLimited) {
    // Unreadable windows, and windows that know no close buttons at all (as
    // on X11), keep every listed window.
    SimApplication& hung = desk.addApplication("org.example.Hung");
    SimApplication& plain = desk.addApplication("org.example.Plain");
    addWindow(hung, "Hung 2");
    addWindow(hung, "Hung 1");
    addWindow(plain, "Plain 2");
    addWindow(plain, "Plain 1");
    hung.setUnresponsive(AXError::cannotComplete);

    EXPECT_EQ(titles(capture.captureCurrentWindows()),
              (std::vector<std::string>{"Plain 1", "Plain 2", "Hung 1", "Hung 2"}));
    // nullopt means that the windows cannot be counted and puts no limit on them; a 0, as in the
    // test before, would drop them all.
    EXPECT_EQ(capture.realWindowCount(hung.pid()), std::nullopt);
    EXPECT_EQ(capture.realWindowCount(plain.pid()), std::nullopt);
    EXPECT_FALSE(log.contains("phantom"));
}

TEST_F(WindowCapture, RealWindowCountCountsOnlyWindowsWithACloseButton) {
    SimApplication& app = desk.addApplication("org.example.Editor");
    SimWindow& a = addWindow(app, "A");
    SimWindow& b = addWindow(app, "B");
    addWindow(app, "C");  // answers attribute-unsupported: not counted
    setCloseButton(a, true);
    setCloseButton(b, true);
    EXPECT_EQ(capture.realWindowCount(app.pid()), 2);
    // A window that fails to answer lowers the count from 2 to 1 but does not make it unknown; a
    // window list of the wrong type, below, does.
    b.faults().readError = AXError::cannotComplete;
    EXPECT_EQ(capture.realWindowCount(app.pid()), 1);
    app.setAttribute("AXWindows", "not a list");
    EXPECT_EQ(capture.realWindowCount(app.pid()), std::nullopt);
}

TEST_F(WindowCapture, FramesAreNormalisedToTheirDisplayWithItsUuid) {
    SimApplication& app = desk.addApplication("org.example.Editor");
    // Left: usable area from y 25 (accessibility space), 1440 × 875.
    addWindow(app, "Left", Rect(144, 25 + 87.5, 720, 437.5));
    // Right: its top edge lies at y −180 in accessibility space.
    addWindow(app, "Right", Rect(1440 + 192, -180 + 108, 960, 540));
    // Mostly on the right display.
    addWindow(app, "Straddling", Rect(1340, -100, 960, 540));

    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(titles(windows), (std::vector<std::string>{"Straddling", "Right", "Left"}));
    // Displays are numbered from 1 here, while setDisplayHardware takes an index from 0, so number
    // 2 is the right display.
    const Uuid rightUuid = WindowLayoutManager::fallbackDisplayUuid(2);
    // Across 144 / 1440 = 0.1 and 720 / 1440 = 0.5, down (112.5 − 25) / 875 = 0.1 and 437.5 / 875
    // = 0.5: the shares are of the usable area, not of the whole display.
    EXPECT_EQ(windows[2].frame, Rect(0.1, 0.1, 0.5, 0.5));
    EXPECT_EQ(windows[2].monitorID, kLeftUuid);
    EXPECT_EQ(windows[1].frame, Rect(0.1, 0.1, 0.5, 0.5));
    EXPECT_EQ(windows[1].monitorID, rightUuid);
    EXPECT_EQ(windows[1].monitorID, layout.uuidForDisplay(2));
    // The origin is (1340 − 1440) / 1920 across and (−100 + 180) / 1080 down. The x share is
    // negative, as a window reaching over its display's edge is not clamped; 860 of its 960 points
    // of width lie on the right display.
    EXPECT_EQ(windows[0].frame, Rect(-100.0 / 1920, 80.0 / 1080, 0.5, 0.5));
    EXPECT_EQ(windows[0].monitorID, rightUuid);

    // The raw frames come from the enumeration, already tied to the displays.
    const auto raw = capture.enumerateWindows();
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[2].frame, Rect(144, 112.5, 720, 437.5));
    EXPECT_EQ(raw[2].monitorID, kLeftUuid);
}

TEST_F(WindowCapture, ADisplayWithoutUsableAreaLeavesTheRawFrameAndNoDisplay) {
    desk.setVisibleFrame(1, Rect(1440, 0, 0, 0));
    // Drops what the layout manager remembers of the displays, so that the changed area is read
    // anew.
    layout.dropCache();
    SimApplication& app = desk.addApplication("org.example.Editor");
    addWindow(app, "Right", Rect(1600, -100, 800, 600));
    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(windows.size(), 1u);
    // A share of an area of zero size cannot be computed, so the frame stays in points, and the
    // missing display tells a reader that it is not normalised.
    EXPECT_EQ(windows[0].frame, Rect(1600, -100, 800, 600));
    EXPECT_EQ(windows[0].monitorID, std::nullopt);
}

TEST_F(WindowCapture, FullScreenMeansTheMainScreensSizeWhereverTheWindowIs) {
    SimApplication& app = desk.addApplication("org.example.Player");
    SimWindow& right = addWindow(app, "Right", Rect(1440, -180, 1920, 1080));
    SimWindow& left = addWindow(app, "Left", Rect(0, 0, 1440, 900));
    EXPECT_TRUE(capture.isFullscreen(left.number()));
    // The right display's own size is not the main screen's.
    EXPECT_FALSE(capture.isFullscreen(right.number()));
    // A number that belongs to no window is answered with false, not with a failure.
    EXPECT_FALSE(capture.isFullscreen(424242));
    // Same size as the main screen, on the other display.
    right.setFrame(Rect(1500, -100, 1440, 900));
    EXPECT_TRUE(capture.isFullscreen(right.number()));
    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[0].isFullscreen);
    EXPECT_TRUE(windows[1].isFullscreen);

    // Without a main screen there is no size to compare with, so even a window that matched before
    // is not full screen.
    desk.setMainScreen(std::nullopt);
    EXPECT_FALSE(capture.isFullscreen(left.number()));
}

TEST_F(WindowCapture, EachApplicationsMenusAreSearchedOnceAndSharedByItsWindows) {
    SimApplication& editor = desk.addApplication("org.example.Editor");
    SimApplication& viewer = desk.addApplication("org.example.Viewer");
    sim::setMenuBar(editor, {{"Editor", {"About"}}, {"File", {"New Window"}}});
    addWindow(editor, "E3");
    // The viewer's window lies between the editor's, so the menus have to be remembered for each
    // application and not just from one window to the next.
    addWindow(viewer, "V1");
    addWindow(editor, "E2");
    addWindow(editor, "E1");

    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(windows.size(), 4u);
    for (const auto& w : windows) {
        if (w.appBundleIdentifier == "org.example.Editor") {
            EXPECT_EQ(w.newWindowMenuName, "File") << *w.windowTitle;
            EXPECT_EQ(w.newWindowItemTitle, "New Window") << *w.windowTitle;
        } else {
            EXPECT_EQ(w.newWindowMenuName, std::nullopt);
            EXPECT_EQ(w.newWindowItemTitle, std::nullopt);
        }
    }
    EXPECT_EQ(accessibility.reads(editor.pid(), "AXMenuBar"), 1);
    EXPECT_EQ(accessibility.reads(viewer.pid(), "AXMenuBar"), 1);
    // Called after the reads were counted, as a direct search may read the menu bar once more.
    EXPECT_EQ(capture.findNewWindowMenuItem(editor.pid()), (NewWindowMenuItem{"File", "New Window"}));
}

TEST_F(WindowCapture, HiddenMinimisedAndClosedWindowsAreNotOnScreen) {
    SimApplication& app = desk.addApplication("org.example.Editor");
    addWindow(app, "Closed").close();
    addWindow(app, "Minimised").setMinimized(true);
    addWindow(app, "Open");
    SimApplication& hidden = desk.addApplication("org.example.Hidden");
    addWindow(hidden, "Hidden");
    hidden.setHidden(true);
    const auto windows = capture.captureCurrentWindows();
    ASSERT_EQ(titles(windows), std::vector<std::string>{"Open"});
    // The hidden window was added last and would stand in front; unlike an excluded window, one
    // that is not on screen uses up no z value.
    EXPECT_EQ(windows[0].zOrder, 0);
}

TEST_F(WindowCapture, NothingOnScreenCapturesNothing) {
    EXPECT_TRUE(capture.captureCurrentWindows().empty());
    // The line is logged even when there is nothing to list after the colon.
    EXPECT_TRUE(log.loggedEntry("WindowCaptureService", "[workspaces] 📸 captured z-order (front→back): "));
}

}  // namespace
}  // namespace quorvale
