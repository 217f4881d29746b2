// A snap key typed the moment the settings window turns to its Workspaces page over five thousand stored
// workspaces: the page's build must not hold the key back.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "support/stored_workspaces.h"
#include "x11/agent_line_client.h"
#include "x11/program_fixture.h"
#include "x11/user_keys.h"

namespace quorvale::testing {
namespace {

// The program does not snap its own windows: while its settings window is
// in front, a snap key moves the focused window of the application that was
// active before it, here a test client. The client stands on the left
// monitor of scripts/test's desktop (two 1920 × 1080 monitors side by side,
// no panel), whose halves are kLeftHalf and kRightHalf.
class PageSwitchSnapProgramTest : public ProgramTest {
protected:
    using Milliseconds = UserKeys::Milliseconds;

    // A heavy user's list: far more rows than the page shows at once.
    static constexpr int kStoredWorkspaces = 5000;
    // How many snaps, typed with nothing else going on, say how fast the
    // machine answers one now.
    static constexpr int kQuietSnaps = 6;
    // Long enough to learn how late a held-back snap comes: a page that
    // builds a widget for every row took most of a minute over 5,000.
    static constexpr std::chrono::milliseconds kPatience{120000};
    static constexpr int kWorkspacesEntry = 2;
    static inline const Rect kLeftHalf{0, 0, 960, 1080};
    static inline const Rect kRightHalf{960, 0, 960, 1080};

    PageSwitchSnapProgramTest() : ProgramTest("quorvale-page-switch-snap-test") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        user_.emplace(desk_->connection());
        ASSERT_TRUE(user_->connected());
        for (const xcb_keysym_t sym : {kControlSym, kAltSym, kLeftSym, kRightSym}) {
            ASSERT_NE(keycodeOf(desk_->connection(), sym), 0) << "no key types keysym " << sym;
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

    std::optional<UserKeys> user_;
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
    ASSERT_TRUE(user_->serverFrame(window) == kRightHalf)
        << "this test reads the frame as " << describe(user_->serverFrame(window)) << ", the backend as "
        << frame(client.window());

    ASSERT_TRUE(openSettingsByAddress());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);
    // The same window, the same keys and the settings window in front, with
    // nothing else going on, before the switch and once the page shows: what
    // a snap costs on this machine now. It ends back at the right half.
    const std::optional<Milliseconds> quietBefore =
        user_->slowestSnap(window, {kControlSym, kAltSym, kLeftSym}, kLeftHalf, {kControlSym, kAltSym, kRightSym},
                           kRightHalf, kQuietSnaps, 10000ms);
    ASSERT_TRUE(quietBefore) << "a quiet Ctrl+Alt+Left or Ctrl+Alt+Right did not move the client within 10 s; it is at "
                             << describe(user_->serverFrame(window));

    // No wait between the two: the key reaches the program while it turns
    // to the page, as when a person clicks and snaps in one movement.
    clickSidebarEntry(*settings, kWorkspacesEntry);
    const auto pressed = user_->type({kControlSym, kAltSym, kLeftSym});
    const std::optional<Milliseconds> took = user_->timeToReach(window, kLeftHalf, pressed, kPatience);

    EXPECT_TRUE(eventually([&] { return programWindowTitled(settingsTitle("Workspaces")) == settings; }, kPatience))
        << "the click on the sidebar's Workspaces entry did not turn the settings window to that page; it is titled \""
        << programWindowTitle(*settings) << "\"; " << sidebarClick(*settings);

    // From the left half, where the timed snap put it, and back there.
    const std::optional<Milliseconds> quietAfter =
        took ? user_->slowestSnap(window, {kControlSym, kAltSym, kRightSym}, kRightHalf,
                                  {kControlSym, kAltSym, kLeftSym}, kLeftHalf, kQuietSnaps, 10000ms)
             : quietBefore;
    ASSERT_TRUE(quietAfter) << "a quiet Ctrl+Alt+Right or Ctrl+Alt+Left on the Workspaces page did not move the client "
                            << "within 10 s; it is at " << describe(user_->serverFrame(window));
    const SnapLimit limit{std::max(*quietBefore, *quietAfter)};
    if (took) std::cout << "at the left half " << describe(*took) << " after the press; limit " << limit.description() << "\n";
    EXPECT_TRUE(took && limit.holds(*took))
        << "Ctrl+Alt+Left, typed at once after the click on the Workspaces entry over " << kStoredWorkspaces
        << " stored workspaces, should put the client at the left half " << kLeftHalf << " within "
        << limit.description() << "; "
        << (took ? "it got there after " + describe(*took)
                 : "after " + describe(kPatience) + " it was still at " + describe(user_->serverFrame(window)));
}

}  // namespace
}  // namespace quorvale::testing
