// Tests on a real X server: a system tray that starts and stops is followed through its selection.
#include <algorithm>
#include <vector>

#include "platform/notification_names.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

class X11TrayHostTest : public X11DesktopTest {};

// trayer stands for the panel whose tray comes and goes.
TEST_F(X11TrayHostTest, ASystemTrayThatStartsAndStopsIsReported) {
    ASSERT_GE(desk_->connection().selectionOwnerChangeEvent(), 0) << "the test display has no XFixes";
    ASSERT_NE(desk_->connection().traySelection(), xcb_atom_t{XCB_ATOM_NONE});
    std::vector<bool> changes;
    const ObserverToken token =
        notifications_.addObserver(notification_names::trayHostChanged, [&](const Notification& n) {
            const bool* runs = n.objectAs<bool>();
            ASSERT_NE(runs, nullptr) << "the object is not a bool";
            changes.push_back(*runs);
        });

    const pid_t tray = startChild({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                   "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "false"});
    ASSERT_GT(tray, 0);
    EXPECT_TRUE(eventually([&] { return changes == std::vector<bool>{true}; }, 10000ms)) << changes.size();

    // Gone without a word, as a panel that crashes is.
    stop(tray);
    children_.erase(std::remove(children_.begin(), children_.end(), tray), children_.end());
    EXPECT_TRUE(eventually([&] { return changes == std::vector<bool>{true, false}; })) << changes.size();
}

}  // namespace
}  // namespace quorvale::testing
