// The attention watch on a real X server and window manager: which moves of the user away from a watched window it
// reports, once each, and which it leaves alone.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <optional>
#include <vector>

#include "platform/x11/x11_attention_watch.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

class X11AttentionWatchTest : public X11DesktopTest {
protected:
    struct QPointLike {
        int x = -1;
        int y = -1;
    };

    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mine_ = launch({"--title", "Watched", "--geometry", "300x200+100+100"});
        other_ = launch({"--title", "Other", "--geometry", "300x200+700+100"});
        ASSERT_FALSE(HasFailure()) << "the test windows did not come";
        ASSERT_TRUE(makeActive(mine_)) << "the watched window is not active";
        watch_.emplace(desk_->connection());
    }
    void TearDown() override {
        watch_.reset();
        X11DesktopTest::TearDown();
    }

    static xcb_window_t window(const Client& client) { return static_cast<xcb_window_t>(client.window().id); }
    // Asked again while it is not so: a busy window manager may pass over a
    // request that comes as it maps or focuses another window.
    bool makeActive(const Client& client) {
        return eventually(
            [&] { return activeWindow() == window(client) || (desk_->applications().activate(client.pid) && false); });
    }
    xcb_window_t activeWindow() {
        X11Connection& x = desk_->connection();
        const auto reply =
            x.reply(xcb_get_property_reply, x.requestProperty(x.root(), x.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }
    // The client window's top-left corner on the root window.
    QPointLike where(const Client& client) {
        X11Connection& x = desk_->connection();
        const auto reply = x.reply(xcb_translate_coordinates_reply,
                                   xcb_translate_coordinates(x.xcb(), window(client), x.root(), 0, 0));
        return reply ? QPointLike{reply->dst_x, reply->dst_y} : QPointLike{};
    }
    void clickAt(QPointLike at) {
        xcb_connection_t* c = desk_->connection().xcb();
        const xcb_window_t root = desk_->connection().root();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(at.x),
                            static_cast<std::int16_t>(at.y), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        desk_->connection().flush();
    }
    // Watches the watched window, and tells what was reported.
    void startWatching() {
        heard_.clear();
        handle_ = watch_->watch(window(mine_), [this](AttentionDeparture how) { heard_.push_back(how); });
    }

    Client mine_;
    Client other_;
    std::optional<X11AttentionWatch> watch_;
    AttentionWatch::Handle handle_;
    std::vector<AttentionDeparture> heard_;
};

TEST_F(X11AttentionWatchTest, AClickOnTheWindowTellsNothingAndOneOnAnotherTellsOnce) {
    startWatching();
    const QPointLike mine = where(mine_);
    clickAt({mine.x + 150, mine.y + 100});
    const QPointLike other = where(other_);
    // The second click is the one that counts: once it is reported, the
    // first was judged before it.
    clickAt({other.x + 150, other.y + 100});
    ASSERT_TRUE(eventually([&] { return !heard_.empty(); })) << "a click on another window was not reported";
    EXPECT_EQ(heard_, std::vector<AttentionDeparture>{AttentionDeparture::clickOutside});
    clickAt({other.x + 100, other.y + 100});
    EXPECT_TRUE(eventually([&] { return activeWindow() == window(other_); }));
    desk_->processPendingEvents();
    EXPECT_EQ(heard_.size(), 1u) << "the watch went on reporting after its first departure";
}

TEST_F(X11AttentionWatchTest, AnotherWindowMadeActiveIsReported) {
    startWatching();
    ASSERT_TRUE(makeActive(other_));
    ASSERT_TRUE(eventually([&] { return !heard_.empty(); })) << "the activation of another window was not reported";
    EXPECT_EQ(heard_, std::vector<AttentionDeparture>{AttentionDeparture::otherWindowActive});
}

TEST_F(X11AttentionWatchTest, TheWindowMinimisedOrUnmappedIsReported) {
    startWatching();
    X11Connection& x = desk_->connection();
    // As a pager asks for it (ICCCM's IconicState).
    x.sendToWindowManager(window(mine_), x.atoms().wmChangeState, {3, 0, 0, 0, 0});
    x.flush();
    ASSERT_TRUE(eventually([&] { return !heard_.empty(); })) << "minimising the window was not reported";
    // A window manager unmaps what it iconifies, and some say so first;
    // openbox at times hands the focus on to another window before either.
    const AttentionDeparture first = heard_.front();
    EXPECT_TRUE(first == AttentionDeparture::minimised || first == AttentionDeparture::unmapped ||
                first == AttentionDeparture::otherWindowActive)
        << "reported as departure " << static_cast<int>(first);
    EXPECT_EQ(heard_.size(), 1u) << "the watch went on reporting after its first departure";

    ASSERT_TRUE(makeActive(mine_)) << "the window did not come back";
    startWatching();
    xcb_unmap_window(x.xcb(), window(mine_));
    x.flush();
    ASSERT_TRUE(eventually([&] { return !heard_.empty(); })) << "unmapping the window was not reported";
    EXPECT_EQ(heard_.front(), AttentionDeparture::unmapped);
}

TEST_F(X11AttentionWatchTest, CatchingUpReportsAClickTheEventLoopHasNotReadYet) {
    startWatching();
    const QPointLike other = where(other_);
    clickAt({other.x + 150, other.y + 100});
    // What a round trip of the server's brings: the click was sent before.
    X11Connection& x = desk_->connection();
    x.reply(xcb_get_input_focus_reply, xcb_get_input_focus(x.xcb()));
    EXPECT_TRUE(heard_.empty());
    watch_->catchUp();
    EXPECT_EQ(heard_, std::vector<AttentionDeparture>{AttentionDeparture::clickOutside});
}

TEST_F(X11AttentionWatchTest, AnUnwatchedWindowIsReportedNothing) {
    startWatching();
    watch_->unwatch(handle_);
    ASSERT_TRUE(makeActive(other_));
    desk_->processPendingEvents();
    EXPECT_TRUE(heard_.empty());
}

}  // namespace
}  // namespace quorvale::testing
