// Tests of the size a window manager gives a window by its WM_NORMAL_HINTS.
#include "platform/x11/x11_size_hints.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// Zeroes every field but flags. A hint counts only when its flag is set, so a test that fills a
// field must pass the matching flag here too.
xcb_size_hints_t hints(std::uint32_t flags) {
    xcb_size_hints_t h{};
    h.flags = flags;
    return h;
}

TEST(X11SizeHints, TheSizeAWindowManagerGivesFollowsTheClientsRules) {
    // A terminal: 6 × 13 cells above a 14 × 4 border, at least one cell.
    xcb_size_hints_t terminal = hints(XCB_ICCCM_SIZE_HINT_P_RESIZE_INC | XCB_ICCCM_SIZE_HINT_BASE_SIZE |
                                      XCB_ICCCM_SIZE_HINT_P_MIN_SIZE);
    // A width is 14 + 6n and a height 4 + 13n. The minimum of 20 × 17 is exactly n = 1, so it lies
    // on a step itself.
    terminal.width_inc = 6, terminal.height_inc = 13;
    terminal.base_width = 14, terminal.base_height = 4;
    terminal.min_width = 20, terminal.min_height = 17;

    xcb_size_hints_t minimum = hints(XCB_ICCCM_SIZE_HINT_P_MIN_SIZE);
    minimum.min_width = 1202, minimum.min_height = 725;

    xcb_size_hints_t bounded = hints(XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE);
    bounded.min_width = 100, bounded.min_height = 100;
    bounded.max_width = 800, bounded.max_height = 600;

    // Increments counted from the minimum when no base is given.
    xcb_size_hints_t minAsBase = hints(XCB_ICCCM_SIZE_HINT_P_RESIZE_INC | XCB_ICCCM_SIZE_HINT_P_MIN_SIZE);
    // Without a base, 300 wide becomes 105 + 19 × 10 = 295 and 300 high becomes 55 + 24 × 10 =
    // 295.
    minAsBase.width_inc = 10, minAsBase.height_inc = 10;
    minAsBase.min_width = 105, minAsBase.min_height = 55;

    // Width at most twice the height, at least equal to it.
    xcb_size_hints_t aspect = hints(XCB_ICCCM_SIZE_HINT_P_ASPECT);
    // The fractions are width over height. 1000 × 400 is 2.5, above 2/1, so the width drops to
    // 800; 400 × 1000 is 0.4, below 1/1, so the height drops to 400. The side that is too long
    // shrinks and the other stays.
    aspect.min_aspect_num = 1, aspect.min_aspect_den = 1;
    aspect.max_aspect_num = 2, aspect.max_aspect_den = 1;

    xcb_size_hints_t hostile = hints(XCB_ICCCM_SIZE_HINT_P_RESIZE_INC | XCB_ICCCM_SIZE_HINT_P_MIN_SIZE);
    hostile.width_inc = 2, hostile.height_inc = 2;
    // The width's minimum leaves no room to add even one step in 32 bits. The negative height must
    // not serve as a base: steps of 2 from -5 would turn 100 into 99, and the test expects 100.
    hostile.min_width = INT32_MAX, hostile.min_height = -5;

    struct Case {
        const char* name;
        // A reference is enough even for the temporary hints(0) below, because brace
        // initialization of an aggregate extends the temporary's life to that of the array.
        const xcb_size_hints_t& rules;
        ClientSize requested;
        ClientSize expected;
    };
    const Case cases[] = {
        {"increments round down", terminal, {958, 1050}, {956, 1044}},
        {"an exact multiple stays", terminal, {956, 1044}, {956, 1044}},
        {"below the minimum rounds up to a whole step", terminal, {10, 10}, {20, 17}},
        {"a minimum larger than the request", minimum, {960, 525}, {1202, 725}},
        {"a maximum smaller than the request", bounded, {960, 1050}, {800, 600}},
        {"the minimum stands in for the base", minAsBase, {300, 300}, {295, 295}},
        {"too wide for the aspect range", aspect, {1000, 400}, {800, 400}},
        {"too tall for the aspect range", aspect, {400, 1000}, {400, 400}},
        {"no rules: the request", hints(0), {640, 480}, {640, 480}},
        {"hostile numbers neither overflow nor hang", hostile, {100, 100}, {INT32_MAX, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(constrainClientSize(c.rules, c.requested), c.expected);
    }
    EXPECT_TRUE(constrainsSize(terminal));
    // Position and gravity hints say nothing about size, so flags alone being set is not enough.
    EXPECT_FALSE(constrainsSize(hints(XCB_ICCCM_SIZE_HINT_US_POSITION | XCB_ICCCM_SIZE_HINT_P_WIN_GRAVITY)));
}

}  // namespace
}  // namespace quorvale
