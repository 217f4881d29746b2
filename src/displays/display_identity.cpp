// Display identity: UUIDs from the system or derived from the identifier, physical size, serials, EDID.
#include "displays/display_identity.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "displays/display_model_log.h"
#include "logging/logging_service.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// The registry properties that may hold a display's EDID, in the order they
// are tried.
constexpr std::array<const char*, 4> kEdidPropertyNames = {"EDID", "DisplayEDID", "AAPL,DisplayEDID", "IODisplayEDID"};
constexpr std::size_t kEdidBaseBlockSize = 128;
constexpr std::array<std::uint8_t, 8> kEdidHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The size is tested first, so the comparison never reads past the end of a short blob. Longer
// blobs pass as well, since extension blocks may follow the base block.
bool isEdidBaseBlock(const std::vector<std::uint8_t>& blob) {
    return blob.size() >= kEdidBaseBlockSize && std::equal(kEdidHeader.begin(), kEdidHeader.end(), blob.begin());
}

// The identifier in "%08x" form, built into the text of a version-4 UUID.
std::string fallbackUuidText(std::uint32_t displayId) {
    // Eight digits and the terminating zero; a 32-bit identifier never needs more.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(displayId));
    const std::string hex(buf);
    std::string padded = hex;
    // Zeros are appended on the right to fill the twelve digits of the last group.
    padded.resize(12, '0');
    // The "4" is the UUID version and the "a" its variant. Identifier 0x12345678 gives
    // 12345678-1234-4123-a123-123456780000. The first group holds the whole identifier, so
    // different identifiers never share a text.
    return hex.substr(0, 8) + "-" + hex.substr(0, 4) + "-4" + hex.substr(0, 3) + "-a" + hex.substr(0, 3) + "-" + padded;
}

}  // namespace

DisplayIdentity::DisplayIdentity(Screens& screens, LoggingService& logger) : screens_(screens), logger_(logger) {}

// The overloads that take only an identifier read the hardware once and pass it on; the lookup
// itself is in the overload with `hardware`.
Uuid DisplayIdentity::uuidForDisplay(std::uint32_t displayId) {
    return uuidForDisplay(displayId, screens_.displayHardware(displayId));
}

Uuid DisplayIdentity::uuidForDisplay(std::uint32_t displayId, const DisplayHardware& hardware) {
    if (hardware.uuid) {
        // Text that does not parse is treated like a missing UUID and falls through to the derived
        // one.
        if (std::optional<Uuid> uuid = Uuid::parse(*hardware.uuid)) {
            logger_.debug(
                [&] {
                    return "Using persistent UUID for display ID: " + std::to_string(displayId) + " -> " +
                           uuid->uuidString();
                },
                kDisplayModelLogSource, displayModelWorkspacesCategory());
            return *uuid;
        }
    }
    const std::string text = fallbackUuidText(displayId);
    logger_.debug(
        [&] {
            return "Creating consistent UUID for display ID: " + std::to_string(displayId) + " -> " +
                   text::uppercased(text);
        },
        kDisplayModelLogSource, displayModelWorkspacesCategory());
    if (std::optional<Uuid> uuid = Uuid::parse(text)) return *uuid;
    // Reached only if the derived text is refused. A random UUID is new on every call, so it
    // cannot find the display again later, unlike the two results above.
    const Uuid random = Uuid::random();
    logger_.warning(
        [&] {
            return "Failed to create UUID from string: " + text::uppercased(text) +
                   ", using random UUID instead: " + random.uuidString();
        },
        kDisplayModelLogSource, displayModelWorkspacesCategory());
    return random;
}

// Gives the same UUID that uuidForDisplay derives for a display without a readable system UUID. It
// needs neither the system nor an instance, only the identifier.
Uuid DisplayIdentity::fallbackDisplayUuid(std::uint32_t displayId) {
    // Hexadecimal digits throughout, so the text always parses.
    return Uuid::parse(fallbackUuidText(displayId)).value_or(Uuid());
}

std::optional<Size> DisplayIdentity::physicalSize(std::uint32_t displayId) {
    return physicalSize(displayId, screens_.displayHardware(displayId));
}

std::optional<Size> DisplayIdentity::physicalSize(std::uint32_t displayId, const DisplayHardware& hardware) {
    const Size size = hardware.physicalSize;
    // Built once, ahead of the check, because both log messages use it.
    const std::string dimensions =
        std::to_string(displayId) + ": " + formatNumber(size.width) + "x" + formatNumber(size.height) + "mm";
    // Both sides must be positive: 600 by 0 is rejected as a whole, not returned with one usable
    // side.
    if (size.width > 0 && size.height > 0) {
        logger_.debug([&] { return "Physical dimensions for display " + dimensions; }, kDisplayModelLogSource);
        return size;
    }
    logger_.debug([&] { return "No valid physical dimensions for display " + dimensions; }, kDisplayModelLogSource);
    return std::nullopt;
}

std::optional<std::string> DisplayIdentity::persistentUUID(std::uint32_t displayId) {
    return persistentUUID(displayId, screens_.displayHardware(displayId));
}

std::optional<std::string> DisplayIdentity::persistentUUID(std::uint32_t displayId, const DisplayHardware& hardware) {
    // Unreadable text counts as no UUID, as in uuidForDisplay, so that the
    // two never disagree about a display.
    const std::optional<Uuid> uuid = hardware.uuid ? Uuid::parse(*hardware.uuid) : std::nullopt;
    if (!uuid) {
        logger_.debug([&] { return "No persistent UUID available for display " + std::to_string(displayId); },
                      kDisplayModelLogSource);
        return std::nullopt;
    }
    // Written out from the parsed UUID and not copied from the system's text, so differences in
    // spelling, such as letter case, do not reach saved fingerprints.
    std::string text = uuid->uuidString();
    logger_.debug([&] { return "Retrieved persistent UUID for display " + std::to_string(displayId) + ": " + text; },
                  kDisplayModelLogSource);
    return text;
}

std::optional<std::vector<std::uint8_t>> DisplayIdentity::edidData(std::uint32_t displayId) {
    return edidData(displayId, screens_.displayHardware(displayId));
}

std::optional<std::vector<std::uint8_t>> DisplayIdentity::edidData(std::uint32_t displayId,
                                                                   const DisplayHardware& hardware) {
    // No property table at all is logged apart from a table without a usable EDID, but callers get
    // nullopt for both.
    if (!hardware.edidProperties) {
        logger_.debug([] { return std::string("Failed to get IODisplayConnect services"); }, kDisplayModelLogSource);
        return std::nullopt;
    }
    for (const char* name : kEdidPropertyNames) {
        const auto it = hardware.edidProperties->find(name);
        // A property that exists but holds no base block does not end the search. With 64 bytes
        // under "EDID" and a valid 256-byte block under "DisplayEDID", the second is returned with
        // all its 256 bytes.
        if (it != hardware.edidProperties->end() && isEdidBaseBlock(it->second)) {
            logger_.debug([&] { return "Successfully extracted EDID data for display " + std::to_string(displayId); },
                          kDisplayModelLogSource);
            return it->second;
        }
    }
    logger_.debug(
        [&] {
            return "No EDID data found for display " + std::to_string(displayId) + " - using fallback identification";
        },
        kDisplayModelLogSource);
    return std::nullopt;
}

std::optional<std::string> DisplayIdentity::hardwareSerial(std::uint32_t displayId) {
    return hardwareSerial(displayId, screens_.displayHardware(displayId));
}

std::optional<std::string> DisplayIdentity::hardwareSerial(std::uint32_t displayId, const DisplayHardware& hardware) {
    const std::uint32_t systemSerial = hardware.serialNumber;
    // Zero stands for "no serial number", here and for the EDID's number below.
    if (systemSerial != 0) {
        logger_.debug(
            [&] {
                return "Retrieved CG serial number for display " + std::to_string(displayId) + ": " +
                       std::to_string(systemSerial);
            },
            kDisplayModelLogSource);
        return std::to_string(systemSerial);
    }
    // The EDID is consulted only when the system gives no number, so the system's number wins if
    // the two differ.
    const std::optional<std::vector<std::uint8_t>> edid = edidData(displayId, hardware);
    // A missing EDID and one whose serial bytes are all zero both end up as 0, and so as no
    // serial.
    const std::uint32_t edidSerial = edid ? edidSerialNumber(*edid) : 0;
    if (edidSerial == 0) {
        logger_.debug([&] { return "No serial number available for display " + std::to_string(displayId); },
                      kDisplayModelLogSource);
        return std::nullopt;
    }
    logger_.debug(
        [&] {
            return "Retrieved EDID serial number for display " + std::to_string(displayId) + ": " +
                   std::to_string(edidSerial);
        },
        kDisplayModelLogSource);
    return std::to_string(edidSerial);
}

std::optional<std::string> DisplayIdentity::edidFingerprint(std::uint32_t displayId) {
    return edidFingerprint(displayId, screens_.displayHardware(displayId));
}

std::optional<std::string> DisplayIdentity::edidFingerprint(std::uint32_t displayId, const DisplayHardware& hardware) {
    // edidData has already checked length and header, so the hash below always covers all eight
    // identity bytes when called from here.
    const std::optional<std::vector<std::uint8_t>> edid = edidData(displayId, hardware);
    if (!edid) return std::nullopt;
    return edidFingerprintOf(*edid);
}

std::uint32_t DisplayIdentity::edidSerialNumber(const std::vector<std::uint8_t>& edid) {
    // Public and static, so it checks the length itself: byte 15 is the last one read. The 0 it
    // returns is what hardwareSerial takes as no serial.
    if (edid.size() < 16) return 0;
    // Each byte is widened before shifting; otherwise it would be promoted to signed int, and a
    // top byte of 0x80 or more would be shifted into the sign bit. Bytes 39 30 00 00 give 0x3039,
    // which is 12345.
    return static_cast<std::uint32_t>(edid[12]) | static_cast<std::uint32_t>(edid[13]) << 8 |
           static_cast<std::uint32_t>(edid[14]) << 16 | static_cast<std::uint32_t>(edid[15]) << 24;
}

std::string DisplayIdentity::edidFingerprintOf(const std::vector<std::uint8_t>& edid) {
    // FNV-1a over the identity bytes (manufacturer, product, serial): fixed
    // constants, so a display keeps its fingerprint from run to run, which a
    // library hash does not promise.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Only bytes 8 to 15 count, so displays that agree in all of them share a fingerprint whatever
    // the rest of the EDID says. The size check covers direct callers with shorter data.
    for (std::size_t i = 8; i < 16 && i < edid.size(); ++i) {
        hash ^= edid[i];
        hash *= 0x100000001b3ULL;
    }
    // The hash read as a signed number; the low 32 bits of its magnitude.
    const bool negative = (hash >> 63) != 0;
    // Negates in unsigned arithmetic, which is defined for every value, whereas negating the
    // smallest signed number would overflow. A hash of 0xFFFFFFFFFFFFFFFE reads as -2, so its
    // magnitude is 2 and the text "00000002". Saved fingerprints depend on this step as much as on
    // the constants.
    const std::uint64_t magnitude = negative ? ~hash + 1 : hash;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(magnitude & 0xffffffffULL));
    return buf;
}

}  // namespace quorvale
