// Tests of the halves with their repeat modes, the larger and smaller steps, almost maximize and the specified size.
#include <gtest/gtest.h>

#include "platform/user_defaults.h"
#include "support/log_capture.h"
#include "window/half_calculation.h"
#include "window/size_calculations.h"

namespace quorvale {
namespace {

using testing::LogCapture;

// Sets the two frames and leaves the rest at its defaults, so kLeft and kRight differ by their
// frames alone.
ScreenInfo screen(const Rect& frame, const Rect& visible) {
    ScreenInfo s;
    s.frame = frame;
    s.visibleFrame = visible;
    return s;
}

// The visible frame is 25 less high than the frame, so a height of 875 in a result shows that the
// visible area was used and not the full 900.
const ScreenInfo kLeft = screen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
// Adjoins kLeft at x 1440, so rectangles on this screen are offset by that much and do not begin
// at 0.
const ScreenInfo kRight = screen(Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1080));

// Both calculations are built from defaults and log, which must therefore be declared first. They
// live through a whole test while the settings under them change.
struct HalvesTest : ::testing::Test {
    LogCapture log;
    UserDefaults defaults;
    LeftRightHalfCalculation leftRight{defaults, log.service()};
    TopBottomHalfCalculation topBottom{defaults, log.service()};

    WindowCalculationResult calculate(WindowDirection action, const ScreenInfo& current,
                                      std::vector<ScreenInfo> screens) {
        // The cast gives both branches of the conditional one type. The two calculations are
        // different classes, and without it the expression would not compile.
        const HalfCalculation& calculation =
            action.kind == WindowDirection::topHalf || action.kind == WindowDirection::bottomHalf
                ? static_cast<const HalfCalculation&>(topBottom)
                : leftRight;
        // The window is left empty, as the expected halves follow from the screens and the action
        // alone. The result is dereferenced here, so each case must be one that yields a result.
        return *calculation.calculate({WindowInfo{}, std::move(screens), current, action});
    }
};

TEST_F(HalvesTest, RepeatModesPlaceTheHalfOnThisScreenTheNextOneOrResized) {
    struct Case {
        const char* name;
        // Empty means that the key is not stored at all, which is tested apart from a stored 0.
        std::optional<int> mode;
        WindowDirection action;
        ScreenInfo current;
        std::vector<ScreenInfo> screens;
        Rect rect;
        ScreenInfo resultScreen;
        // What was placed in the end. It differs from the requested action when the repeat resized
        // the half.
        WindowDirection resultingAction;
    };
    // The stage strip is on for all cases. Standard rectangles still begin at the screen's own
    // edge, so that path does not take the strip out, while modes 1 to 3 do.
    defaults.setBool("stageEnabled", true);
    defaults.setFloat("stageSize", 40);
    // Less the strip of 40, kLeft is 1400 wide from x 40, a half being 700, and kRight is 1880
    // wide from 1480, a half being 940. Two thirds of 1400 are 933.33: 933 wide on the left, but
    // from 506 to 1440, thus 934, on the right. Half of 875 is 437.5, and the top half reaches
    // from 437 to 875, 438 high. Mode 2 moves on when there is a second screen and resizes when
    // there is none.
    for (const Case& c : {
             Case{"absent: standard, no stage strip", std::nullopt, WindowDirection::leftHalf, kLeft, {kLeft, kRight},
                  Rect(0, 0, 720, 875), kLeft, WindowDirection::leftHalf},
             Case{"0: standard", 0, WindowDirection::rightHalf, kLeft, {kLeft}, Rect(720, 0, 720, 875), kLeft,
                  WindowDirection::rightHalf},
             Case{"1: next screen", 1, WindowDirection::leftHalf, kLeft, {kLeft, kRight}, Rect(1480, 0, 940, 1080),
                  kRight, WindowDirection::leftHalf},
             Case{"1: and back", 1, WindowDirection::leftHalf, kRight, {kLeft, kRight}, Rect(40, 0, 700, 875), kLeft,
                  WindowDirection::leftHalf},
             Case{"1: one screen stays, strip taken out", 1, WindowDirection::leftHalf, kLeft, {kLeft},
                  Rect(40, 0, 700, 875), kLeft, WindowDirection::leftHalf},
             Case{"2: one screen resizes", 2, WindowDirection::rightHalf, kLeft, {kLeft}, Rect(506, 0, 934, 875), kLeft,
                  WindowDirection::rightTwoThirds},
             Case{"2: two screens go on", 2, WindowDirection::rightHalf, kLeft, {kLeft, kRight},
                  Rect(2420, 0, 940, 1080), kRight, WindowDirection::rightHalf},
             Case{"3: top half stays top half", 3, WindowDirection::topHalf, kLeft, {kLeft}, Rect(40, 437, 1400, 438),
                  kLeft, WindowDirection::topHalf},
             Case{"3: left half becomes two-thirds", 3, WindowDirection::leftHalf, kLeft, {kLeft},
                  Rect(40, 0, 933, 875), kLeft, WindowDirection::leftTwoThirds},
             Case{"4: standard", 4, WindowDirection::leftHalf, kLeft, {kLeft, kRight}, Rect(0, 0, 720, 875), kLeft,
                  WindowDirection::leftHalf},
             Case{"9: standard", 9, WindowDirection::leftHalf, kLeft, {kLeft, kRight}, Rect(0, 0, 720, 875), kLeft,
                  WindowDirection::leftHalf},
             Case{"-1: standard", -1, WindowDirection::leftHalf, kLeft, {kLeft, kRight}, Rect(0, 0, 720, 875), kLeft,
                  WindowDirection::leftHalf},
         }) {
        if (c.mode) {
            defaults.setInteger(HalfCalculation::subsequentExecutionKey, *c.mode);
        } else {
            // The store is shared by all cases, so an absent key has to be made absent; otherwise
            // a case would run with the mode of the one before it.
            defaults.removeObject(HalfCalculation::subsequentExecutionKey);
        }
        const WindowCalculationResult result = calculate(c.action, c.current, c.screens);
        EXPECT_EQ(result.rect, c.rect) << c.name;
        EXPECT_EQ(result.screen, c.resultScreen) << c.name;
        EXPECT_EQ(result.resultingAction, c.resultingAction) << c.name;
    }
}

// The next size follows from the argument alone: half, two thirds, third, and half again. Nothing
// is remembered between calls, so a repeated leftHalf gives two thirds each time and does not walk
// on to a third. An action outside the cycle, such as maximize, stays as it is.
TEST_F(HalvesTest, TheResizeCycleStartsFromTheRequestedActionEveryTime) {
    struct Case {
        WindowDirection from, to;
    };
    for (const Case& c : {Case{WindowDirection::leftHalf, WindowDirection::leftTwoThirds},
                          Case{WindowDirection::leftTwoThirds, WindowDirection::leftThird},
                          Case{WindowDirection::leftThird, WindowDirection::leftHalf},
                          Case{WindowDirection::rightHalf, WindowDirection::rightTwoThirds},
                          Case{WindowDirection::rightTwoThirds, WindowDirection::rightThird},
                          Case{WindowDirection::rightThird, WindowDirection::rightHalf},
                          Case{WindowDirection::maximize, WindowDirection::maximize}}) {
        EXPECT_EQ(leftRight.resizedAction(c.from), c.to) << c.from.description();
        // The top and bottom calculation has no cycle: each action tried here comes back
        // unchanged, the left and right ones included.
        EXPECT_EQ(topBottom.resizedAction(c.from), c.from);
    }
}

// Of the window only the frame is filled in, and the one area serves for both rectangles of the
// parameters.
RectCalculationParameters parameters(WindowDirection action, const Rect& window, const Rect& area) {
    WindowInfo info;
    info.frame = window;
    return {info, area, action, area};
}

// With the minimum share of 0.25, a window on this area must stay above 360 in width and 218.75 in
// height.
const Rect kArea(0, 0, 1440, 875);

TEST(ChangeSize, StepsGrowAndShrinkAroundTheCentreWithinTheMinimumShare) {
    // A new size at or under the minimum is refused: 390 - 30 = 360 is a quarter of 1440 and
    // fails, 391 - 30 = 361 passes. With a share of 0.5 the limit is 720, and 740 - 30 = 710
    // fails. Both sides are checked whatever the action, so at a height of 200 even a larger width
    // is refused.
    struct Case {
        const char* name;
        // Json and not float, because the settings differ in type: numbers and a flag.
        std::map<std::string, Json> settings;
        WindowDirection action;
        Rect window;
        // For a refused step this is the window's own rectangle, unchanged.
        Rect expected;
    };
    // The step is 30 unless set, half of it on each side: 100 - 15 = 85 and 800 + 30 = 830. A step
    // of 5 gives 97.5 and 102.5, rounded to 98 and 103. With the curtain, a side close to the
    // area's edge is put on it: 636 + 800 = 1436 becomes 1440, so x is 1440 - 830 = 610. When both
    // sides are close the left one is kept, and the width may pass the area, 1466 against 1440.
    for (const Case& c : {
             Case{"larger", {}, WindowDirection::larger, Rect(100, 100, 800, 600), Rect(85, 85, 830, 630)},
             Case{"smaller", {}, WindowDirection::smaller, Rect(100, 100, 800, 600), Rect(115, 115, 770, 570)},
             Case{"larger width", {}, WindowDirection::largerWidth, Rect(100, 100, 800, 600), Rect(85, 100, 830, 600)},
             Case{"smaller width", {}, WindowDirection::smallerWidth, Rect(100, 100, 800, 600),
                  Rect(115, 100, 770, 600)},
             Case{"odd step larger", {{"sizeOffset", 5}}, WindowDirection::larger, Rect(100, 100, 800, 600),
                  Rect(98, 98, 805, 605)},
             Case{"odd step smaller", {{"sizeOffset", 5}}, WindowDirection::smaller, Rect(100, 100, 800, 600),
                  Rect(103, 103, 795, 595)},
             Case{"step 0 is 30", {{"sizeOffset", 0}}, WindowDirection::larger, Rect(100, 100, 800, 600),
                  Rect(85, 85, 830, 630)},
             Case{"curtain keeps the left edge", {{"curtainChangeSize", true}}, WindowDirection::larger,
                  Rect(3, 100, 800, 600), Rect(0, 85, 830, 630)},
             Case{"curtain keeps the left edge shrinking", {{"curtainChangeSize", true}}, WindowDirection::smaller,
                  Rect(3, 100, 800, 600), Rect(0, 115, 770, 570)},
             Case{"curtain keeps the right edge", {{"curtainChangeSize", true}}, WindowDirection::larger,
                  Rect(636, 100, 800, 600), Rect(610, 85, 830, 630)},
             Case{"curtain: left side wins", {{"curtainChangeSize", true}}, WindowDirection::larger,
                  Rect(2, 100, 1436, 600), Rect(0, 85, 1466, 630)},
             Case{"no curtain at the edge", {}, WindowDirection::larger, Rect(3, 100, 800, 600),
                  Rect(-12, 85, 830, 630)},
             Case{"shrinking to the minimum width is refused", {}, WindowDirection::smallerWidth,
                  Rect(100, 100, 390, 600), Rect(100, 100, 390, 600)},
             Case{"one point above the minimum", {}, WindowDirection::smallerWidth, Rect(100, 100, 391, 600),
                  Rect(115, 100, 361, 600)},
             Case{"minimum width 1.5 is 0.25", {{"minimumWindowWidth", 1.5}}, WindowDirection::smallerWidth,
                  Rect(100, 100, 391, 600), Rect(115, 100, 361, 600)},
             Case{"minimum width 0.5", {{"minimumWindowWidth", 0.5}}, WindowDirection::smallerWidth,
                  Rect(100, 100, 740, 600), Rect(100, 100, 740, 600)},
             Case{"height under its minimum refuses a width step", {}, WindowDirection::largerWidth,
                  Rect(100, 100, 800, 200), Rect(100, 100, 800, 200)},
         }) {
        // A new store for each case, as the loop only adds settings and they would otherwise reach
        // the next case.
        UserDefaults defaults;
        for (const auto& [key, value] : c.settings) defaults.setObject(key, value);
        const ChangeSizeCalculation calculation(defaults);
        EXPECT_EQ(calculation.calculateRect(parameters(c.action, c.window, kArea)).rect, c.expected) << c.name;
    }
}

TEST(AlmostMaximizeAndSpecified, CentreTheWindowAtTheirSizes) {
    struct Case {
        const char* name;
        // Stored as floats, which shows in a result: 0.9f is slightly less than 0.9, so 1440 *
        // 0.9f falls just short of 1296 and is cut to 1295. With nothing stored the full 1296
        // comes out.
        std::map<std::string, float> settings;
        WindowDirection action;
        Rect expected;
    };
    // Sizes are cut to whole points, 875 * 0.9 = 787.5 to 787, while origins are rounded: (875 -
    // 600) / 2 = 137.5 gives 138, and (875 - 1000) / 2 = -62.5 gives -63. The almost-maximize
    // shares 1.2 and -1 are out of range and give way to 0.9. A specified 0.5 is a share of the
    // area and 800 is points. With nothing specified the result is an empty rectangle at the
    // centre.
    for (const Case& c : {
             Case{"almost maximize, nothing set", {}, WindowDirection::almostMaximize, Rect(72, 44, 1296, 787)},
             Case{"stored 0.9 is a float", {{"almostMaximizeWidth", 0.9f}}, WindowDirection::almostMaximize,
                  Rect(72, 44, 1295, 787)},
             Case{"1.2 falls back", {{"almostMaximizeWidth", 1.2f}}, WindowDirection::almostMaximize,
                  Rect(72, 44, 1296, 787)},
             Case{"-1 falls back", {{"almostMaximizeWidth", -1}}, WindowDirection::almostMaximize,
                  Rect(72, 44, 1296, 787)},
             Case{"1.0 is the full width", {{"almostMaximizeWidth", 1}}, WindowDirection::almostMaximize,
                  Rect(0, 44, 1440, 787)},
             Case{"specified points", {{"specifiedWidth", 800}, {"specifiedHeight", 600}}, WindowDirection::specified,
                  Rect(320, 138, 800, 600)},
             Case{"specified shares", {{"specifiedWidth", 0.5f}, {"specifiedHeight", 0.5f}}, WindowDirection::specified,
                  Rect(360, 219, 720, 437)},
             Case{"width capped to the area", {{"specifiedWidth", 2000}, {"specifiedHeight", 600}},
                  WindowDirection::specified, Rect(0, 138, 1440, 600)},
             Case{"height not capped", {{"specifiedWidth", 800}, {"specifiedHeight", 1000}},
                  WindowDirection::specified, Rect(320, -63, 800, 1000)},
             Case{"nothing set", {}, WindowDirection::specified, Rect(720, 438, 0, 0)},
         }) {
        UserDefaults defaults;
        for (const auto& [key, value] : c.settings) defaults.setFloat(key, value);
        const AlmostMaximizeCalculation almost(defaults);
        const SpecifiedCalculation specified(defaults);
        // Both classes derive from WindowCalculation, and the cast makes that the common type of
        // the two branches.
        const WindowCalculation& calculation =
            c.action.kind == WindowDirection::specified ? static_cast<const WindowCalculation&>(specified) : almost;
        // The window's frame has nothing in common with the expected values, which shows that the
        // result comes from the area and the settings and not from where the window is.
        EXPECT_EQ(calculation.calculateRect(parameters(c.action, Rect(1, 2, 3, 4), kArea)).rect, c.expected) << c.name;
    }
}

// An imported backup writes these settings while the program runs: the next
// press must use them, not what was stored when the calculations were made.
TEST(SizeSettings, AValueWrittenAfterTheCalculationsWereMadeAppliesAtTheNextPress) {
    UserDefaults defaults;
    // Built while the store is still empty, so a value read at construction would be a default and
    // fail the checks below.
    const ChangeSizeCalculation change(defaults);
    const AlmostMaximizeCalculation almost(defaults);
    const SpecifiedCalculation specified(defaults);
    defaults.setFloat("sizeOffset", 10);
    defaults.setFloat("almostMaximizeWidth", 0.5f);
    defaults.setFloat("specifiedWidth", 800);
    defaults.setFloat("specifiedHeight", 600);
    const Rect window(100, 100, 800, 600);
    // A step of 10 moves each origin by 5, 100 - 5 = 95, and adds 10 to each size. The default
    // step would have given 85 and 830.
    EXPECT_EQ(change.calculateRect(parameters(WindowDirection::larger, window, kArea)).rect, Rect(95, 95, 810, 610));
    // 0.5 is exact as a float, so the width is half of 1440 with nothing cut off.
    EXPECT_EQ(almost.calculateRect(parameters(WindowDirection::almostMaximize, window, kArea)).rect.width(), 720);
    EXPECT_EQ(specified.calculateRect(parameters(WindowDirection::specified, window, kArea)).rect,
              Rect(320, 138, 800, 600));
}

}  // namespace
}  // namespace quorvale
