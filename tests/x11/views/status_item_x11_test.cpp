// The tray icon on a real X server with trayer as the tray host: it waits for a host that comes later, and a click opens its menu.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/views/qt_status_item.h"
#include "views/fixtures/view_rig.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

struct RecordingDelegate final : StatusMenuDelegate {
    void menuWillOpen() override { calls.push_back("willOpen"); }
    Menu menuNeedsUpdate() override {
        calls.push_back("needsUpdate");
        return next;
    }
    void menuDidClose() override { calls.push_back("didClose"); }
    void menuItemChosen(const MenuItem& item) override { calls.push_back("chosen " + item.title); }

    Menu next;
    std::vector<std::string> calls;
};

class X11StatusItemTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(qApp, nullptr) << "no Qt application on the test display";
        xtest_.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(xtest_.get()), 0);
        root_ = desk_->connection().root();
    }

    // Checks `condition` now and after each slice of Qt's and the server's
    // events, for `limit` as a quiet machine counts it; nothing is slept beyond the poll.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
        MachineDeadline deadline = MachineDeadline::forWait(limit);
        while (true) {
            QApplication::processEvents();
            desk_->processPendingEvents();
            if (condition()) return true;
            if (deadline.hasExpired()) return false;
            pollfd readable{xcb_get_file_descriptor(desk_->connection().xcb()), POLLIN, 0};
            ::poll(&readable, 1, 20);
        }
    }

    void click(QPoint at) {
        xcb_test_fake_input(xtest_.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0);
        xcb_test_fake_input(xtest_.get(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(xtest_.get(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(xtest_.get());
    }

    // Whether Qt's XEmbed icon window has been taken into a tray host's
    // window; until then its geometry is a place of its own on the root.
    // Where it is on the root window once shown there, as the server says (Qt learns of
    // the move only later).
    std::optional<QRect> embeddedIcon() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->inherits("QSystemTrayIconSys") || !widget->testAttribute(Qt::WA_WState_Created)) continue;
            const auto window = static_cast<xcb_window_t>(widget->winId());
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(xtest_.get(), xcb_query_tree(xtest_.get(), window), nullptr), &std::free);
            if (!tree || tree->parent == root_) continue;
            // The host maps the icon once it has given it its place.
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(xtest_.get(), xcb_get_window_attributes(xtest_.get(), window), nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
                xcb_translate_coordinates_reply(xtest_.get(), xcb_translate_coordinates(xtest_.get(), window, root_, 0, 0),
                                                nullptr),
                &std::free);
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
                xcb_get_geometry_reply(xtest_.get(), xcb_get_geometry(xtest_.get(), window), nullptr), &std::free);
            if (place && size) return QRect(place->dst_x, place->dst_y, size->width, size->height);
        }
        return std::nullopt;
    }

    OwnedXcbConnection xtest_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

MenuItem item(std::string title) {
    MenuItem result;
    result.title = std::move(title);
    result.action = StatusMenuAction::openSettings;
    return result;
}

TEST_F(X11StatusItemTest, TheIconWaitsForALateTrayHostAndALeftClickOpensTheMenu) {
    ViewRig view;
    QtStatusItem statusItem(*view.styler, view.scheduler);
    RecordingDelegate delegate;
    delegate.next = {item("Settings..."), item("Quit Quorvale")};
    statusItem.setMenuDelegate(&delegate);
    statusItem.setToolTip("Quorvale");
    statusItem.setVisible(true);
    QApplication::processEvents();

    // The host comes after the icon, as it does when the program starts
    // with the session before the panel.
    ASSERT_GT(startChild({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                          "--SetDockType", "true", "--SetPartialStrut", "false"}),
              0);
    QRect icon;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto found = embeddedIcon();
            if (found) icon = *found;
            return found.has_value();
        },
        10000ms))
        << "trayer did not take the icon";

    // trayer lays its panel out again after it has shown the icon, and
    // the icon may move or not take clicks yet for a moment; a click that
    // opened nothing is made again where the icon is then. Left clicks that
    // never open the menu fail all five times.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        icon = embeddedIcon().value_or(icon);
        click(icon.center());
        opened = waitFor([&] { return statusItem.menu().isVisible(); }, 1000ms);
    }
    ASSERT_TRUE(opened) << "a left click on the icon at (" << icon.center().x() << ", " << icon.center().y()
                        << ") did not open the menu";
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willOpen", "needsUpdate"}));
    ASSERT_EQ(statusItem.menu().actions().size(), 2);
    EXPECT_EQ(statusItem.menu().actions().at(1)->text(), QStringLiteral("Quit Quorvale"));

    // A click beside the menu closes it without choosing.
    const QRect menu = statusItem.menu().geometry();
    click(QPoint(menu.left() - 200, menu.bottom() + 200));
    ASSERT_TRUE(waitFor([&] { return !statusItem.menu().isVisible(); })) << "the menu stayed open";
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willOpen", "needsUpdate", "didClose"}));
}

}  // namespace
}  // namespace quorvale::testing
