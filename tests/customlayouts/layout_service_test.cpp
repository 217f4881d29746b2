// Tests of applying layouts: eligible windows front to back, built-ins through the mover, user panes with gaps.
#include "customlayouts/layout_service.h"

#include <gtest/gtest.h>

#include "layouts/layout_lock_manager.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// Remembers the windows each layout handed to Layout Lock.
class RecordingLayoutLock final : public LayoutLockManager {
public:
    void start(std::vector<AXElement> windows) override { starts.push_back(std::move(windows)); }
    std::vector<std::vector<AXElement>> starts;
};

// A 1440 × 900 main screen with a 25-point bar, the mouse on it, and three
// windows of two applications; the last one raised is the frontmost.
struct LayoutServiceTest : ::testing::Test {
    sim::SimDesktop desk;
    testing::LogCapture log;
    UserDefaults defaults;
    RecordingLayoutLock lock;
    Desktop desktop = desk.desktop();
    int applied = 0;
    std::unique_ptr<LayoutService> service;
    sim::SimWindow* first = nullptr;
    sim::SimWindow* second = nullptr;
    sim::SimWindow* third = nullptr;

    void SetUp() override {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.setMouseLocation(Point{700, 400});
        auto& editor = desk.addApplication("org.example.Editor", "Editor");
        auto& viewer = desk.addApplication("org.example.Viewer", "Viewer");
        third = &viewer.addWindow(Rect(300, 300, 400, 300));
        second = &editor.addWindow(Rect(200, 200, 400, 300));
        first = &editor.addWindow(Rect(100, 100, 400, 300));
        desk.raise(*third);
        desk.raise(*second);
        desk.raise(*first);
        service = std::make_unique<LayoutService>(desktop, defaults, lock, log.service(),
                                                  LayoutService::Options{std::nullopt, [this] { ++applied; }});
    }

    void run() { desk.scheduler().runUntilIdle(); }
};

TEST_F(LayoutServiceTest, MainLeftPutsTheFrontmostWindowLeftAndTheNextTwoStackedRight) {
    service->applyTemplate(LayoutTemplate::mainLeft);
    run();
    EXPECT_EQ(first->frame(), Rect(0, 25, 720, 875));
    // The snap calculation works in whole points: the upper quarter takes
    // the odd half point.
    EXPECT_EQ(second->frame(), Rect(720, 25, 720, 438));
    EXPECT_EQ(third->frame(), Rect(720, 463, 720, 437));
    ASSERT_EQ(lock.starts.size(), 1u);
    EXPECT_EQ(lock.starts[0], (std::vector<AXElement>{first->element(), second->element(), third->element()}));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(log.contains("Applying 'Main Left' to 3 window(s)"));
}

TEST_F(LayoutServiceTest, HalvesPlacesOnlyAsManyWindowsAsItHasPlaces) {
    service->applyTemplate(LayoutTemplate::halves);
    run();
    EXPECT_EQ(third->frame(), Rect(300, 300, 400, 300));
    EXPECT_EQ(lock.starts.at(0).size(), 2u);
}

TEST_F(LayoutServiceTest, AUserLayoutWritesItsPanesInsetByHalfTheSpacingOnInnerEdges) {
    defaults.setDouble(LayoutService::spacingKey, 10);
    CustomLayoutTemplate layout;
    layout.name = "Pair";
    layout.panes = {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
    service->applyCustomTemplate(layout);
    run();
    EXPECT_EQ(first->frame(), Rect(0, 25, 715, 875));
    EXPECT_EQ(second->frame(), Rect(725, 25, 715, 875));
    EXPECT_TRUE(log.contains("Applying custom layout 'Pair' to 2 window(s) on"));
    EXPECT_EQ(lock.starts.at(0).size(), 2u);
}

TEST_F(LayoutServiceTest, NothingToPlaceStartsNothing) {
    CustomLayoutTemplate empty;
    empty.name = "Empty";
    service->applyCustomTemplate(empty);
    desk.setMouseLocation(Point{-500, -500});
    first->close();
    second->close();
    third->close();
    service->applyTemplate(LayoutTemplate::thirds);
    run();
    EXPECT_TRUE(log.contains("No eligible windows or panes for custom layout"));
    EXPECT_TRUE(log.contains("No eligible windows on screen for layout"));
    EXPECT_TRUE(lock.starts.empty());
    EXPECT_EQ(applied, 0);
}

// The desktop may know the program's windows by another id than its own
// (X11 by their window class): its process keeps them out all the same.
TEST_F(LayoutServiceTest, TheProgramsOwnWindowsAreNeverPlacedNorHandedToLayoutLock) {
    auto& self = desk.addApplication("Quorvale", "Quorvale");
    desk.setSelf(self);
    sim::SimWindow& about = self.addWindow(Rect(500, 150, 360, 280), "About Quorvale");
    desk.raise(about);
    service->applyTemplate(LayoutTemplate::halves);
    run();
    EXPECT_EQ(about.frame(), Rect(500, 150, 360, 280));
    EXPECT_FALSE(about.isMinimized());
    EXPECT_EQ(first->frame(), Rect(0, 25, 720, 875));
    ASSERT_EQ(lock.starts.size(), 1u);
    EXPECT_EQ(lock.starts[0], (std::vector<AXElement>{first->element(), second->element()}));
}

TEST_F(LayoutServiceTest, SystemComponentsAreNeverEligible) {
    EXPECT_TRUE(service->isExcludedBundle("com.apple.dock.extra"));
    EXPECT_FALSE(service->isExcludedBundle("com.apple.Dock"));
    EXPECT_FALSE(service->isExcludedBundle("org.example.Editor"));
}

}  // namespace
}  // namespace quorvale
