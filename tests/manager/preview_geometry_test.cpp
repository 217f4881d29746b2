// Tests of the preview mapping: worked examples, minimum sides, degenerate areas, panel strips and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "manager/preview_geometry.h"

namespace quorvale {
namespace {

const Size kPreviewArea{500, 220};
constexpr double kPreviewPadding = 28;
constexpr double kHundredth = 0.01;

void expectRectNear(const std::optional<Rect>& actual, const Rect& expected) {
    ASSERT_TRUE(actual) << "nothing mapped, expected " << expected;
    EXPECT_TRUE(actual->isClose(expected, kHundredth)) << *actual << " instead of " << expected;
}

DisplayInfo previewTestDisplay(std::uint32_t id, const Rect& frame, const Rect& visible, bool isMain = false,
                               std::optional<std::string> name = std::nullopt) {
    DisplayInfo display;
    display.id = id;
    display.logicalFrame = frame;
    display.physicalFrame = frame;
    display.visibleFrameTopLeft = visible;
    display.isMain = isMain;
    display.name = std::move(name);
    return display;
}

TEST(PreviewGeometry, DisplaysMapToTheWorkedExamples) {
    struct Case {
        const char* what;
        Rect bounds;
        Rect display;
        Rect expected;
    };
    const Rect two(0, -180, 3360, 1080);
    const Case cases[] = {
        {"one display at the origin", Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900), Rect(131.92, 36.2, 236.16, 147.6)},
        {"the main of two", two, Rect(0, 0, 1440, 900), Rect(50.2, 67.19, 171.26, 107.04)},
        {"the raised second of two", two, Rect(1440, -180, 1920, 1080), Rect(221.46, 45.78, 228.34, 128.44)},
        {"a sliver raised to 8, growing right and down", Rect(0, 0, 1440, 900), Rect(100, 200, 10, 20),
         Rect(148.32, 69.0, 8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRectNear(previewRect(c.display, c.bounds, kPreviewArea, kPreviewPadding), c.expected);
    }
    EXPECT_NEAR(*previewScale(Rect(0, 0, 1440, 900), kPreviewArea, kPreviewPadding), 0.164, 1e-9);
    EXPECT_NEAR(*previewScale(two, kPreviewArea, kPreviewPadding), 0.118929, 1e-6);
}

TEST(PreviewGeometry, ADisplayAboveTheMainOneIsAboveItInThePreview) {
    const Rect bounds(0, -900, 1440, 1800);
    const auto main = previewRect(Rect(0, 0, 1440, 900), bounds, kPreviewArea, kPreviewPadding);
    const auto above = previewRect(Rect(0, -900, 1440, 900), bounds, kPreviewArea, kPreviewPadding);
    ASSERT_TRUE(main && above);
    EXPECT_NEAR(above->maxY(), main->minY(), 1e-9);
    EXPECT_LT(above->minY(), main->minY());
}

TEST(PreviewGeometry, NothingIsMappedWithoutBoundsOrRoom) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Rect bounds;
        Size area;
        double padding;
    };
    const Case cases[] = {
        {"no displays: zero bounds", Rect::zero(), kPreviewArea, kPreviewPadding},
        {"bounds without height", Rect(0, 0, 1440, 0), kPreviewArea, kPreviewPadding},
        {"bounds without width", Rect(0, 0, 0, 900), kPreviewArea, kPreviewPadding},
        {"the null rectangle", Rect::null(), kPreviewArea, kPreviewPadding},
        {"padding of half the height", Rect(0, 0, 1440, 900), kPreviewArea, 110},
        {"padding beyond half the width", Rect(0, 0, 1440, 900), Size{100, 400}, 60},
        {"no area at all", Rect(0, 0, 1440, 900), Size{0, 0}, 0},
        {"padding not a number", Rect(0, 0, 1440, 900), kPreviewArea, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(previewScale(c.bounds, c.area, c.padding));
        EXPECT_FALSE(previewRect(Rect(0, 0, 100, 100), c.bounds, c.area, c.padding));
        EXPECT_FALSE(previewWindowRect(Rect(0, 0, 100, 100), c.bounds, c.area, c.padding));
    }
}

TEST(PreviewGeometry, WindowsAreAtLeastFortyPointsFromTheirMappedCorner) {
    const Rect bounds(0, 0, 1440, 900);
    struct Case {
        const char* what;
        Rect frame;
        Rect expected;
    };
    const Case cases[] = {
        // 100 × 50 maps to 16.4 × 8.2.
        {"small on both sides", Rect(0, 0, 100, 50), Rect(131.92, 36.2, 40, 40)},
        {"wide but short", Rect(720, 450, 720, 50), Rect(250, 110, 118.08, 40)},
        {"large enough", Rect(0, 25, 1440, 875), Rect(131.92, 40.3, 236.16, 143.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRectNear(previewWindowRect(c.frame, bounds, kPreviewArea, kPreviewPadding), c.expected);
    }
}

TEST(PreviewGeometry, PanelStripsFollowEachDisplaysReservedSpace) {
    const Rect frame(0, 0, 1440, 900);
    // The display's preview rectangle at scale 0.164.
    const Rect shown(131.92, 36.2, 236.16, 147.6);
    struct Case {
        const char* what;
        Rect visible;
        PreviewDisplayStrips expected;
    };
    const Case cases[] = {
        {"no panels", frame, {}},
        {"a 25 pt top panel", Rect(0, 25, 1440, 875), {Rect(131.92, 36.2, 236.16, 4.1), {}, {}, {}}},
        {"a top panel of one preview point or less draws nothing", Rect(0, 6, 1440, 894), {}},
        {"a thin top panel is drawn 3 thick", Rect(0, 12.5, 1440, 887.5), {Rect(131.92, 36.2, 236.16, 3), {}, {}, {}}},
        {"a 70 pt bottom panel", Rect(0, 0, 1440, 830), {{}, Rect(190.96, 170.32, 118.08, 11.48), {}, {}}},
        {"a 60 pt left panel", Rect(60, 0, 1380, 900), {{}, {}, Rect(133.92, 73.1, 9.84, 73.8), {}}},
        {"a 60 pt right panel", Rect(0, 0, 1380, 900), {{}, {}, {}, Rect(356.24, 73.1, 9.84, 73.8)}},
        {"a usable area outside the display reserves nothing", Rect(-10, -10, 1460, 920), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PreviewDisplayStrips strips = previewDisplayStrips(previewTestDisplay(1, frame, c.visible), shown);
        const std::pair<const std::optional<Rect>*, const std::optional<Rect>*> sides[] = {
            {&strips.top, &c.expected.top},
            {&strips.bottom, &c.expected.bottom},
            {&strips.left, &c.expected.left},
            {&strips.right, &c.expected.right}};
        for (const auto& [actual, expected] : sides) {
            ASSERT_EQ(actual->has_value(), expected->has_value());
            if (*expected) expectRectNear(*actual, **expected);
        }
    }
}

TEST(PreviewGeometry, DisplayLabelsNameTheDisplay) {
    const Rect frame(0, 0, 1920, 1080);
    struct Case {
        bool isMain;
        std::optional<std::string> name;
        std::string expected;
    };
    const Case cases[] = {
        {true, "Dell U2720Q", "Main"},
        {false, "Dell U2720Q", "Dell U2720Q"},
        {false, "External Display", "Display 7"},
        {false, "Built-in Display", "Display 7"},
        {false, "", "Display 7"},
        {false, std::nullopt, "Display 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(previewDisplayLabelText(previewTestDisplay(7, frame, frame, c.isMain, c.name)), c.expected);
    }
}

TEST(PreviewGeometry, ALabelGoesBelowItsDisplayOnlyUnderAnotherDisplay) {
    struct Case {
        const char* what;
        Rect lower;
        // The centre's y of the main display's label, then the other's.
        double mainY;
        double otherY;
    };
    const Rect main(0, 0, 1440, 900);
    const Case cases[] = {
        // Bounds (0, 0, 1440, 1800), scale 0.082: the lower display spans y 110 to 183.8.
        {"straight below", Rect(0, 900, 1440, 900), 21.2, 198.8},
        // Overlapping by exactly half the narrower width is not "below".
        {"below, half overlapping", Rect(720, 900, 1440, 900), 21.2, 95.0},
        // The worked example's raised display to the right: both labels 15 above their tops.
        {"beside and raised", Rect(1440, -180, 1920, 1080), 52.19, 30.78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DisplayInfo> displays{previewTestDisplay(1, main, main, true),
                                                previewTestDisplay(2, c.lower, c.lower)};
        const Rect bounds = main.unionWith(c.lower);
        const double expected[] = {c.mainY, c.otherY};
        for (std::size_t i = 0; i < displays.size(); ++i) {
            const auto rect = previewRect(displays[i].logicalFrame, bounds, kPreviewArea, kPreviewPadding);
            ASSERT_TRUE(rect);
            const Point centre = previewDisplayLabelCentre(displays[i], displays, *rect, kPreviewArea);
            EXPECT_NEAR(centre.x, rect->midX(), 1e-9);
            EXPECT_NEAR(centre.y, expected[i], kHundredth) << "display " << displays[i].id;
        }
    }
}

TEST(PreviewGeometry, LabelsStayFourteenPointsInsideThePreview) {
    const Rect upper(0, 0, 1440, 900);
    const Rect lower(0, 900, 1440, 900);
    const std::vector<DisplayInfo> displays{previewTestDisplay(1, upper, upper, true),
                                            previewTestDisplay(2, lower, lower)};
    // Rectangles touching the preview's edges put the labels against the limits.
    const Size area{500, 220};
    EXPECT_NEAR(previewDisplayLabelCentre(displays[0], displays, Rect(0, 5, 100, 100), area).y, 14, 1e-9);
    EXPECT_NEAR(previewDisplayLabelCentre(displays[1], displays, Rect(0, 110, 100, 100), area).y, 206, 1e-9);
}

}  // namespace
}  // namespace quorvale
