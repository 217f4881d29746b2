// The connected displays captured as an arrangement: one fingerprint per display and the arrangement's fingerprint.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "displays/display_info.h"
#include "platform/geometry.h"
#include "platform/screens.h"

namespace quorvale {

class DisplayIdentity;
class DisplayList;
class LoggingService;
class Scheduler;

// Captures the connected displays as the DisplayArrangementInfo a workspace
// is saved with, from the display list and each display's identity. Safe to
// call from any thread.
class DisplayArrangementCapture {
public:
    // `clock` gives the wall-clock time of captured arrangements; without one
    // the system clock does.
    DisplayArrangementCapture(Screens& screens, DisplayList& displays, DisplayIdentity& identity,
                              LoggingService& logger, const Scheduler* clock = nullptr);
    DisplayArrangementCapture(const DisplayArrangementCapture&) = delete;
    DisplayArrangementCapture& operator=(const DisplayArrangementCapture&) = delete;

    // The connected displays as a DisplayArrangementInfo: one fingerprint per
    // display in display-list order, the main display's, the arrangement
    // fingerprint and every display's height under its display UUID.
    DisplayArrangementInfo captureCurrentDisplayArrangement();

    // An arrangement with each fingerprint's stable identifier worked out
    // once, for callers that show the identifiers beside the fingerprint.
    struct CapturedArrangement {
        DisplayArrangementInfo arrangement;
        // stableIdentifier() of each of arrangement.displayFingerprints, in order.
        std::vector<std::string> stableIdentifiers;
        // Where the main display's fingerprint stands in that list.
        std::optional<std::size_t> mainIndex;
    };
    // The arrangement of `displays` (display order, as getAllDisplays gives
    // them) with `hardware[i]` read for `displays[i]`: callers that read the
    // inputs themselves, e.g. to tell whether anything changed, spare the
    // window system a second look.
    CapturedArrangement captureArrangement(const std::vector<DisplayInfo>& displays,
                                           const std::vector<DisplayHardware>& hardware);

    // "<count>:<primary>:<all>": the stable identifiers sorted as text and
    // joined by "|", the primary being the first built-in display's (else the
    // first display's, else "none"). Independent of the list's order.
    static std::string makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints);
    // The same from the fingerprints' stable identifiers, already worked out
    // (one per fingerprint, in order).
    static std::string makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints,
                                                  const std::vector<std::string>& stableIdentifiers);

    // The smallest rectangle holding the logical frames of all displays;
    // the zero rectangle for none. Fingerprints place their displays
    // relative to its centre.
    static Rect virtualBounds(const std::vector<DisplayInfo>& displays);

private:
    DisplayFingerprint makeFingerprint(const DisplayInfo& display, const Rect& virtualBounds,
                                       const DisplayHardware& hardware);

    Screens& screens_;
    DisplayList& displays_;
    DisplayIdentity& identity_;
    LoggingService& logger_;
    const Scheduler* clock_;
};

}  // namespace quorvale
