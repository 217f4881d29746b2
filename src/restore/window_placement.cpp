// Placing one window, one named step after another, and its diagnostic block.
#include "restore/window_placement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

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

// Puts one window back where its record says. applyNormalizedFrame builds a Placement and runs its
// steps in a fixed order: pick a display, clear the minimized and full-screen states, turn the
// saved fractions into a target frame, write and correct it, then log and hand the window to the
// settle passes. The steps share their findings through the Placement's members, so a step may
// rely on what an earlier one stored: the target needs the chosen display, and the frame writes
// need the target. Failed writes are recorded and the run goes on; only the lack of a display ends
// it early.
constexpr double readBackInterval = 0.005;
// Seconds given to the probes as the limit for a window to leave the minimized or full-screen
// state.
constexpr double stateChangeLimit = 1.5;

// needed is looked at first, so a step that was not called for reads "Not Needed" whatever its
// success flag holds.
std::string outcome(bool needed, bool succeeded) {
    if (!needed) return "Not Needed";
    return succeeded ? "Success" : "Failed";
}

std::string rectText(const Rect& r) {
    return "(" + formatNumber(r.x()) + ", " + formatNumber(r.y()) + ", " + formatNumber(r.width()) + ", " +
           formatNumber(r.height()) + ")";
}

// The small addend keeps a product a hair under a whole number from losing a millisecond:
// 29.9999999999 becomes 30, while 30.5 is still cut to 30.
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

// One window's placement: each step of applyNormalizedFrame is one member,
// and what the steps found and did stays here for the diagnostic block.
// Lives for one call, on the calling task.
class WindowPlacer::Placement {
public:
    Placement(WindowPlacer& placer, AXElement window, WindowInfo record)
        : placer_(placer),
          window_(window),
          record_(std::move(record)),
          bundle_(record_.appBundleIdentifier.value_or("?")),
          profile_(appTypeForBundle(record_.appBundleIdentifier)) {}

    void bringFinderToFront();
    // False, with the error logged, when there is no display at all.
    bool chooseTargetDisplay(const std::vector<DisplayInfo>& displays);
    void unminimize();
    void leaveFullScreenUnlessSavedThere();
    void denormalizeOntoDisplay();
    bool keepsFullScreen() const { return keepFullScreen_; }
    void leaveFrameToFullScreen();
    void writeSizeThenPosition();
    void correctAndRetryUntilInPlace();
    void logPlacementTime(MonoTime start) const;
    void enterFullScreenWhenSavedSo();
    void logDiagnosticBlock(std::size_t displayCount) const;
    void scheduleSettlePasses() const;

private:
    AXError write(const char* attribute) const;
    bool sizeInPlace() const;
    bool positionInPlace() const;
    void waitUntilHolds(bool (Placement::*holds)() const) const;

    WindowPlacer& placer_;
    const AXElement window_;
    // Must stay declared before bundle_ and profile_. Members are initialised in declaration
    // order, and both are built from record_ because the constructor's parameter has been moved
    // from by then.
    const WindowInfo record_;
    const std::string bundle_;
    const ApplicationProfile profile_;

    DisplayInfo display_;
    std::string displayMethod_;
    std::string displayFoundLine_;
    bool wasMinimized_ = false;
    bool unminimized_ = false;
    bool wasFullScreen_ = false;
    // In full screen now and saved that way. It turns off the exit, the frame writes and the
    // corrections.
    bool keepFullScreen_ = false;
    bool fullScreenExited_ = false;
    // Empty of meaning until denormalizeOntoDisplay has run; the writes, the read-backs, the log
    // block and the settle passes all use it.
    Rect target_;
    // Holds the result of the first size write only. Later corrections do not change it, and
    // positionWritten_ follows the same rule.
    bool sizeWritten_ = false;
    bool positionWritten_ = false;
    std::string finalSize_;
    bool enterNeeded_ = false;
    // Starts true but is read only together with enterNeeded_, and enterFullScreenWhenSavedSo sets
    // it whenever that is true.
    bool fullScreenEntered_ = true;
};

// Blocks the calling task through each sleep and wait below. With no display to place on, it
// returns before the window itself is touched, though the Finder may already have been activated.
void WindowPlacer::applyNormalizedFrame(AXElement window, WindowInfo record, std::vector<DisplayInfo> displays) {
    Placement placement(*this, window, std::move(record));
    placement.bringFinderToFront();
    if (!placement.chooseTargetDisplay(displays)) return;
    placement.unminimize();
    placement.leaveFullScreenUnlessSavedThere();
    placement.denormalizeOntoDisplay();
    // Taken after the state changes, so the logged time covers the frame writes and their
    // corrections but not the waits for unminimizing or leaving full screen.
    const MonoTime writesStart = scheduler_.now();
    if (placement.keepsFullScreen()) {
        placement.leaveFrameToFullScreen();
    } else {
        placement.writeSizeThenPosition();
        placement.correctAndRetryUntilInPlace();
    }
    placement.logPlacementTime(writesStart);
    placement.enterFullScreenWhenSavedSo();
    placement.logDiagnosticBlock(displays.size());
    placement.scheduleSettlePasses();
}

// Finder windows move only while the Finder is frontmost.
void WindowPlacer::Placement::bringFinderToFront() {
    // A record without an id is unequal as well and leaves here.
    if (record_.appBundleIdentifier != finderBundleID) return;
    Applications& applications = placer_.applications_;
    const auto frontmost = applications.frontmostApplication();
    if (frontmost && frontmost->bundleIdentifier == finderBundleID) return;
    for (const RunningApplication& app : applications.runningApplications()) {
        if (app.bundleIdentifier == finderBundleID) {
            applications.activate(app.pid);
            break;
        }
    }
    // The pause gives the activation time to take effect. It runs whenever the Finder was not
    // frontmost, even if no running Finder was found.
    placer_.scheduler_.sleepFor(fromSeconds(0.3));
}

// The saved display by its UUID, else the main display, else the first one.
bool WindowPlacer::Placement::chooseTargetDisplay(const std::vector<DisplayInfo>& displays) {
    // The lookup goes through the layout manager and not through displays, so it can succeed even
    // when that list is empty. An id that is not found falls through to the fallbacks, as a
    // missing one does.
    if (record_.monitorID) {
        if (auto found = placer_.layoutManager_.findDisplayInfoByUUID(*record_.monitorID)) {
            display_ = std::move(*found);
            displayMethod_ = "uuid_match";
            displayFoundLine_ = "- Found display with ID: " + std::to_string(display_.id) + " using UUID match";
            return true;
        }
    }
    if (displays.empty()) {
        placer_.logger_.error("WINDOW POSITIONING ERROR:\n\nCould not determine target display for normalized frame " +
                                  rectText(record_.frame) + ".\nMonitor ID: " +
                                  (record_.monitorID ? record_.monitorID->uuidString() : std::string("nil")) +
                                  "\nAvailable displays: 0",
                              WorkspaceService::serviceName);
        return false;
    }
    const auto main = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isMain; });
    if (main != displays.end()) {
        display_ = *main;
        displayMethod_ = "main_display_fallback";
        displayFoundLine_ = "- Fallback to main display (coordinates at 0,0)";
    } else {
        // The list is known not to be empty here, so front() has an element.
        display_ = displays.front();
        displayMethod_ = "first_display_fallback";
        displayFoundLine_ = "- Fallback to first available display";
    }
    return true;
}

void WindowPlacer::Placement::unminimize() {
    Accessibility& accessibility = placer_.accessibility_;
    const LoggingService& logger = placer_.logger_;
    const std::string service = WorkspaceService::serviceName;
    // An attribute that cannot be read counts as not minimized, and then nothing is written.
    wasMinimized_ = readsTrue(accessibility, window_, ax::minimized);
    if (!wasMinimized_) return;
    logger.info("[WorkspaceService - applyNormalizedFrame] Unminimizing window for " +
                    record_.appBundleIdentifier.value_or("unknown"),
                service);
    // A refusal is logged and the placement goes on: the size and position are still written to
    // the window.
    const AXError error = accessibility.setAttributeValue(window_, ax::minimized, false);
    if (error != AXError::success) {
        logger.error("[WorkspaceService - applyNormalizedFrame] Failed to unminimize window: " + axErrorText(error),
                     service);
        return;
    }
    // Records that the write was accepted. The wait below has a time limit and does not alter this
    // flag.
    unminimized_ = true;
    placer_.probes_.waitUntilNotMinimized(window_, stateChangeLimit);
    logger.info("[WorkspaceService - applyNormalizedFrame] Successfully unminimized window", service);
}

// A window saved in full screen and there already stays: taking it out only
// to leave it windowed would lose what the user saved.
void WindowPlacer::Placement::leaveFullScreenUnlessSavedThere() {
    wasFullScreen_ = readsTrue(placer_.accessibility_, window_, ax::fullScreen);
    // Full screen now and saved so: kept. Full screen now but saved windowed: taken out below.
    // Windowed now but saved in full screen: nothing here, enterFullScreenWhenSavedSo deals with
    // it after the frame is written.
    keepFullScreen_ = wasFullScreen_ && record_.isFullscreen;
    if (!wasFullScreen_ || keepFullScreen_) return;
    fullScreenExited_ = placer_.accessibility_.setAttributeValue(window_, ax::fullScreen, false) == AXError::success;
    // Waits only after an accepted write, so that the size and position that follow meet a
    // windowed window. After a refused one the steps carry on at once.
    if (fullScreenExited_) placer_.probes_.waitUntilNotFullScreen(window_, stateChangeLimit);
}

void WindowPlacer::Placement::denormalizeOntoDisplay() {
    // Needs display_, so it must follow chooseTargetDisplay. It also runs for a window kept in
    // full screen, because the diagnostic block prints target_ in that case too.
    target_ = placer_.layoutManager_.denormalizeFrame(record_.frame, display_);
}

// Its frame is the display's; the size and position it was saved with
// belong to the windowed state it is not in.
void WindowPlacer::Placement::leaveFrameToFullScreen() {
    finalSize_ = "Not Needed (kept in full screen)";
    // No write is made here; the flags are raised so that the block does not list the size and
    // position as failed.
    sizeWritten_ = positionWritten_ = true;
    placer_.logger_.debug("Window of " + bundle_ + " was saved in full screen and is in full screen; left there",
                          WorkspaceService::serviceName);
}

// Size first, so that the position is not clamped by the old size.
void WindowPlacer::Placement::writeSizeThenPosition() {
    const LoggingService& logger = placer_.logger_;
    const std::string service = WorkspaceService::serviceName;
    const AXError sizeError = write(ax::size);
    sizeWritten_ = sizeError == AXError::success;
    if (!sizeWritten_) {
        logger.warning("[" + bundle_ + "] Failed to set window size (first attempt): " + axErrorText(sizeError),
                       service);
    } else {
        logger.debug("Successfully set window size (first attempt): (" + formatNumber(target_.width()) + ", " +
                         formatNumber(target_.height()) + ")",
                     service);
    }
    // Lets the new size settle before the position is written. The wait also runs after a failed
    // size write, and the position is attempted either way.
    waitUntilHolds(&Placement::sizeInPlace);

    const AXError positionError = write(ax::position);
    positionWritten_ = positionError == AXError::success;
    if (!positionWritten_) {
        logger.warning("Failed to set window position: " + axErrorText(positionError), service);
    } else {
        logger.debug("Successfully set window position: (" + formatNumber(target_.x()) + ", " +
                         formatNumber(target_.y()) + ")",
                     service);
    }
    waitUntilHolds(&Placement::positionInPlace);
}

// A profile without verification writes once and never reads back. With it,
// what is off gets one more write each, then the whole frame is written
// again, as often as the profile allows, until both hold.
void WindowPlacer::Placement::correctAndRetryUntilInPlace() {
    // Returning here means no correction and no retry. Even so, the window still gets its settle
    // passes afterwards.
    if (!profile_.verificationEnabled) {
        finalSize_ = sizeWritten_ ? "Written once, not read back" : "Failed";
        return;
    }
    Scheduler& scheduler = placer_.scheduler_;
    // Each single correction is made only for the part that is off, and its error is not kept: the
    // read-backs below decide whether it worked.
    if (!positionInPlace()) {
        write(ax::position);
        scheduler.sleepFor(fromSeconds(profile_.baseDelay));
    }
    if (!sizeInPlace()) {
        write(ax::size);
        scheduler.sleepFor(fromSeconds(profile_.baseDelay));
    }
    // The worst case is two corrections of one base delay each plus four base delays per retry.
    // With a base delay of 0.03 s and a limit of 2 that is 0.06 + 2 × 0.12 = 0.30 s of sleeping,
    // besides the calls themselves. A limit of 0 skips the loop.
    for (int attempt = 0; attempt < profile_.fullRetryLimit;) {
        // Checked before the attempt is counted, so a frame put right by the single corrections
        // uses no retry and logs no warning.
        if (sizeInPlace() && positionInPlace()) break;
        ++attempt;
        placer_.logger_.warning("[" + bundle_ + "] Frame mismatch \u2014 full retry " + std::to_string(attempt) + "/" +
                                    std::to_string(profile_.fullRetryLimit),
                                WorkspaceService::serviceName);
        // Both parts are written even if only one is off, in the same size-then-position order as
        // the first time.
        write(ax::size);
        scheduler.sleepFor(fromSeconds(2 * profile_.baseDelay));
        write(ax::position);
        scheduler.sleepFor(fromSeconds(2 * profile_.baseDelay));
    }
    // Speaks of the size alone; a position that is still off does not show in this text. The fresh
    // read also covers the last retry, which the loop does not check again.
    finalSize_ = sizeInPlace() ? "Matches target" : "Off target after retries";
}

void WindowPlacer::Placement::logPlacementTime(MonoTime start) const {
    // Cut to whole milliseconds: 12.9 ms is logged as 12.
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(placer_.scheduler_.now() - start);
    placer_.logger_.debug("Window positioning completed in " + std::to_string(elapsedMs.count()) +
                              "ms (vs 150ms baseline)",
                          WorkspaceService::serviceName);
}

// A window kept in full screen needs nothing.
void WindowPlacer::Placement::enterFullScreenWhenSavedSo() {
    // wasFullScreen_ was read before any change, so a window that was already in full screen is
    // not asked to enter it again.
    enterNeeded_ = record_.isFullscreen && !wasFullScreen_;
    if (enterNeeded_) {
        // Comes after the frame writes because the size and position belong to the windowed state.
        // The result is recorded without waiting for the change to finish.
        fullScreenEntered_ = placer_.accessibility_.setAttributeValue(window_, ax::fullScreen, true) == AXError::success;
    }
}

// Only reads what the earlier steps stored, so it must run after them; the fields they fill would
// otherwise print their initial values.
void WindowPlacer::Placement::logDiagnosticBlock(std::size_t displayCount) const {
    const Rect& fractions = record_.frame;
    const std::string monitorID = record_.monitorID ? record_.monitorID->uuidString() : std::string("nil");
    std::string block = "WINDOW POSITIONING:\n\nNORMALIZED FRAME:\n";
    block += "- X: " + formatNumber(fractions.x()) + ", Y: " + formatNumber(fractions.y()) + "\n";
    block += "- Width: " + formatNumber(fractions.width()) + ", Height: " + formatNumber(fractions.height()) + "\n";
    block += "\nPERFORMANCE OPTIMIZATION:\n";
    block += "- App Type: " + appTypeLabel(profile_.type) + "\n";
    block += "- Base Delay: " + delayText(profile_.baseDelay) + "\n";
    block += std::string("- Verification Enabled: ") + boolText(profile_.verificationEnabled) + "\n";
    block += "\nDISPLAY DETECTION:\n";
    block += "- Available displays: " + std::to_string(displayCount) + "\n";
    if (record_.monitorID) block += "- Saved Monitor ID: " + monitorID + "\n";
    block += displayFoundLine_ + "\n";
    block += "\nDENORMALIZED FRAME:\n";
    block += "- X: " + formatNumber(target_.x()) + ", Y: " + formatNumber(target_.y()) + "\n";
    block += "- Width: " + formatNumber(target_.width()) + ", Height: " + formatNumber(target_.height()) + "\n";
    block += "\nAPP INFO:\n";
    block += "- Bundle ID: " + record_.appBundleIdentifier.value_or("Unknown") + "\n";
    block += std::string("- Fullscreen: ") + boolText(record_.isFullscreen) + "\n";
    block += "- Z-Order: " + std::to_string(record_.zOrder) + "\n";
    block += "\nMONITOR INFO:\n";
    block += "- Monitor ID: " + monitorID + "\n";
    block += "- Screen Found Method: " + displayMethod_ + "\n";
    block += "- Screen ID: " + std::to_string(display_.id) + "\n";
    block += std::string("- Is Main Screen: ") + boolText(display_.isMain) + "\n";
    block += "- Scale Factor: " + formatNumber(display_.scaleFactor) + "\n";
    block += "- Screen Frame: " + rectText(display_.logicalFrame) + "\n";
    block += "- Visible Frame: " + rectText(display_.visibleFrame) + "\n";
    block += "\nOPERATIONS:\n";
    block += "- Minimized Restore: " + outcome(wasMinimized_, unminimized_) + "\n";
    // A window kept in full screen needed no exit, so it prints "Not Needed" and not "Failed".
    block += "- Fullscreen Exit: " + outcome(wasFullScreen_ && !keepFullScreen_, fullScreenExited_) + "\n";
    block += "- Size Set (First): " + outcome(true, sizeWritten_) + "\n";
    block += "- Position Set: " + outcome(true, positionWritten_) + "\n";
    // Both branches of applyNormalizedFrame set this text, so it is filled by the time the block
    // is built.
    block += "- Size Set (Final): " + finalSize_ + "\n";
    block += "- App Type: " + appTypeLabel(profile_.type) + "\n";
    block += "- Base Delay: " + delayText(profile_.baseDelay) + "\n";
    block += std::string("- Verification: ") + (profile_.verificationEnabled ? "Enabled" : "Disabled") + "\n";
    block += "- Fullscreen Enter: " + outcome(enterNeeded_, fullScreenEntered_);
    placer_.logger_.info(block, WorkspaceService::serviceName);
}

void WindowPlacer::Placement::scheduleSettlePasses() const {
    // Called whether or not the writes succeeded, which gives a window that was slow to accept its
    // frame further chances. The window, record and target are passed along because this Placement
    // ends with the call.
    placer_.settle_->scheduleSettlePasses(window_, record_, target_);
}

// A value that cannot be made (a number that is not finite) is no write at
// all: it counts as a failed one.
AXError WindowPlacer::Placement::write(const char* attribute) const {
    Accessibility& accessibility = placer_.accessibility_;
    // Wrapping one side in a std::string compares the text and not the pointers. Any attribute
    // other than the size is handled as the position, so callers must pass one of those two.
    if (attribute == std::string(ax::size)) {
        // Each write checks just its own pair of numbers, so a width that is not finite does not
        // stop the position from being written.
        if (!std::isfinite(target_.width()) || !std::isfinite(target_.height())) return AXError::illegalArgument;
        return accessibility.setAttributeValue(window_, ax::size, target_.size);
    }
    if (!std::isfinite(target_.x()) || !std::isfinite(target_.y())) return AXError::illegalArgument;
    return accessibility.setAttributeValue(window_, ax::position, target_.origin);
}

bool WindowPlacer::Placement::sizeInPlace() const {
    // Asks the window for its current size on each call, so the answer can change between two
    // calls with the same target.
    return placer_.probes_.sizeMatches(window_, target_.width(), target_.height(), WindowProbes::frameTolerance);
}

bool WindowPlacer::Placement::positionInPlace() const {
    return placer_.probes_.positionMatches(window_, target_.x(), target_.y(), WindowProbes::frameTolerance);
}

// Reads back until it holds or the base delay has passed; written blind, it
// only waits the delay.
void WindowPlacer::Placement::waitUntilHolds(bool (Placement::*holds)() const) const {
    Scheduler& scheduler = placer_.scheduler_;
    if (!profile_.verificationEnabled) {
        scheduler.sleepFor(fromSeconds(profile_.baseDelay));
        return;
    }
    // The condition is tested before the first sleep, so a window already in place costs no
    // waiting. With a base delay of 0.03 s and a read-back every 0.005 s there are about six
    // sleeps at most. Running out of time is not reported; the correction step reads the frame
    // again itself.
    const MonoTime until = scheduler.now() + fromSeconds(profile_.baseDelay);
    while (!(this->*holds)() && scheduler.now() < until) scheduler.sleepFor(fromSeconds(readBackInterval));
}

}  // namespace quorvale
