// The steps of placing one window and its diagnostic block.
#include "restore/window_placement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "platform/applications.h"
#include "platform/geometry.h"
#include "platform/scheduler.h"
#include "restore/settle_passes.h"
#include "restore/window_probes.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

constexpr double readBackInterval = 0.005;
constexpr double stateChangeLimit = 1.5;


std::string outcome(bool needed, bool succeeded) {
    if (!needed) return "Not Needed";
    return succeeded ? "Success" : "Failed";
}

std::string rectText(const Rect& r) {
    return "(" + formatNumber(r.x()) + ", " + formatNumber(r.y()) + ", " + formatNumber(r.width()) + ", " +
           formatNumber(r.height()) + ")";
}

std::string delayText(double seconds) {
    // Truncated, as the profile's tables give them: 0.03 s prints 30ms.
    return std::to_string(static_cast<long long>(seconds * 1000.0 + 1e-9)) + "ms";
}

// A failed read, no value or a value that is no Boolean: not set.
bool readsTrue(const Accessibility& accessibility, const AXElement& window, const char* attribute) {
    AXAttributeValue value;
    if (accessibility.copyAttributeValue(window, attribute, value) != AXError::success) return false;
    const bool* flag = value.asBool();
    return flag && *flag;
}

}  // namespace

void WindowPlacer::applyNormalizedFrame(AXElement window, WindowInfo record, std::vector<DisplayInfo> displays) {
    const std::string service = WorkspaceService::serviceName;
    const std::string bundle = record.appBundleIdentifier.value_or("?");

    // 1. Finder windows move only while the Finder is frontmost.
    if (record.appBundleIdentifier == finderBundleID) {
        const auto frontmost = applications_.frontmostApplication();
        if (!frontmost || frontmost->bundleIdentifier != finderBundleID) {
            for (const RunningApplication& app : applications_.runningApplications()) {
                if (app.bundleIdentifier == finderBundleID) {
                    applications_.activate(app.pid);
                    break;
                }
            }
            scheduler_.sleepFor(fromSeconds(0.3));
        }
    }

    // 2. Profile.
    const ApplicationProfile profile = appTypeForBundle(record.appBundleIdentifier);
    const Rect& fractions = record.frame;
    std::string block = "WINDOW POSITIONING:\n\nNORMALIZED FRAME:\n";
    block += "- X: " + formatNumber(fractions.x()) + ", Y: " + formatNumber(fractions.y()) + "\n";
    block += "- Width: " + formatNumber(fractions.width()) + ", Height: " + formatNumber(fractions.height()) + "\n";
    block += "\nPERFORMANCE OPTIMIZATION:\n";
    block += "- App Type: " + appTypeLabel(profile.type) + "\n";
    block += "- Base Delay: " + delayText(profile.baseDelay) + "\n";
    block += std::string("- Verification Enabled: ") + boolText(profile.verificationEnabled) + "\n";

    // 3. Target display.
    std::optional<DisplayInfo> display;
    std::string method;
    std::string foundLine;
    if (record.monitorID) {
        display = layoutManager_.findDisplayInfoByUUID(*record.monitorID);
        if (display) {
            method = "uuid_match";
            foundLine = "- Found display with ID: " + std::to_string(display->id) + " using UUID match";
        }
    }
    if (!display) {
        if (displays.empty()) {
            logger_.error("WINDOW POSITIONING ERROR:\n\nCould not determine target display for normalized frame " +
                              rectText(fractions) + ".\nMonitor ID: " +
                              (record.monitorID ? record.monitorID->uuidString() : std::string("nil")) +
                              "\nAvailable displays: 0",
                          service);
            return;
        }
        const auto main = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isMain; });
        if (main != displays.end()) {
            display = *main;
            method = "main_display_fallback";
            foundLine = "- Fallback to main display (coordinates at 0,0)";
        } else {
            display = displays.front();
            method = "first_display_fallback";
            foundLine = "- Fallback to first available display";
        }
    }
    block += "\nDISPLAY DETECTION:\n";
    block += "- Available displays: " + std::to_string(displays.size()) + "\n";
    if (record.monitorID) block += "- Saved Monitor ID: " + record.monitorID->uuidString() + "\n";
    block += foundLine + "\n";

    // 4. Unminimise.
    const bool wasMinimized = readsTrue(accessibility_, window, ax::minimized);
    bool unminimized = false;
    if (wasMinimized) {
        logger_.info("[WorkspaceService - applyNormalizedFrame] Unminimizing window for " +
                         record.appBundleIdentifier.value_or("unknown"),
                     service);
        const AXError error = accessibility_.setAttributeValue(window, ax::minimized, false);
        if (error != AXError::success) {
            logger_.error("[WorkspaceService - applyNormalizedFrame] Failed to unminimize window: " + axErrorText(error),
                          service);
        } else {
            unminimized = true;
            probes_.waitUntilNotMinimized(window, stateChangeLimit);
            logger_.info("[WorkspaceService - applyNormalizedFrame] Successfully unminimized window", service);
        }
    }

    // 5. Leave full screen, unless the window was saved in full screen and
    // is there already: taking it out only to leave it windowed would lose
    // what the user saved.
    const bool wasFullScreen = readsTrue(accessibility_, window, ax::fullScreen);
    const bool keepFullScreen = wasFullScreen && record.isFullscreen;
    bool fullScreenExited = false;
    if (wasFullScreen && !keepFullScreen) {
        fullScreenExited = accessibility_.setAttributeValue(window, ax::fullScreen, false) == AXError::success;
        if (fullScreenExited) probes_.waitUntilNotFullScreen(window, stateChangeLimit);
    }

    // 6. Denormalise.
    const Rect target = layoutManager_.denormalizeFrame(fractions, *display);
    block += "\nDENORMALIZED FRAME:\n";
    block += "- X: " + formatNumber(target.x()) + ", Y: " + formatNumber(target.y()) + "\n";
    block += "- Width: " + formatNumber(target.width()) + ", Height: " + formatNumber(target.height()) + "\n";

    // A value that cannot be made (a number that is not finite) is no write
    // at all: it counts as a failed one.
    const auto write = [&](const char* attribute) -> AXError {
        if (attribute == std::string(ax::size)) {
            if (!std::isfinite(target.width()) || !std::isfinite(target.height())) return AXError::illegalArgument;
            return accessibility_.setAttributeValue(window, ax::size, target.size);
        }
        if (!std::isfinite(target.x()) || !std::isfinite(target.y())) return AXError::illegalArgument;
        return accessibility_.setAttributeValue(window, ax::position, target.origin);
    };
    const auto sizeInPlace = [&] {
        return probes_.sizeMatches(window, target.width(), target.height(), WindowProbes::frameTolerance);
    };
    const auto positionInPlace = [&] {
        return probes_.positionMatches(window, target.x(), target.y(), WindowProbes::frameTolerance);
    };
    // Reads back until it holds or the base delay has passed; written blind,
    // it only waits the delay.
    const auto settle = [&](const std::function<bool()>& holds) {
        if (!profile.verificationEnabled) {
            scheduler_.sleepFor(fromSeconds(profile.baseDelay));
            return;
        }
        const MonoTime until = scheduler_.now() + fromSeconds(profile.baseDelay);
        while (!holds() && scheduler_.now() < until) scheduler_.sleepFor(fromSeconds(readBackInterval));
    };

    bool sizeWritten = false;
    bool positionWritten = false;
    std::string finalSize;
    const MonoTime placementStart = scheduler_.now();
    if (keepFullScreen) {
        // Its frame is the display's; the size and position it was saved
        // with belong to the windowed state it is not in.
        finalSize = "Not Needed (kept in full screen)";
        sizeWritten = positionWritten = true;
        logger_.debug("Window of " + bundle + " was saved in full screen and is in full screen; left there", service);
    } else {
        // 8, 9. Size first, so that the position is not clamped by the old size.
        const AXError sizeError = write(ax::size);
        sizeWritten = sizeError == AXError::success;
        if (!sizeWritten) {
            logger_.warning("[" + bundle + "] Failed to set window size (first attempt): " + axErrorText(sizeError),
                            service);
        } else {
            logger_.debug("Successfully set window size (first attempt): (" + formatNumber(target.width()) + ", " +
                              formatNumber(target.height()) + ")",
                          service);
        }
        settle(sizeInPlace);

        // 10, 11.
        const AXError positionError = write(ax::position);
        positionWritten = positionError == AXError::success;
        if (!positionWritten) {
            logger_.warning("Failed to set window position: " + axErrorText(positionError), service);
        } else {
            logger_.debug("Successfully set window position: (" + formatNumber(target.x()) + ", " +
                              formatNumber(target.y()) + ")",
                          service);
        }
        settle(positionInPlace);

        // 12. Corrections and full retries.
        if (profile.verificationEnabled) {
            if (!positionInPlace()) {
                write(ax::position);
                scheduler_.sleepFor(fromSeconds(profile.baseDelay));
            }
            if (!sizeInPlace()) {
                write(ax::size);
                scheduler_.sleepFor(fromSeconds(profile.baseDelay));
            }
            for (int attempt = 0; attempt < profile.fullRetryLimit;) {
                if (sizeInPlace() && positionInPlace()) break;
                ++attempt;
                logger_.warning("[" + bundle + "] Frame mismatch \u2014 full retry " + std::to_string(attempt) + "/" +
                                    std::to_string(profile.fullRetryLimit),
                                service);
                write(ax::size);
                scheduler_.sleepFor(fromSeconds(2 * profile.baseDelay));
                write(ax::position);
                scheduler_.sleepFor(fromSeconds(2 * profile.baseDelay));
            }
            finalSize = sizeInPlace() ? "Matches target" : "Off target after retries";
        } else {
            finalSize = sizeWritten ? "Written once, not read back" : "Failed";
        }
    }

    // 13.
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler_.now() - placementStart);
    logger_.debug("Window positioning completed in " + std::to_string(elapsedMs.count()) + "ms (vs 150ms baseline)",
                  service);

    // 14. Enter full screen when saved so; a window kept there needs nothing.
    bool fullScreenEntered = true;
    const bool enterNeeded = record.isFullscreen && !wasFullScreen;
    if (enterNeeded) {
        fullScreenEntered = accessibility_.setAttributeValue(window, ax::fullScreen, true) == AXError::success;
    }

    // 15. The diagnostic block.
    block += "\nAPP INFO:\n";
    block += "- Bundle ID: " + record.appBundleIdentifier.value_or("Unknown") + "\n";
    block += std::string("- Fullscreen: ") + boolText(record.isFullscreen) + "\n";
    block += "- Z-Order: " + std::to_string(record.zOrder) + "\n";
    block += "\nMONITOR INFO:\n";
    block += "- Monitor ID: " + (record.monitorID ? record.monitorID->uuidString() : std::string("nil")) + "\n";
    block += "- Screen Found Method: " + method + "\n";
    block += "- Screen ID: " + std::to_string(display->id) + "\n";
    block += std::string("- Is Main Screen: ") + boolText(display->isMain) + "\n";
    block += "- Scale Factor: " + formatNumber(display->scaleFactor) + "\n";
    block += "- Screen Frame: " + rectText(display->logicalFrame) + "\n";
    block += "- Visible Frame: " + rectText(display->visibleFrame) + "\n";
    block += "\nOPERATIONS:\n";
    block += "- Minimized Restore: " + outcome(wasMinimized, unminimized) + "\n";
    block += "- Fullscreen Exit: " + outcome(wasFullScreen && !keepFullScreen, fullScreenExited) + "\n";
    block += "- Size Set (First): " + outcome(true, sizeWritten) + "\n";
    block += "- Position Set: " + outcome(true, positionWritten) + "\n";
    block += "- Size Set (Final): " + finalSize + "\n";
    block += "- App Type: " + appTypeLabel(profile.type) + "\n";
    block += "- Base Delay: " + delayText(profile.baseDelay) + "\n";
    block += std::string("- Verification: ") + (profile.verificationEnabled ? "Enabled" : "Disabled") + "\n";
    block += "- Fullscreen Enter: " + outcome(enterNeeded, fullScreenEntered);
    logger_.info(block, service);

    // 16.
    settle_->scheduleSettlePasses(window, record, target);
}

}  // namespace quorvale
