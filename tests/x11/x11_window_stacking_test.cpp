// Window stacking on a real X server: a restack is heard even where it only undoes this program's placement, or moves a window of this program's.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "platform/x11/x11_window_stacking.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// The window manager's part is played by a second connection, restacking
// unmanaged windows that stand in for its frames; changes are handed over
// on the simulated scheduler's main queue.
class X11WindowStackingTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(other_.get()), 0);
    }

    void TearDown() override {
        if (other_) {
            for (xcb_window_t window : made_) xcb_destroy_window(other_.get(), window);
            otherRoundTrip();
        }
        other_.reset();
        X11DesktopTest::TearDown();
    }

    // The other client's requests are carried out.
    void otherRoundTrip() {
        std::free(xcb_get_input_focus_reply(other_.get(), xcb_get_input_focus(other_.get()), nullptr));
    }

    // A mapped window the window manager leaves alone, on top of the stack.
    xcb_window_t makeWindow() {
        const xcb_window_t id = xcb_generate_id(other_.get());
        const std::uint32_t values[] = {1};
        xcb_create_window(other_.get(), XCB_COPY_FROM_PARENT, id, desk_->connection().root(), 10, 10, 40, 40, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(other_.get(), id);
        made_.push_back(id);
        otherRoundTrip();
        return id;
    }

    void stackAbove(xcb_window_t window, xcb_window_t sibling) {
        const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(other_.get(), window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        otherRoundTrip();
    }

    // The children of the root window, bottom to top.
    std::vector<xcb_window_t> order() {
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(other_.get(), xcb_query_tree(other_.get(), desk_->connection().root()), nullptr));
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        std::vector<xcb_window_t> all(children, children + xcb_query_tree_children_length(tree.get()));
        std::vector<xcb_window_t> ours;
        std::copy_if(all.begin(), all.end(), std::back_inserter(ours),
                     [&](xcb_window_t w) { return std::find(made_.begin(), made_.end(), w) != made_.end(); });
        return ours;
    }

    // A round trip of the program's connection: its requests are carried
    // out and every event sent before the answer is read.
    void roundTrip() {
        xcb_connection_t* c = desk_->connection().xcb();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // Whether a change is told once everything the server sent so far is read.
    bool heardChange() {
        roundTrip();
        desk_->processPendingEvents();
        scheduler_.runUntilIdle();
        const bool heard = changes_ > 0;
        changes_ = 0;
        return heard;
    }

    // The follower, heard from the start, and three windows, bottom to top:
    // a tiled one, one of this program's, and one to cover them.
    void start() {
        stacking_.emplace(desk_->connection(), scheduler_);
        subscription_ = stacking_->subscribeChanges([this] { ++changes_; });
        roundTrip();
        tiled_ = makeWindow();
        own_ = makeWindow();
        cover_ = makeWindow();
    }

    sim::SimScheduler scheduler_;
    std::unique_ptr<xcb_connection_t, Disconnect> other_;
    std::vector<xcb_window_t> made_;
    std::optional<X11WindowStacking> stacking_;
    Subscription subscription_;
    int changes_ = 0;
    xcb_window_t tiled_ = XCB_WINDOW_NONE;
    xcb_window_t own_ = XCB_WINDOW_NONE;
    xcb_window_t cover_ = XCB_WINDOW_NONE;
};

TEST_F(X11WindowStackingTest, HearsAFramePutBackOverTheFrameAnOwnWindowWasPlacedAbove) {
    start();
    stackAbove(cover_, tiled_);
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, cover_, own_}));
    EXPECT_TRUE(heardChange()) << "the cover's raise over the tiled window was not heard";

    ASSERT_TRUE(stacking_->placeAbove(own_, tiled_));
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, own_, cover_}));
    EXPECT_FALSE(heardChange()) << "this program's own placement was told as the window manager's";

    // As Mutter does when it raises a window once more: directly above the
    // frame it lay above before, now under the own window.
    stackAbove(cover_, tiled_);
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, cover_, own_}));
    EXPECT_TRUE(heardChange()) << "the cover went under the own window unheard";

    // The same once the window the cover lay on is gone and another takes its
    // place.
    const xcb_window_t second = makeWindow();
    stackAbove(second, tiled_);
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, second, cover_, own_}));
    EXPECT_TRUE(heardChange());
    ASSERT_TRUE(stacking_->placeAbove(own_, second));
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, second, own_, cover_}));
    EXPECT_FALSE(heardChange());
    xcb_destroy_window(other_.get(), second);
    made_.erase(std::find(made_.begin(), made_.end(), second));
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, own_, cover_}));
    heardChange();
    stackAbove(cover_, tiled_);
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, cover_, own_}));
    EXPECT_TRUE(heardChange()) << "the cover went under the own window unheard after a destroy";
}

TEST_F(X11WindowStackingTest, HearsAnOwnWindowMovedByAnotherClientUntilThePlacementIsRefused) {
    start();
    heardChange();
    ASSERT_TRUE(stacking_->placeAbove(own_, tiled_));
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, own_, cover_}));
    EXPECT_FALSE(heardChange());

    // As Qt raises a tool window it shows.
    const std::uint32_t top[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(other_.get(), own_, XCB_CONFIG_WINDOW_STACK_MODE, top);
    otherRoundTrip();
    ASSERT_EQ(order(), (std::vector<xcb_window_t>{tiled_, cover_, own_}));
    EXPECT_TRUE(heardChange()) << "the own window went over the cover unheard";

    // A client that puts it back each time it is placed is answered a few
    // times, not for ever; a change of anything else is heard again.
    int rounds = 0;
    for (; rounds < 20; ++rounds) {
        ASSERT_TRUE(stacking_->placeAbove(own_, tiled_));
        stackAbove(own_, cover_);
        if (!heardChange()) break;
    }
    EXPECT_GE(rounds, 1);
    EXPECT_LT(rounds, 20) << "placing and moving back went on for ever";
    EXPECT_TRUE(stacking_->placementRefused(own_));
    stackAbove(cover_, own_);
    EXPECT_TRUE(heardChange()) << "a restack of another window went unheard after the tug of war";
}

}  // namespace
}  // namespace quorvale::testing
