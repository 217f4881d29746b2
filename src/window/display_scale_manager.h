// Fits a calculated rectangle onto its screen's full frame in whole points.
#pragma once

#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "platform/screens.h"

namespace quorvale {

// Fits a calculated rectangle onto its screen: cut to the screen's size,
// moved inside its full frame and rounded down to whole points. The full
// frame is used on purpose, so a window may cover the panels and docks.
class DisplayScaleManager {
public:
    static constexpr const char* serviceName = "DisplayScaleManager";

    explicit DisplayScaleManager(LoggingService& logger) : logger_(logger) {}

    Rect adjustRectForScreen(const Rect& rect, const ScreenInfo& screen) const;

private:
    LoggingService& logger_;
};

}  // namespace quorvale
