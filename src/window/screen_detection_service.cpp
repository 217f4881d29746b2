// Orders screens in rows and finds the screen holding a window by its largest overlap.
#include "window/screen_detection_service.h"

#include <cmath>
#include <string>
#include <utility>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/notification_names.h"
#include "platform/stable_order.h"

namespace quorvale {

namespace {

// Screens whose vertical centres lie within this many points count as one row.
constexpr double kRowTolerance = 50.0;

// Between accessibility space and screen space: the flip about the primary
// screen's top edge is its own inverse. The null rectangle has no position to
// flip.
Rect flipped(const Rect& frame, double primaryMaxY) {
    if (frame.isNull()) return frame;
    // The corner that serves as origin changes from top to bottom, hence maxY and not y. With a
    // primary top edge of 1080, a frame at y 100 and height 300 lands at 1080 - 400 = 680;
    // flipping that gives 1080 - 980 = 100 again.
    return Rect(frame.x(), primaryMaxY - frame.maxY(), frame.width(), frame.height());
}

// The share of `frame` that lies on `screenFrame`, from 0 to 1.
double overlapShare(const Rect& screenFrame, const Rect& frame) {
    const double area = frame.area();
    // Stops an empty frame before the division below; written as a negation, the test also catches
    // a NaN area.
    if (!(area > 0) || !screenFrame.intersects(frame)) return 0;
    return screenFrame.intersection(frame).area() / area;
}

}  // namespace

// ---- UsableScreens ----

ScreenInfo UsableScreens::nextScreen(const LoggingService& logger) const {
    std::size_t position = 0;
    while (position < screens.size() && !(screens[position] == currentScreen)) ++position;
    if (position == screens.size() || screens.size() < 2) return currentScreen;
    // The remainder wraps the last screen to the first: with three screens, position 2 leads to 3
    // % 3 = 0.
    const std::size_t next = (position + 1) % screens.size();
    logger.debug([&] { return "Moving from screen " + std::to_string(position) + " to " + std::to_string(next); },
                 serviceName);
    return screens[next];
}

// ---- ScreenDetectionService ----

void ScreenDetectionService::Cache::drop() {
    std::lock_guard lock(mutex);
    orderedScreens.reset();
    // Changed under the same lock as the reset, so orderedScreens cannot see one without the
    // other.
    ++generation;
}

ScreenDetectionService::ScreenDetectionService(Screens& screens, Accessibility& accessibility,
                                               NotificationCenter& notifications, LoggingService& logger)
    : screens_(screens), accessibility_(accessibility), logger_(logger), cache_(std::make_shared<Cache>()) {
    std::weak_ptr<Cache> weakCache = cache_;
    screenObserver_ =
        notifications.addObserver(notification_names::screenParametersChanged, [weakCache](const Notification&) {
            if (auto cache = weakCache.lock()) cache->drop();
        });
}

ScreenDetectionService::~ScreenDetectionService() = default;

bool ScreenDetectionService::comesBefore(const ScreenInfo& a, const ScreenInfo& b) {
    const Rect& fa = a.frame;
    const Rect& fb = b.frame;
    // Sharing an edge counts as wholly above, so stacked screens are decided here whatever their
    // horizontal positions.
    if (fa.minY() >= fb.maxY()) return true;   // a wholly above b
    if (fb.minY() >= fa.maxY()) return false;  // b wholly above a
    // Two screens with their bottoms at 0 and heights 1080 and 1000 have centres 540 and 500, 40
    // apart: one row, sorted by left edge. With heights 1080 and 900 the centres are 90 apart, and
    // the taller screen comes first even when it stands on the right.
    if (std::abs(fa.midY() - fb.midY()) > kRowTolerance) return fa.midY() > fb.midY();
    return fa.minX() < fb.minX();
}

std::vector<ScreenInfo> ScreenDetectionService::orderedScreens() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(cache_->mutex);
        if (cache_->orderedScreens) return *cache_->orderedScreens;
        // Read under the same lock as the cache miss, so a drop from here on is noticed when the
        // list is about to be stored.
        generation = cache_->generation;
    }
    // Sorted outside the lock; two callers racing here sort equal lists.
    std::vector<ScreenInfo> ordered = screens_.screens();
    // Centres at 0, 40 and 80 show why an ordinary sort is ruled out: each neighbouring pair
    // shares a row, but the outer two do not.
    stableOrder(ordered, &ScreenDetectionService::comesBefore);
    std::lock_guard lock(cache_->mutex);
    // If the screens changed meanwhile, this caller still gets its list, but the cache stays empty
    // and the next call sorts afresh.
    if (cache_->generation == generation) cache_->orderedScreens = ordered;
    return ordered;
}

std::optional<UsableScreens> ScreenDetectionService::detectScreens(const std::optional<AXElement>& window) {
    std::vector<ScreenInfo> screens = orderedScreens();
    if (screens.empty()) return std::nullopt;
    if (screens.size() == 1) {
        // Copied before the vector is moved into the result; the same order matters for `first` at
        // the end.
        ScreenInfo only = screens.front();
        return UsableScreens{std::move(screens), std::move(only)};
    }

    Rect frame = Rect::zero();
    if (window) {
        AXAttributeValue positionValue;
        AXAttributeValue sizeValue;
        const Point* position = nullptr;
        const Size* size = nullptr;
        if (accessibility_.copyAttributeValue(*window, ax::position, positionValue) == AXError::success &&
            accessibility_.copyAttributeValue(*window, ax::size, sizeValue) == AXError::success) {
            // The pointers reach into positionValue and sizeValue, so those must outlive them. A
            // value of another type leaves its pointer null, which ends in the zero rect like a
            // failed read.
            if (const AXWrappedValue* wrapped = positionValue.asWrapped()) position = std::get_if<Point>(wrapped);
            if (const AXWrappedValue* wrapped = sizeValue.asWrapped()) size = std::get_if<Size>(wrapped);
        }
        if (position && size) {
            frame = Rect(*position, *size);
        } else {
            logger_.warning("Failed to get window frame, using zero rect", serviceName);
        }
    }

    if (std::optional<ScreenInfo> found = screenContaining(frame, screens)) {
        logger_.debug([&] { return "Detected screen: " + WindowLayoutManager::screenLabel(*found); }, serviceName);
        return UsableScreens{std::move(screens), std::move(*found)};
    }
    logger_.warning("Could not determine source screen, using first screen", serviceName);
    ScreenInfo first = screens.front();
    return UsableScreens{std::move(screens), std::move(first)};
}

std::optional<ScreenInfo> ScreenDetectionService::screenContaining(const Rect& accessibilityFrame,
                                                                   const std::vector<ScreenInfo>& screens) {
    // Without a live screen there is no primary to convert against, and no
    // main screen to fall back on.
    const std::vector<ScreenInfo> live = screens_.screens();
    if (live.empty()) return std::nullopt;

    // The starting candidate may be missing from `screens`; nextScreen then finds no position for
    // it and returns it unchanged.
    std::optional<ScreenInfo> candidate = screens_.mainScreen();
    double bestShare = 0;
    // The primary is taken from the system's own list. The first of `screens` may be a different
    // one, since the cycling order begins with the top row.
    const Rect frame = flipped(accessibilityFrame, live.front().frame.maxY());
    for (const ScreenInfo& screen : screens) {
        if (screen.frame.contains(frame)) return screen;
        const double share = overlapShare(screen.frame, frame);
        // Strictly greater, so a tie keeps the earlier screen and a share of 0 never displaces the
        // main screen. A window lying 40% on the first screen and 60% on the second moves the
        // candidate twice and ends on the second.
        if (share > bestShare) {
            bestShare = share;
            candidate = screen;
        }
    }
    if (candidate) {
        logger_.debug([&] { return "Selected screen: " + WindowLayoutManager::screenLabel(*candidate); },
                      serviceName);
    }
    return candidate;
}

std::optional<ScreenInfo> ScreenDetectionService::screenForFrame(const Rect& screenFrame) {
    const std::vector<ScreenInfo> live = screens_.screens();
    if (live.empty()) return std::nullopt;
    // Flipped into accessibility space because screenContaining expects that and flips it back.
    return screenContaining(flipped(screenFrame, live.front().frame.maxY()), orderedScreens());
}

}  // namespace quorvale
