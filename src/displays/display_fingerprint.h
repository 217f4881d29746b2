// What identifies a display again after a reboot or re-plug, and the arrangement a workspace was saved on.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/geometry.h"
#include "platform/json_codec.h"

namespace quorvale {

// The identifying properties of one display, as captured with a workspace so
// that the display can be recognised again after a reboot, a re-plug or a
// rearrangement.
struct DisplayFingerprint {
    // Size of the display's frame, points.
    Size resolution;
    // Panel size, millimetres; none when the system reports no positive size.
    std::optional<Size> physicalSize;
    double scaleFactor = 1.0;
    std::optional<std::string> colorSpace;
    bool isBuiltIn = false;
    // Centre of the display's frame minus the centre of the union of all
    // displays' frames (top-left form: a display below the centre has y > 0).
    Point relativePosition;
    std::optional<std::string> name;
    // The system's persistent UUID of the display, upper-case text.
    std::optional<std::string> persistentUUID;
    // Decimal digits.
    std::optional<std::string> hardwareSerial;
    // Eight lower-case hexadecimal digits derived from the EDID.
    std::optional<std::string> edidFingerprint;

    // Names the display: resolution, scale, built-in flag, name and the
    // strongest hardware identity it has, joined by "_"; for example
    // "2560x1440_1.0_external_officemonitor_serial_12345". Equal fingerprints
    // give equal identifiers. Computed on every call, never stored.
    std::string stableIdentifier() const;
    // The last part of the identifier of a display that offers no UUID,
    // serial or EDID: resolution and relative position, "1920x1080_960_-540".
    std::string smartIdentifierSuffix() const;

    // All ten fields; numbers compare as numbers (0 equals -0).
    friend bool operator==(const DisplayFingerprint&, const DisplayFingerprint&) = default;
};

// All ten fields, consistent with ==.
std::size_t hashValue(const DisplayFingerprint& fingerprint);

// The displays a workspace was saved on.
struct DisplayArrangementInfo {
    Date createdAt;
    // One per display, in display-list order.
    std::vector<DisplayFingerprint> displayFingerprints;
    // None when no display was marked main.
    std::optional<DisplayFingerprint> mainDisplayFingerprint;
    // "<count>:<primary identifier>:<sorted identifiers joined by |>".
    std::string arrangementFingerprint;
    // Display UUID text (upper case) -> height of the display's frame, points.
    std::optional<std::map<std::string, double>> monitorDisplayHeights;

    // Two arrangements are the same when their arrangement fingerprints are;
    // the time, the lists and the heights take no part.
    friend bool operator==(const DisplayArrangementInfo& a, const DisplayArrangementInfo& b) {
        return a.arrangementFingerprint == b.arrangementFingerprint;
    }
};

// How a container writes and reads `createdAt`: the workspace store uses
// seconds since 2001-01-01 UTC, the setup backup file ISO 8601 text. A
// reader accepts only the form it expects, except `iso8601OrSeconds`, which
// writes ISO 8601 text and reads either (a setup import also takes the bare
// list of workspaces the workspace manager exports, whose dates are numbers).
enum class DateForm { referenceSeconds, iso8601, iso8601OrSeconds };

// JSON: keys are the field names, absent optionals are omitted, sizes
// [w, h], points [x, y]. Decoding throws DecodingError (a required key absent
// or null, a wrong type); encoding throws std::domain_error for a number
// that is not finite.
void to_json(Json& j, const DisplayFingerprint& fingerprint);
void from_json(const Json& j, DisplayFingerprint& fingerprint);

// The workspace store's form: `createdAt` as seconds since 2001.
void to_json(Json& j, const DisplayArrangementInfo& arrangement);
void from_json(const Json& j, DisplayArrangementInfo& arrangement);

// Either form, chosen by the container.
Json toJson(const DisplayArrangementInfo& arrangement, DateForm form);
DisplayArrangementInfo arrangementFromJson(const Json& j, DateForm form);

}  // namespace quorvale

template <>
struct std::hash<quorvale::DisplayFingerprint> {
    std::size_t operator()(const quorvale::DisplayFingerprint& fingerprint) const noexcept {
        return quorvale::hashValue(fingerprint);
    }
};
