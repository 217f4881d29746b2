// Tests on a real X server: whether a compositing manager runs, asked and followed through its selection.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using OwnConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

class X11CompositingTest : public X11DesktopTest {
protected:
    // The changes posted so far, in order.
    std::vector<bool> changes;
    ObserverToken token;

    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        token = notifications_.addObserver(notification_names::compositingManagerChanged,
                                           [this](const Notification& n) {
                                               const bool* runs = n.objectAs<bool>();
                                               ASSERT_NE(runs, nullptr) << "the object is not a bool";
                                               changes.push_back(*runs);
                                           });
    }
};

// Which desktop the fixture chose decides the answer: openbox and xfwm4
// without its compositor leave the selection alone, xfwm4 compositing owns it.
TEST_F(X11CompositingTest, ReportsTheDesktopsCompositingManager) {
    const char* from = std::getenv("QUORVALE_TEST_DISPLAY_FROM");
    const bool composited = from && std::string(from) == "QUORVALE_TEST_DISPLAY_XFWM4_COMPOSITED";
    // xfwm4 may take the selection a moment after it announced itself as
    // the window manager.
    if (composited) {
        EXPECT_TRUE(eventually([&] { return desk_->compositingManagerRuns(); }));
    } else {
        EXPECT_FALSE(desk_->compositingManagerRuns());
    }
    EXPECT_EQ(desk_->connection().compositingManagerRuns(), composited);
}

// Every way an owner can give the selection up: on purpose, by losing its
// window, or by going away altogether.
enum class Release { setNoOwner, destroyWindow, disconnect };

class X11CompositingOwnerTest : public X11CompositingTest, public ::testing::WithParamInterface<Release> {};

TEST_P(X11CompositingOwnerTest, OwningTheSelectionOneselfTurnsTheAnswerOnAndReleasingItOff) {
    ASSERT_FALSE(desk_->compositingManagerRuns()) << "a compositing manager already runs on the test display";
    ASSERT_GE(desk_->connection().selectionOwnerChangeEvent(), 0) << "the test display has no XFixes";

    // A client of its own, as a compositing manager would be.
    OwnConnection own(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(own.get()), 0);
    const xcb_window_t window = xcb_generate_id(own.get());
    xcb_create_window(own.get(), XCB_COPY_FROM_PARENT, window, desk_->connection().root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = desk_->connection().compositingSelection();
    ASSERT_NE(selection, xcb_atom_t{XCB_ATOM_NONE});
    // Atoms and windows are the server's, the same on every connection.
    X11Reply<xcb_get_selection_owner_reply_t> check;
    xcb_set_selection_owner(own.get(), window, selection, XCB_CURRENT_TIME);
    // A round trip on our own connection: the server has taken the
    // selection before the backend asks.
    check.reset(xcb_get_selection_owner_reply(own.get(), xcb_get_selection_owner(own.get(), selection), nullptr));
    ASSERT_TRUE(check && check->owner == window);

    EXPECT_TRUE(desk_->compositingManagerRuns());
    EXPECT_TRUE(eventually([&] { return changes == std::vector<bool>{true}; }));

    switch (GetParam()) {
        case Release::setNoOwner:
            xcb_set_selection_owner(own.get(), XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
            break;
        case Release::destroyWindow: xcb_destroy_window(own.get(), window); break;
        case Release::disconnect: own.reset(); break;
    }
    if (own) {
        check.reset(xcb_get_selection_owner_reply(own.get(), xcb_get_selection_owner(own.get(), selection), nullptr));
        ASSERT_TRUE(check && check->owner == XCB_WINDOW_NONE);
        EXPECT_FALSE(desk_->compositingManagerRuns());
    } else {
        // The server notices a closed connection when it reads from it.
        EXPECT_TRUE(eventually([&] { return !desk_->compositingManagerRuns(); }));
    }
    EXPECT_TRUE(eventually([&] { return changes == std::vector<bool>{true, false}; }));
}

INSTANTIATE_TEST_SUITE_P(Releases, X11CompositingOwnerTest,
                         ::testing::Values(Release::setNoOwner, Release::destroyWindow, Release::disconnect),
                         [](const ::testing::TestParamInfo<Release>& param) {
                             switch (param.param) {
                                 case Release::setNoOwner: return std::string("SetNoOwner");
                                 case Release::destroyWindow: return std::string("DestroyWindow");
                                 case Release::disconnect: return std::string("Disconnect");
                             }
                             return std::string("Unknown");
                         });

}  // namespace
}  // namespace quorvale::testing
