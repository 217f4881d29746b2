// The size a window manager gives a window by its WM_NORMAL_HINTS.
#include "platform/x11/x11_size_hints.h"

#include <algorithm>
#include <cstdint>

namespace quorvale {

namespace {

// Turns a requested size into the one the hints allow, in a fixed order: clamp to minimum and
// maximum, shrink one side into the aspect range, then snap to the increments. The mask holds the
// same five flags constrainClientSize tests, so a rule added there needs its flag here, or
// constrainsSize would miss it.
constexpr std::uint32_t kRuleFlags = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE |
                                     XCB_ICCCM_SIZE_HINT_P_RESIZE_INC | XCB_ICCCM_SIZE_HINT_P_ASPECT |
                                     XCB_ICCCM_SIZE_HINT_BASE_SIZE;

}  // namespace

bool constrainsSize(const xcb_size_hints_t& hints) { return (hints.flags & kRuleFlags) != 0; }

ClientSize constrainClientSize(const xcb_size_hints_t& hints, ClientSize requested) {
    const bool hasMin = hints.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE;
    const bool hasBase = hints.flags & XCB_ICCCM_SIZE_HINT_BASE_SIZE;
    const bool hasMax = hints.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
    const bool hasIncrements = hints.flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC;
    const bool hasAspect = hints.flags & XCB_ICCCM_SIZE_HINT_P_ASPECT;

    // Widened so that hostile hints (negative or huge numbers) cannot overflow.
    std::int64_t minW = hasMin ? hints.min_width : hasBase ? hints.base_width : 1;
    std::int64_t minH = hasMin ? hints.min_height : hasBase ? hints.base_height : 1;
    // Without a base the minimum serves as one for the increments; the aspect step subtracts only
    // a base the client stated.
    const std::int64_t baseW = std::max<std::int64_t>(hasBase ? hints.base_width : hasMin ? hints.min_width : 0, 0);
    const std::int64_t baseH = std::max<std::int64_t>(hasBase ? hints.base_height : hasMin ? hints.min_height : 0, 0);
    minW = std::max<std::int64_t>(minW, 1);
    minH = std::max<std::int64_t>(minH, 1);
    // A maximum of zero or less counts as none, and one under the minimum is raised to it:
    // std::clamp needs its bounds in order.
    std::int64_t maxW = hasMax && hints.max_width > 0 ? std::max<std::int64_t>(hints.max_width, minW) : INT32_MAX;
    std::int64_t maxH = hasMax && hints.max_height > 0 ? std::max<std::int64_t>(hints.max_height, minH) : INT32_MAX;

    std::int64_t w = std::clamp<std::int64_t>(requested.width, minW, maxW);
    std::int64_t h = std::clamp<std::int64_t>(requested.height, minH, maxH);

    if (hasAspect && hints.min_aspect_den > 0 && hints.max_aspect_den > 0 && hints.min_aspect_num > 0 &&
        hints.max_aspect_num > 0) {
        // Within [minNum/minDen, maxNum/maxDen] as width / height of the size
        // above the base, compared in integers.
        const std::int64_t aw = std::max<std::int64_t>(w - (hasBase ? baseW : 0), 1);
        const std::int64_t ah = std::max<std::int64_t>(h - (hasBase ? baseH : 0), 1);
        if (aw * hints.min_aspect_den < ah * hints.min_aspect_num) {
            h = aw * hints.min_aspect_den / hints.min_aspect_num + (hasBase ? baseH : 0);
        } else if (aw * hints.max_aspect_den > ah * hints.max_aspect_num) {
            // With both limits 4/3 and no base, 800x300 gives 800 * 3 > 300 * 4, so the width
            // becomes 300 * 4 / 3 = 400.
            w = ah * hints.max_aspect_num / hints.max_aspect_den + (hasBase ? baseW : 0);
        }
    }

    if (hasIncrements) {
        auto step = [](std::int64_t value, std::int64_t base, std::int64_t increment, std::int64_t min) {
            // Also keeps a zero increment out of the division.
            if (increment <= 1 || value < base) return value;
            value = base + (value - base) / increment * increment;
            // With base 4, increment 10 and minimum 20, a value of 20 rounds down to 14, then goes
            // up one step to 24.
            if (value < min) value += (min - value + increment - 1) / increment * increment;
            return value;
        };
        w = step(w, baseW, hints.width_inc, minW);
        h = step(h, baseH, hints.height_inc, minH);
    }
    // The aspect division can come out as 0, which becomes 1 here.
    w = std::clamp<std::int64_t>(w, 1, INT32_MAX);
    h = std::clamp<std::int64_t>(h, 1, INT32_MAX);
    return ClientSize{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

}  // namespace quorvale
