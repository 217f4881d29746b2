// The cycle displays' shared core: initials, strip and icon-grid arithmetic, placement under the pointer, showing and hiding the panel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "themes/color_arithmetic.h"
#include "ui/cycle_hud.h"

namespace quorvale {
namespace {

using sim::SimDesktop;

// Checks the display from its pure arithmetic up to the life of its panel. The first tests feed
// tables to free functions for monograms, strip and cell positions, icon grids, tile content and
// colours. The placement tests use a simulated desktop with two screens. The controller tests then
// pass a factory of fake panels to makeCycleHUDWindow, which sizes, places and pops in a panel;
// hide starts a pop-out, and the test runs the completion by hand to end it.
TEST(CycleHUDMonogram, TakesTheFirstWholeCharacterOfTheFirstTwoWordsInUpperCase) {
    // Runs of spaces separate words and add nothing, so leading and doubled blanks still give SO.
    // A name with no word at all falls back to a question mark.
    const struct {
        const char* name;
        const char* monogram;
    } cases[] = {
        {"work", "W"},
        {"my big project", "MB"},
        {"Client Work", "CW"},
        {"Home Office Setup", "HO"},
        {"Global", "G"},
        {"  spaced   out  ", "SO"},
        {"\xC3\xA9lan vital", "\xC3\x89V"},                                      // é -> É
        {"\xF0\x9F\x8F\xA0 home", "\xF0\x9F\x8F\xA0H"},                          // house emoji stays whole
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD team", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDT"},  // with its skin tone
        {"  ", "?"},
        {"", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(cycleHUDMonogram(c.name), c.monogram) << c.name;
}

// Size depends on characters as a reader sees them, not on bytes or code points: the thumb with
// its skin tone is two code points and still gets the larger size.
TEST(CycleHUDMonogram, OneCharacterIsDrawnLargerThanTwo) {
    EXPECT_EQ(cycleHUDMonogramSize("W"), 46);
    EXPECT_EQ(cycleHUDMonogramSize("?"), 46);
    EXPECT_EQ(cycleHUDMonogramSize("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 46);  // one character, eight bytes
    EXPECT_EQ(cycleHUDMonogramSize("MB"), 38);
    EXPECT_EQ(cycleHUDMonogramSize("\xF0\x9F\x8F\xA0H"), 38);
}

TEST(CycleHUDStrip, IsTwelveCellsWideAtMostAndCentresARowThatFits) {
    const struct {
        std::size_t items;
        double width;
    } cases[] = {{0, 50}, {1, 178}, {2, 306}, {12, 1586}, {13, 1586}, {40, 1586}};
    // The width is 50 plus 128 for each cell, capped at twelve cells: 2 items give 50 + 256 = 306,
    // and 12 give 1586, which 13 and 40 keep.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(cycleHUDStripSize(c.items), (Size{c.width, 174}));
    }
    // A row that fits never scrolls, so the same positions must come out with and without a
    // selection.
    for (const std::optional<std::size_t> selected : {std::optional<std::size_t>(), std::optional<std::size_t>(2)}) {
        EXPECT_EQ(cycleHUDCellX(3, 0, selected), 25);
        EXPECT_EQ(cycleHUDCellX(3, 2, selected), 25 + 2 * 128);
        // The last cell's right edge stops 25 short of the strip's end, mirroring the 25 before
        // the first cell.
        EXPECT_EQ(cycleHUDCellX(12, 11, selected) + 128, 1586 - 25);
    }
}

// The strip is 1586 wide, its middle at 793: a cell whose middle is there
// starts at 729.
TEST(CycleHUDStrip, ARowLongerThanTheStripScrollsTheSelectedCellIntoTheMiddleAsFarAsItsEndsAllow) {
    // Unscrolled, cell i starts at 25 + 128 * i. Cell 6 would start at 793, so the row moves left
    // by 64 to bring it to 729. The shift is held between 0 and the row's excess over the strip:
    // 13 cells need 1714, so at most 128, which puts cell 12 at 1561 - 128 = 1433. For 1000 cells
    // the limit is 126464; selecting 993 needs 126400 and still centres.
    const struct {
        std::size_t items;
        std::optional<std::size_t> selected;
        std::size_t cell;
        double x;
    } cases[] = {
        {13, 0, 0, 25},                  // the row starts at its first cell
        {13, 0, 12, 25 + 12 * 128},      // and the thirteenth peeks in at the right end
        {13, 5, 0, 25},                  // the middle of the strip not yet reached
        {13, 6, 6, 729},                 // past it: the selected cell in the middle
        {13, 12, 12, 1586 - 25 - 128},   // the row ends at its last cell
        {13, std::nullopt, 0, 25},
        {13, 40, 0, 25},                 // a selection off the row counts as none
        {1000, 0, 0, 25},
        {1000, 1, 1, 25 + 128},
        {1000, 6, 6, 729},
        {1000, 500, 500, 729},
        {1000, 500, 499, 729 - 128},
        {1000, 993, 993, 729},
        {1000, 999, 999, 1586 - 25 - 128},
        {1000, 999, 988, 25},
    };
    for (const auto& c : cases) {
        // The 9999 only labels a missing selection in the failure message; the call below gets the
        // optional itself.
        SCOPED_TRACE(::testing::Message() << c.items << " items, selected " << c.selected.value_or(9999) << ", cell "
                                        << c.cell);
        EXPECT_EQ(cycleHUDCellX(c.items, c.cell, c.selected), c.x);
    }
}

TEST(CycleHUDIconGrid, LaysOutTheFoundIconsAndCountsTheRestAsOverflow) {
    using F = CycleHUDFourthCell;
    // The layout follows the icons found, while overflow follows the total. From three found on
    // there are two rows and a fourth cell: 3 of 4 leaves it empty instead of showing +1, 4 of 4
    // fills it with an icon, and 3 of 5 shows 5 - 3 = 2 as overflow. With one or two found there
    // is no fourth cell, so 2 of 7 reports no overflow.
    const struct {
        std::size_t found;
        std::size_t total;
        CycleHUDIconGrid grid;
    } cases[] = {
        {0, 0, {0, 0, 0, 0, F::none, 0}},
        {0, 3, {0, 0, 0, 0, F::none, 0}},
        {1, 1, {1, 72, 0, 1, F::none, 0}},
        {2, 2, {2, 50, 4, 1, F::none, 0}},
        {3, 3, {3, 48, 2, 2, F::empty, 0}},
        {3, 4, {3, 48, 2, 2, F::empty, 0}},
        {4, 4, {4, 48, 2, 2, F::icon, 0}},
        {7, 7, {3, 48, 2, 2, F::overflow, 4}},
        {2, 7, {2, 50, 4, 1, F::none, 0}},
        {3, 5, {3, 48, 2, 2, F::overflow, 2}},
        {5, 5, {3, 48, 2, 2, F::overflow, 2}},
        {1, 9, {1, 72, 0, 1, F::none, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.found) + " of " + std::to_string(c.total));
        EXPECT_EQ(cycleHUDIconGrid(c.found, c.total), c.grid);
    }
    EXPECT_EQ(cycleHUDOverflowText(4), "+4");
    EXPECT_EQ(cycleHUDOverflowText(1234), "+1234");
}

TEST(CycleHUDTile, ShowsIconsThenTheMonogramThenTheImage) {
    CycleHUDItemCell cell{.name = "Work",
                          .color = Color::white(0.5),
                          .icon = "MacWindow",
                          .isSelected = false,
                          .appBundleIDs = {"a", "b"},
                          .monogram = std::nullopt,
                          .identity = "1"};
    // The second argument, the number of icons found, decides here and not the length of
    // appBundleIDs: two ids with no icon found fall through to the image.
    EXPECT_EQ(cycleHUDTileContent(cell, 1), CycleHUDTileContent::appIcons);
    EXPECT_EQ(cycleHUDTileContent(cell, 0), CycleHUDTileContent::image);
    cell.monogram = "W";
    // A monogram does not displace icons; it is used only once none are found.
    EXPECT_EQ(cycleHUDTileContent(cell, 2), CycleHUDTileContent::appIcons);
    EXPECT_EQ(cycleHUDTileContent(cell, 0), CycleHUDTileContent::monogram);
}

// A grey of the given relative luminance.
Color greyOfLuminance(double luminanceValue) {
    // Applies the sRGB encoding to a linear value. A grey has three equal channels, so its
    // luminance is that of one channel decoded: 0.46 becomes a level of about 0.708. Passing the
    // luminance straight to Color::white would give a much darker grey and miss the threshold.
    const double level = luminanceValue <= 0.0031308 ? luminanceValue * 12.92
                                                     : 1.055 * std::pow(luminanceValue, 1 / 2.4) - 0.055;
    return Color::white(level);
}

TEST(CycleHUDTile, ForegroundIsDarkGreyOnlyOnFillsLighterThanTheThreshold) {
    // The two greys close in on the threshold from both sides, between 0.44 and 0.46. The blue
    // below has a luminance of about 0.21 and the yellow about 0.71, so they fall clearly on
    // either side.
    EXPECT_EQ(cycleHUDForeground(greyOfLuminance(0.44)), Color::white(1));
    EXPECT_EQ(cycleHUDForeground(greyOfLuminance(0.46)), Color::white(0.12));
    EXPECT_EQ(cycleHUDForeground(Color::srgb(0, 122 / 255.0, 1)), Color::white(1));
    EXPECT_EQ(cycleHUDForeground(Color::srgb(1, 0.85, 0.3)), Color::white(0.12));
}

// The visible frames are shorter than the full ones, so centring on the wrong rectangle shows up:
// the first screen's middle is 437.5 by its visible frame but 450 by its full one. The second
// screen's negative origin also catches arithmetic that forgets the offset.
struct TwoScreens {
    TwoScreens() {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.addScreen(Rect(1440, -180, 1920, 1080), Rect(1440, -180, 1920, 1040));
        desk.setMainScreen(0);
    }
    SimDesktop desk;
};

TEST(CycleHUDPlacement, CentresOnTheVisibleFrameOfTheScreenUnderThePointer) {
    TwoScreens rig;
    const Size size{434, 174};
    rig.desk.setMouseLocation({2000, 300});
    // The second screen's visible middle is (2400, 340); taking off half the panel, 217 by 87,
    // gives the origin (2183, 253).
    EXPECT_EQ(centerOnMouseScreen(rig.desk, size), (Point{1440 + 960 - 217, -180 + 520 - 87}));
    rig.desk.setMouseLocation({100, 100});
    EXPECT_EQ(centerOnMouseScreen(rig.desk, size), (Point{720 - 217, 437.5 - 87}));
    // Off every screen: the main screen.
    rig.desk.setMainScreen(1);
    // The second screen is the main one by now, so a fallback to the screen added first would give
    // another point.
    rig.desk.setMouseLocation({-500, -500});
    EXPECT_EQ(centerOnMouseScreen(rig.desk, size), (Point{1440 + 960 - 217, -180 + 520 - 87}));
}

TEST(CycleHUDPlacement, GivesNothingWithoutAScreen) {
    SimDesktop desk;
    EXPECT_EQ(centerOnMouseScreen(desk, {178, 174}), std::nullopt);
}

// A panel that records what the controller asks of it.
struct FakePanel final : CycleHUDPanel {
    void placeAt(Point origin) override { placedAt = origin; }
    void centerOnItsOwn() override { ++ownCentrings; }
    void popIn() override { ++popIns; }
    // Keeps the completion instead of running it, so a test can look at the state while the
    // pop-out is still under way.
    void popOut(std::function<void()> done) override {
        ++popOuts;
        completion = std::move(done);
    }
    void orderOut() override { ++orderOuts; }

    Size size;
    std::optional<Point> placedAt;
    int ownCentrings = 0;
    int popIns = 0;
    int popOuts = 0;
    int orderOuts = 0;
    // The completion given by the controller owns the panel, and the panel stores it here, so the
    // two keep each other alive. A test has to move it out to let the panel go.
    std::function<void()> completion;
};

struct PanelRig : TwoScreens {
    PanelRig() { desk.setMouseLocation({2000, 300}); }

    CycleHUDPanelFactory factory() {
        // The returned factory holds the rig's address, so it must not outlive the rig.
        return [this](Size size) {
            auto panel = std::make_shared<FakePanel>();
            panel->size = size;
            built.push_back(panel);
            return panel;
        };
    }

    CycleHUDWindowController controller;
    // Weak, so that recording a panel does not prolong its life and expiry shows when the last
    // owner let go.
    std::vector<std::weak_ptr<FakePanel>> built;
};

TEST(CycleHUDWindowController, ShowBuildsOnePanelAtTheStripSizeCentredUnderThePointerAndPopsItIn) {
    PanelRig rig;
    EXPECT_FALSE(rig.controller.isShown());
    EXPECT_TRUE(makeCycleHUDWindow(rig.controller, 3, rig.desk, rig.factory()));
    ASSERT_EQ(rig.built.size(), 1u);
    const auto panel = rig.built[0].lock();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(rig.controller.isShown());
    EXPECT_EQ(rig.controller.panel(), panel.get());
    EXPECT_EQ(panel->size, (Size{434, 174}));
    EXPECT_EQ(panel->placedAt, (Point{1440 + 960 - 217, -180 + 520 - 87}));
    EXPECT_EQ(panel->popIns, 1);
    EXPECT_EQ(panel->ownCentrings, 0);
}

TEST(CycleHUDWindowController, ASecondShowWhileShownBuildsNothingAndKeepsThePanelAsItIs) {
    PanelRig rig;
    ASSERT_TRUE(makeCycleHUDWindow(rig.controller, 3, rig.desk, rig.factory()));
    // The moved pointer and the count of 7 would each change the panel, its place or its width, if
    // the second show touched it.
    rig.desk.setMouseLocation({100, 100});
    EXPECT_FALSE(makeCycleHUDWindow(rig.controller, 7, rig.desk, rig.factory()));
    ASSERT_EQ(rig.built.size(), 1u);
    const auto panel = rig.built[0].lock();
    EXPECT_EQ(panel->size, (Size{434, 174}));
    EXPECT_EQ(panel->popIns, 1);
    EXPECT_EQ(panel->placedAt, (Point{1440 + 960 - 217, -180 + 520 - 87}));
}

TEST(CycleHUDWindowController, HideOnAHiddenDisplayDoesNothing) {
    PanelRig rig;
    rig.controller.hide();
    EXPECT_FALSE(rig.controller.isShown());
    ASSERT_TRUE(makeCycleHUDWindow(rig.controller, 2, rig.desk, rig.factory()));
    rig.controller.hide();
    // The first hide already took the panel from the controller, so this one finds nothing to pop
    // out and the count stays at 1.
    rig.controller.hide();
    const auto panel = rig.built[0].lock();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->popOuts, 1);
    // A pop-out always ends; its completion lets go of the panel.
    std::exchange(panel->completion, {})();
}

TEST(CycleHUDWindowController, HideIsImmediateAndThePopOutsCompletionOrdersThePanelOutAndReleasesIt) {
    PanelRig rig;
    ASSERT_TRUE(makeCycleHUDWindow(rig.controller, 2, rig.desk, rig.factory()));
    rig.controller.hide();
    EXPECT_FALSE(rig.controller.isShown());
    EXPECT_EQ(rig.controller.panel(), nullptr);
    std::function<void()> completion;
    {
        const auto panel = rig.built[0].lock();
        ASSERT_TRUE(panel);  // kept alive by its pop-out
        EXPECT_EQ(panel->popOuts, 1);
        EXPECT_EQ(panel->orderOuts, 0);
        // Moving the completion out breaks the ownership loop. Once this block ends, only the
        // completion held by the test keeps the old panel alive.
        completion = std::exchange(panel->completion, {});
    }
    // A new show while the old panel still pops out builds a new one.
    ASSERT_TRUE(makeCycleHUDWindow(rig.controller, 4, rig.desk, rig.factory()));
    ASSERT_EQ(rig.built.size(), 2u);

    std::weak_ptr<FakePanel> old = rig.built[0];
    int orderOutsSeen = 0;
    {
        // A local owner is needed to read the count, because the completion gives up its own share
        // when it runs. After this block nobody owns the panel and the weak pointer expires.
        auto panel = old.lock();
        completion();
        orderOutsSeen = panel->orderOuts;
    }
    EXPECT_EQ(orderOutsSeen, 1);
    EXPECT_TRUE(old.expired());
    completion();  // a second run does nothing
    // The late completion belongs to the first panel only: it must not order out the one shown
    // since, nor make the controller report hidden.
    EXPECT_EQ(rig.built[1].lock()->orderOuts, 0);
    EXPECT_TRUE(rig.controller.isShown());
}

TEST(CycleHUDWindowController, WithoutAScreenThePanelCentresItself) {
    SimDesktop desk;
    CycleHUDWindowController controller;
    std::shared_ptr<FakePanel> made;
    // With no screen there is no point to place at, so the controller asks the panel to centre
    // itself and still pops it in.
    ASSERT_TRUE(makeCycleHUDWindow(controller, 2, desk, [&](Size) {
        made = std::make_shared<FakePanel>();
        return made;
    }));
    EXPECT_EQ(made->ownCentrings, 1);
    EXPECT_EQ(made->placedAt, std::nullopt);
    EXPECT_EQ(made->popIns, 1);
}

}  // namespace
}  // namespace quorvale
