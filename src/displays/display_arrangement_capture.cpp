// Arrangement capture: each display's fingerprint from its frame and hardware, and the arrangement fingerprint.
#include "displays/display_arrangement_capture.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "displays/display_identity.h"
#include "displays/display_list.h"
#include "displays/display_model_log.h"
#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "platform/text.h"

namespace quorvale {

// Turns the connected displays into an arrangement: a fingerprint for each display, the main
// one's, the heights by display UUID, and one string that identifies the whole set.
// captureCurrentDisplayArrangement reads the display list and the hardware, then hands both to
// captureArrangement, which works out the common bounds, builds the fingerprints against them, and
// derives the string from their stable identifiers. Lists are matched by index throughout, so
// their order must not change between steps. The object keeps only references and the clock
// pointer, and whatever they refer to must outlive it.
DisplayArrangementCapture::DisplayArrangementCapture(Screens& screens, DisplayList& displays, DisplayIdentity& identity,
                                                     LoggingService& logger, const Scheduler* clock)
    : screens_(screens), displays_(displays), identity_(identity), logger_(logger), clock_(clock) {}

Rect DisplayArrangementCapture::virtualBounds(const std::vector<DisplayInfo>& displays) {
    if (displays.empty()) return Rect::zero();
    // Seeded from the first frame, not from zero, so that the origin is not drawn into a layout
    // that lies away from it. Frames of 1920x1080 at (0, 0) and 1280x720 at (-1280, 0) give x
    // -1280, y 0, width 3200, height 1080.
    double minX = displays.front().logicalFrame.minX();
    double minY = displays.front().logicalFrame.minY();
    double maxX = displays.front().logicalFrame.maxX();
    double maxY = displays.front().logicalFrame.maxY();
    for (const DisplayInfo& display : displays) {
        minX = std::min(minX, display.logicalFrame.minX());
        minY = std::min(minY, display.logicalFrame.minY());
        maxX = std::max(maxX, display.logicalFrame.maxX());
        maxY = std::max(maxY, display.logicalFrame.maxY());
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// `bounds` must cover the whole set of displays, not this one alone, or the relative position
// would come out as zero. The hardware already read is passed to each identity lookup, so they all
// work from one answer.
DisplayFingerprint DisplayArrangementCapture::makeFingerprint(const DisplayInfo& display, const Rect& bounds,
                                                              const DisplayHardware& hardware) {
    DisplayFingerprint fingerprint;
    fingerprint.resolution = display.logicalFrame.size;
    fingerprint.physicalSize = identity_.physicalSize(display.id, hardware);
    fingerprint.scaleFactor = display.scaleFactor;
    fingerprint.colorSpace = hardware.colorSpaceName;
    fingerprint.isBuiltIn = hardware.isBuiltIn;
    // Measured centre to centre, so shifting the whole layout changes nothing. With bounds of
    // 3200x1080 at (-1280, 0), whose centre is (320, 540), a 1920x1080 display at the origin gets
    // (640, 0).
    fingerprint.relativePosition =
        Point{display.logicalFrame.midX() - bounds.midX(), display.logicalFrame.midY() - bounds.midY()};
    fingerprint.name = display.name;
    fingerprint.persistentUUID = identity_.persistentUUID(display.id, hardware);
    fingerprint.hardwareSerial = identity_.hardwareSerial(display.id, hardware);
    fingerprint.edidFingerprint = identity_.edidFingerprint(display.id, hardware);
    return fingerprint;
}

DisplayArrangementInfo DisplayArrangementCapture::captureCurrentDisplayArrangement() {
    const std::vector<DisplayInfo> displays = displays_.getAllDisplays();
    // Each display's hardware is asked for once: the fingerprint, the main
    // display's and the UUID all come from the same answer, so they cannot
    // disagree, and the window system is spared repeated queries.
    std::vector<DisplayHardware> hardware;
    hardware.reserve(displays.size());
    // One entry per display, in the same order: captureArrangement pairs the two lists by index.
    for (const DisplayInfo& display : displays) hardware.push_back(screens_.displayHardware(display.id));
    return captureArrangement(displays, hardware).arrangement;
}

DisplayArrangementCapture::CapturedArrangement DisplayArrangementCapture::captureArrangement(
    const std::vector<DisplayInfo>& displays, const std::vector<DisplayHardware>& hardware) {
    // Needed before the first fingerprint, as each position is relative to the centre of all the
    // displays.
    const Rect bounds = virtualBounds(displays);
    CapturedArrangement captured;
    DisplayArrangementInfo& arrangement = captured.arrangement;
    std::map<std::string, double> heights;
    // Declared outside the loop because `own` may refer to it; it stands in for a display that has
    // no entry in a shorter hardware list.
    const DisplayHardware none;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const DisplayInfo& display = displays[i];
        const DisplayHardware& own = i < hardware.size() ? hardware[i] : none;
        arrangement.displayFingerprints.push_back(makeFingerprint(display, bounds, own));
        captured.stableIdentifiers.push_back(arrangement.displayFingerprints.back().stableIdentifier());
        // The first display flagged as main wins. If none is, both the fingerprint and mainIndex
        // stay empty.
        if (display.isMain && !arrangement.mainDisplayFingerprint) {
            arrangement.mainDisplayFingerprint = arrangement.displayFingerprints.back();
            captured.mainIndex = i;
        }
        // Keyed by UUID, so if two displays gave the same one, the later height would replace the
        // earlier.
        heights[identity_.uuidForDisplay(display.id, own).uuidString()] = display.logicalFrame.height();
    }
    // Reuses the identifiers gathered in the loop, so the string and the list returned beside it
    // agree.
    arrangement.arrangementFingerprint =
        makeArrangementFingerprint(arrangement.displayFingerprints, captured.stableIdentifiers);
    arrangement.monitorDisplayHeights = std::move(heights);
    arrangement.createdAt = clock_ ? clock_->wallNow() : Date::fromSystemClock(std::chrono::system_clock::now());

    logger_.info(
        [&] {
            std::string identifiers;
            for (const std::string& identifier : captured.stableIdentifiers) {
                if (!identifiers.empty()) identifiers += ", ";
                identifiers += "\"" + identifier + "\"";
            }
            // "2025-03-14T09:26:53Z" -> "2025-03-14 09:26:53 +0000"
            const std::string iso = iso8601(arrangement.createdAt);
            // Relies on the fixed layout of the ISO text: 10 characters of date, the "T" skipped
            // at index 10, then 8 of time.
            const std::string timestamp = iso.substr(0, 10) + " " + iso.substr(11, 8) + " +0000";
            std::string m = "CAPTURED DISPLAY ARRANGEMENT:\n";
            m += "- Total displays: " + std::to_string(arrangement.displayFingerprints.size()) + "\n";
            m += "- Main display: " +
                 (captured.mainIndex ? captured.stableIdentifiers[*captured.mainIndex] : std::string("none")) + "\n";
            m += "- Display fingerprints: [" + identifiers + "]\n";
            m += "- Arrangement fingerprint: " + arrangement.arrangementFingerprint + "\n";
            m += "- Timestamp: " + timestamp;
            return m;
        },
        kDisplayModelLogSource, displayModelWorkspacesCategory());
    return captured;
}

std::string DisplayArrangementCapture::makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints) {
    std::vector<std::string> identifiers;
    identifiers.reserve(fingerprints.size());
    for (const DisplayFingerprint& fingerprint : fingerprints) identifiers.push_back(fingerprint.stableIdentifier());
    return makeArrangementFingerprint(fingerprints, identifiers);
}

// Sorts the identifiers, picks a primary and joins them all. A built-in "beta" and an external
// "alpha" give "2:beta:alpha|beta"; an empty list gives "0:none:".
std::string DisplayArrangementCapture::makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints,
                                                                  const std::vector<std::string>& stableIdentifiers) {
    struct Entry {
        // Points into the caller's stableIdentifiers, which must stay unchanged while the entries
        // are in use.
        const std::string* identifier;
        // Plain ASCII is its own NFC form; only other text needs the normaliser.
        bool ascii;
        std::string nfcKey;
        bool isBuiltIn;
        // NFC, so that UTF-8 byte order is scalar order.
        const std::string& sortKey() const { return ascii ? *identifier : nfcKey; }
    };
    std::vector<Entry> entries;
    // If the lists differ in length, the surplus is left out, and the count in the result is that
    // of the pairs.
    const std::size_t count = std::min(fingerprints.size(), stableIdentifiers.size());
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& identifier = stableIdentifiers[i];
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // pass as ASCII.
        const bool ascii = std::all_of(identifier.begin(), identifier.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        entries.push_back(
            {&identifier, ascii, ascii ? std::string() : text::nfc(identifier), fingerprints[i].isBuiltIn});
    }
    // Entries with equal keys keep their order from the input list.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sortKey() < b.sortKey(); });

    std::string joined;
    for (const Entry& entry : entries) {
        if (&entry != &entries.front()) joined += "|";
        // The identifier is written as it came; the NFC form serves for sorting only.
        joined += *entry.identifier;
    }
    std::string primary = "none";
    if (!entries.empty()) {
        // Searched after sorting, so among several built-in displays the one first in text order
        // is the primary, whatever the display order was.
        const auto builtIn = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.isBuiltIn; });
        primary = builtIn != entries.end() ? *builtIn->identifier : *entries.front().identifier;
    }
    return std::to_string(entries.size()) + ":" + primary + ":" + joined;
}

}  // namespace quorvale
