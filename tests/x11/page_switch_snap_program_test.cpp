// A snap key typed the moment the settings window turns to its Workspaces page over five thousand stored
// workspaces: the page's build must not hold the key back.
#include <gtest/gtest.h>

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "support/stored_workspaces.h"
#include "x11/agent_line_client.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// The program does not snap its own windows: while its settings window is
// in front, a snap key moves the focused window of the application that was
// active before it, here a test client. The client stands on the left
// monitor of scripts/test's desktop (two 1920 × 1080 monitors side by side,
// no panel), whose halves are kLeftHalf and kRightHalf.
class PageSwitchSnapProgramTest : public ProgramTest {
protected:
    using Milliseconds = std::chrono::duration<double, std::milli>;

    // A heavy user's list: far more rows than the page shows at once.
    static constexpr int kStoredWorkspaces = 5000;
    // From the press to the window in place. A view step may hold the main
    // thread for 50 ms; the snap itself, the window manager and this test's
    // reading take the rest.
    static constexpr Milliseconds kSnapLimit{100};
    // Long enough to learn how late a held-back snap comes: a page that
    // builds a widget for every row took most of a minute over 5,000.
    static constexpr std::chrono::milliseconds kPatience{120000};
    static constexpr int kWorkspacesEntry = 2;
    static constexpr xcb_keysym_t kControlSym = 0xffe3;
    static constexpr xcb_keysym_t kAltSym = 0xffe9;
    static constexpr xcb_keysym_t kLeftSym = 0xff51;
    static inline const Rect kLeftHalf{0, 0, 960, 1080};
    static inline const Rect kRightHalf{960, 0, 960, 1080};

    PageSwitchSnapProgramTest() : ProgramTest("quorvale-page-switch-snap-test") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        user_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(user_.get()), 0);
        X11Connection& x = desk_->connection();
        frameExtents_ = x11Atom(x, "_NET_FRAME_EXTENTS");
        for (const xcb_keysym_t sym : {kControlSym, kAltSym, kLeftSym}) {
            ASSERT_NE(keycodeOf(x, sym), 0) << "no key types keysym " << sym;
        }
    }

    // Ctrl+Alt+`key` pressed and let go of, in one write of XTest requests
    // on the test's own connection, as a person's quick tap reaches the
    // server; the moment just before the write.
    std::chrono::steady_clock::time_point typeSnapKey(xcb_keysym_t key) {
        X11Connection& x = desk_->connection();
        const xcb_keycode_t keys[] = {keycodeOf(x, kControlSym), keycodeOf(x, kAltSym), keycodeOf(x, key)};
        for (const xcb_keycode_t k : keys) {
            xcb_test_fake_input(user_.get(), XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
            xcb_test_fake_input(user_.get(), XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        const auto sent = std::chrono::steady_clock::now();
        xcb_flush(user_.get());
        return sent;
    }

    // Has the test's connection told of every change of `window`'s size and
    // of every move of a window manager frame, which is a child of the root.
    void watchConfigures(xcb_window_t window) {
        const std::uint32_t frames = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(user_.get(), desk_->connection().root(), XCB_CW_EVENT_MASK, &frames);
        const std::uint32_t own = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(user_.get(), window, XCB_CW_EVENT_MASK, &own);
        xcb_flush(user_.get());
    }

    // The window manager frame of `window` as the server has it now, read
    // past the backend's cache: the client's area on the root grown by its
    // _NET_FRAME_EXTENTS (left, right, top, bottom).
    std::optional<Rect> serverFrame(xcb_window_t window) {
        X11Connection& x = desk_->connection();
        const std::optional<Rect> area = rootAreaOf(x, window);
        if (!area) return std::nullopt;
        const std::vector<std::uint32_t> e = cardinalsOf(x, window, frameExtents_);
        if (e.size() != 4) return area;
        return Rect(area->x() - e[0], area->y() - e[2], area->width() + e[0] + e[1], area->height() + e[2] + e[3]);
    }

    // How long after `since` the frame of `window` first read `target`:
    // read at once, then each time the server tells of a configure, and
    // every 10 ms besides, so that a change this connection does not hear of
    // is still seen; nothing when it did not within kPatience.
    std::optional<Milliseconds> timeToReach(xcb_window_t window, const Rect& target,
                                            std::chrono::steady_clock::time_point since) {
        const int fd = xcb_get_file_descriptor(user_.get());
        const auto deadline = since + kPatience;
        while (true) {
            if (serverFrame(window) == target) return std::chrono::steady_clock::now() - since;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 10)));
            while (xcb_generic_event_t* event = xcb_poll_for_event(user_.get())) std::free(event);
        }
    }

    // Waits until the agent bridge lists all `count` stored workspaces: the
    // workspace service the settings pages draw from has then published the
    // whole stored list.
    bool bridgeListsAll(std::size_t count) {
        const std::filesystem::path socket = home_ / ".local" / "share" / "quorvale" / "mcp.sock";
        if (!eventually([&] { return std::filesystem::is_socket(socket); }, 15000ms)) return false;
        LineClient agent(socket);
        return agent.connected() && eventually([&] {
                   const Json listed = agent.call("list_workspaces");
                   return listed.is_array() && listed.size() == count;
               }, kPatience);
    }

    static std::string describe(Milliseconds time) { return formatFixed(time.count(), 1) + " ms"; }
    static std::string describe(const std::optional<Rect>& frame) {
        return frame ? frame->description() : "nowhere (the window is gone)";
    }

    OwnedXcbConnection user_;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
};

TEST_F(PageSwitchSnapProgramTest, ASnapKeyTypedAsTheWorkspacesPageOfFiveThousandOpensMovesItsWindowAtOnce) {
    ASSERT_TRUE(storeWorkspaceList(home_ / ".config" / "quorvale" / "defaults.json", kStoredWorkspaces));
    program_ = startInHome();
    ASSERT_GT(program_, 0);
    ASSERT_TRUE(bridgeListsAll(kStoredWorkspaces))
        << "the agent bridge never listed the " << kStoredWorkspaces << " stored workspaces";

    // Started once the program runs, so that it sees the client become the
    // active application, the one a snap from its own window acts on (an
    // application already active when it starts is not taken as one); the
    // first snap it answers shows its keys are grabbed and aimed there.
    const Client client = launch({"--title", "Snapped", "--geometry", "500x400+610+240"});
    const auto window = static_cast<xcb_window_t>(client.window().id);
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == client.pid;
    }));
    ASSERT_TRUE(pressUntil("ctrl+alt+Right", client.window(), kRightHalf))
        << "Ctrl+Alt+Right never put the client at the right half; it is at " << frame(client.window());
    ASSERT_TRUE(serverFrame(window) == kRightHalf)
        << "this test reads the frame as " << describe(serverFrame(window)) << ", the backend as "
        << frame(client.window());

    ASSERT_TRUE(openSettingsByAddress());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);
    watchConfigures(window);

    // No wait between the two: the key reaches the program while it turns
    // to the page, as when a person clicks and snaps in one movement.
    clickSidebarEntry(*settings, kWorkspacesEntry);
    const auto pressed = typeSnapKey(kLeftSym);
    const std::optional<Milliseconds> took = timeToReach(window, kLeftHalf, pressed);
    if (took) std::cout << "at the left half " << describe(*took) << " after the press\n";
    EXPECT_TRUE(took && *took < kSnapLimit)
        << "Ctrl+Alt+Left, typed at once after the click on the Workspaces entry over " << kStoredWorkspaces
        << " stored workspaces, should put the client at the left half " << kLeftHalf << " within "
        << describe(kSnapLimit) << "; "
        << (took ? "it got there after " + describe(*took)
                 : "after " + describe(kPatience) + " it was still at " + describe(serverFrame(window)));

    EXPECT_TRUE(eventually([&] { return programWindowTitled("Workspaces") == settings; }, kPatience))
        << "the click on the sidebar's Workspaces entry did not turn the settings window to that page; it is titled \""
        << programWindowTitle(*settings) << "\"";
}

}  // namespace
}  // namespace quorvale::testing
