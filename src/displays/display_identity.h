// What names a display in saved data: its UUID, physical size, serial number and EDID fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/uuid.h"

namespace quorvale {

class LoggingService;

// The identity of a display, asked of the system afresh on every call:
// nothing is cached, so a re-plugged display answers with what it is now.
// Safe to call from any thread.
class DisplayIdentity {
public:
    DisplayIdentity(Screens& screens, LoggingService& logger);
    DisplayIdentity(const DisplayIdentity&) = delete;
    DisplayIdentity& operator=(const DisplayIdentity&) = delete;

    // The UUID that names the display in saved data: the system's UUID of
    // the display, else fallbackDisplayUuid of its identifier. Everything
    // that stores or looks up a display by UUID goes through this.
    Uuid uuidForDisplay(std::uint32_t displayId);
    // The UUID derived from a display identifier alone, stable for as long as
    // the system keeps the identifier: identifier 1 gives
    // 00000001-0000-4000-A000-000000010000.
    static Uuid fallbackDisplayUuid(std::uint32_t displayId);

    // Millimetres; nothing unless both sides are greater than 0.
    std::optional<Size> physicalSize(std::uint32_t displayId);
    // The system's UUID of the display as upper-case text.
    std::optional<std::string> persistentUUID(std::uint32_t displayId);
    // The display's EDID: the first of its EDID-bearing properties that holds
    // a base block (128 bytes or more, starting with the EDID header).
    std::optional<std::vector<std::uint8_t>> edidData(std::uint32_t displayId);
    // The system's serial number, else the EDID's; decimal text.
    std::optional<std::string> hardwareSerial(std::uint32_t displayId);
    // Eight hex digits identifying the display's EDID (manufacturer, product
    // and serial); the same in every run of the program.
    std::optional<std::string> edidFingerprint(std::uint32_t displayId);

    // The questions above, answered from `hardware` as Screens::displayHardware
    // gave it for the display: callers that ask several of them about one
    // display read the hardware once, so the answers cannot disagree.
    Uuid uuidForDisplay(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<Size> physicalSize(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::string> persistentUUID(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::vector<std::uint8_t>> edidData(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::string> hardwareSerial(std::uint32_t displayId, const DisplayHardware& hardware);
    std::optional<std::string> edidFingerprint(std::uint32_t displayId, const DisplayHardware& hardware);

    // The serial number in an EDID base block (bytes 12-15, little-endian).
    static std::uint32_t edidSerialNumber(const std::vector<std::uint8_t>& edid);
    // The fingerprint text of an EDID base block.
    static std::string edidFingerprintOf(const std::vector<std::uint8_t>& edid);

private:
    Screens& screens_;
    LoggingService& logger_;
};

}  // namespace quorvale
