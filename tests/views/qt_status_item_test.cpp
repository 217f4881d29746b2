// The tray item on the offscreen platform: the delegate's calls around an opening, a chosen item after the close, clicks, icon and tooltip;
// where its menu opens beside the icon.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/views/qt_status_item.h"
#include "shell/views/status_item_images.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

// Records the calls in order and hands out the menu it is given.
struct RecordingDelegate final : StatusMenuDelegate {
    void menuWillOpen() override { calls.push_back("willOpen"); }
    // The menu is returned by value, so `next` stays as the test set it and serves again if
    // another opening asks.
    Menu menuNeedsUpdate() override {
        calls.push_back("needsUpdate");
        return next;
    }
    void menuDidClose() override { calls.push_back("didClose"); }
    // The title goes into `calls` to prove the order, and the whole item is kept so that a test
    // can check what it carried.
    void menuItemChosen(const MenuItem& item) override {
        calls.push_back("chosen " + item.title);
        chosenItems.push_back(item);
    }

    // Must be set before an opening, since the delegate is asked for it at that moment.
    Menu next;
    std::vector<std::string> calls;
    std::vector<MenuItem> chosenItems;
};

// The items differ in title only; a test that needs a represented object sets it on the result.
MenuItem item(std::string title) {
    MenuItem result;
    result.title = std::move(title);
    result.action = StatusMenuAction::switchSpace;
    return result;
}

struct QtStatusItemTest : ::testing::Test {
    // The constructor's body runs after the members are built, so the delegate declared last
    // already exists here.
    QtStatusItemTest() { statusItem.setMenuDelegate(&delegate); }

    // Emits the menu's own signal, which runs the opening's handlers without popping anything up.
    void open() { emit statusItem.menu().aboutToShow(); }
    void close() { emit statusItem.menu().aboutToHide(); }
    QStringList titles() {
        QStringList out;
        for (QAction* action : statusItem.menu().actions()) out << action->text();
        return out;
    }

    testing::ViewRig view;
    // Built from the view's styler and scheduler, so `view` has to be declared above it.
    QtStatusItem statusItem{*view.styler, view.scheduler};
    RecordingDelegate delegate;
};

TEST_F(QtStatusItemTest, EachOpeningAsksTheDelegateAndReplacesTheItems) {
    delegate.next = {item("Work"), item("Home")};
    open();
    // The announcement must come before the request for items, so a delegate can prepare in
    // between.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willOpen", "needsUpdate"}));
    EXPECT_EQ(titles(), (QStringList{"Work", "Home"}));
    close();

    // A shorter menu than the first: had the old items stayed, the titles would be three and not
    // one.
    delegate.next = {item("Travel")};
    open();
    EXPECT_EQ(titles(), (QStringList{"Travel"}));
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"willOpen", "needsUpdate", "didClose", "willOpen", "needsUpdate"}));
}

TEST_F(QtStatusItemTest, AChosenItemArrivesIntactAfterTheMenuClosed) {
    const Uuid space = Uuid::random();
    MenuItem travel = item("Travel");
    // The represented object is what has to survive; the item sits second in the menu so that a
    // mix-up with the first would show.
    travel.representedObject = space;
    delegate.next = {item("Work"), travel};
    open();
    // Triggered while the menu is open and closed afterwards; the check on the last call shows
    // that the choice was not reported in between.
    statusItem.menu().actions().at(1)->trigger();
    close();
    EXPECT_EQ(delegate.calls.back(), "didClose");

    // The report waits on the scheduler, and running it until idle delivers the choice as the
    // fourth call, after "didClose".
    view.scheduler.runUntilIdle();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willOpen", "needsUpdate", "didClose", "chosen Travel"}));
    ASSERT_EQ(delegate.chosenItems.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Uuid>(delegate.chosenItems[0].representedObject));
    EXPECT_EQ(std::get<Uuid>(delegate.chosenItems[0].representedObject), space);
}

TEST_F(QtStatusItemTest, AReportStillQueuedWhenTheItemGoesIsDropped) {
    // A separate item on the heap, because the fixture's own lives as long as the test and could
    // not be destroyed with a report pending.
    auto shortLived = std::make_unique<QtStatusItem>(*view.styler, view.scheduler);
    shortLived->setMenuDelegate(&delegate);
    delegate.next = {item("Work")};
    emit shortLived->menu().aboutToShow();
    shortLived->menu().actions().front()->trigger();
    // Destroys the item between the choice and its delivery; running the scheduler afterwards must
    // then reach neither the item nor the delegate.
    shortLived.reset();
    view.scheduler.runUntilIdle();
    EXPECT_TRUE(delegate.chosenItems.empty());
}

TEST_F(QtStatusItemTest, LeftAndRightClicksOpenTheMenuOtherClicksDoNot) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool opens;
    };
    const Case cases[] = {{QSystemTrayIcon::Trigger, true},
                          {QSystemTrayIcon::Context, true},
                          {QSystemTrayIcon::MiddleClick, false},
                          {QSystemTrayIcon::DoubleClick, false}};
    for (const Case& c : cases) {
        delegate.calls.clear();
        delegate.next = {item("Work")};
        // Emits the signal a tray host would cause, so the reaction to a click is tested without
        // any tray.
        emit statusItem.trayIcon().activated(c.reason);
        QApplication::processEvents();
        EXPECT_EQ(statusItem.menu().isVisible(), c.opens) << c.reason;
        // The emptiness test comes first, since `front()` on an empty vector is undefined; for a
        // click that opens nothing the left side is simply false.
        EXPECT_EQ(!delegate.calls.empty() && delegate.calls.front() == "willOpen", c.opens) << c.reason;
        // Hidden again before the next case, otherwise a menu left open would make a click that
        // opens nothing look as if it had.
        statusItem.menu().hide();
        QApplication::processEvents();
    }
}

TEST_F(QtStatusItemTest, AppearanceToolTipAndVisibilityReachTheTrayIcon) {
    EXPECT_FALSE(statusItem.trayIcon().icon().isNull());
    const QSize square = statusItem.trayIcon().icon().availableSizes().front();
    EXPECT_EQ(square, QSize(18, 18));

    // The baseline for two opposite checks: the label's picture must equal it and the badge's must
    // differ from it.
    const QImage plain = statusItem.trayIcon().icon().pixmap(square).toImage();

    // A tray's square place would shrink the label to a sliver: the plain
    // icon stands for it there, while the badge still shows.
    statusItem.setAppearance({StatusItemAppearance::Kind::spaceLabel, "Client Work"});
    EXPECT_EQ(statusItem.trayIcon().icon().availableSizes().front(), square);
    EXPECT_EQ(statusItem.trayIcon().icon().pixmap(square).toImage(), plain);
    statusItem.setAppearance({StatusItemAppearance::Kind::updateBadge, ""});
    EXPECT_EQ(statusItem.trayIcon().icon().availableSizes().front(), square);
    EXPECT_NE(statusItem.trayIcon().icon().pixmap(square).toImage(), plain);

    statusItem.setToolTip("Quorvale");
    EXPECT_EQ(statusItem.trayIcon().toolTip(), QStringLiteral("Quorvale"));
    statusItem.setVisible(true);
    EXPECT_TRUE(statusItem.trayIcon().isVisible());
    statusItem.setVisible(false);
    EXPECT_FALSE(statusItem.trayIcon().isVisible());
}

TEST(QtStatusBar, MakesAnItemEvenWithoutATrayHost) {
    testing::ViewRig view;
    QtStatusBar bar(*view.styler, view.scheduler);
    EXPECT_NE(bar.makeStatusItem(), nullptr);
}

// A panel's own menus open against the button's edge toward the screen;
// one at the pointer lay over the icon, and the click meant to close it
// chose its last item instead.
TEST(TrayMenuPosition, TheMenuOpensAgainstTheIconsEdgeTowardTheMiddleOfTheScreenAndInsideIt) {
    const QRect left(0, 0, 1920, 1080);
    // Its size enters the expected points. Above the bottom icon, 1053 - 610 = 443. Below the top
    // one, 1 + 22 = 23, and since 1897 + 423 passes 1920, x becomes 1920 - 423 = 1497. Right to
    // left, the right edges meet: 1500 + 22 - 423 = 1099.
    const QSize menu(423, 610);
    struct Case {
        const char* what;
        QRect icon;
        QRect screen;
        Qt::LayoutDirection direction;
        QSize menu;
        QPoint expected;
    };
    const Case cases[] = {
        {"above an icon on a bottom panel", QRect(4, 1053, 22, 22), left, Qt::LeftToRight, menu, QPoint(4, 443)},
        {"below an icon on a top panel, kept inside the screen's right edge", QRect(1897, 1, 22, 22), left,
         Qt::LeftToRight, menu, QPoint(1497, 23)},
        {"right edges in line, right to left", QRect(1500, 1053, 22, 22), left, Qt::RightToLeft, menu,
         QPoint(1099, 443)},
        {"right to left, kept inside the screen's left edge", QRect(4, 1053, 22, 22), left, Qt::RightToLeft, menu,
         QPoint(0, 443)},
        {"on the right monitor's top panel", QRect(1924, 5, 22, 22), QRect(1920, 0, 1920, 1080), Qt::LeftToRight,
         menu, QPoint(1924, 27)},
        {"a menu taller than the room below the icon comes over it, inside the screen", QRect(938, 1, 22, 11),
         QRect(0, 0, 960, 540), Qt::LeftToRight, QSize(423, 539), QPoint(537, 1)},
    };
    // The last case has a menu 539 high on a screen 540 high: below the icon it would start at 12
    // and end past the screen, so it moves up to 540 - 539 = 1 and covers the icon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = trayMenuPosition(c.icon, c.menu, c.screen, c.direction);
        EXPECT_EQ(at, c.expected);
        // Checked apart from the exact point, so a case added with a wrong expected value still
        // cannot accept a menu that leaves the screen.
        EXPECT_TRUE(c.screen.contains(QRect(at, c.menu)));
    }
}

}  // namespace
}  // namespace quorvale
