// Display identity from RandR connector properties: the EDID, built-in panels and the derived UUID.
#include "platform/x11/x11_display_hardware.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/uuid.h"

namespace quorvale {

namespace {

constexpr std::array<std::uint8_t, 8> kEdidHeader{0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// The namespace of derived display UUIDs; fixed forever, or every saved
// display would be lost.
const Uuid& displayNamespace() {
    static const Uuid ns = *Uuid::parse("5B1C0E0A-3D2F-4C71-9E57-6A0F2B8D4C13");
    return ns;
}

// Panels inside the machine hang off these connectors.
bool isInternalConnector(const std::string& name) {
    for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
        // Searching back from position 0 can only match at the very start, so "eDP-1" counts as
        // internal while "DP-1" does not.
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

bool isEdid(const std::vector<std::uint8_t>& bytes) {
    // The size test comes first so that the comparison, and the fixed offsets describeDisplay
    // reads afterwards, stay within the blob.
    return bytes.size() >= 128 && std::equal(kEdidHeader.begin(), kEdidHeader.end(), bytes.begin());
}

DisplayHardware describeDisplay(const std::vector<std::string>& connectorNames, Size physicalSize,
                                const std::optional<std::vector<std::uint8_t>>& edid, bool connectorsReadable) {
    DisplayHardware hardware;
    hardware.physicalSize = physicalSize;
    hardware.isBuiltIn = std::any_of(connectorNames.begin(), connectorNames.end(), isInternalConnector);
    if (!connectorsReadable) return hardware;
    // From here an empty map means the outputs were read but gave no valid EDID; the return above
    // leaves it unset instead.
    hardware.edidProperties.emplace();
    if (!edid || !isEdid(*edid)) return hardware;
    const std::vector<std::uint8_t>& bytes = *edid;
    (*hardware.edidProperties)["EDID"] = bytes;
    // Least significant byte first: 01 02 00 00 gives 0x0201, or 513. Widening before the shift
    // keeps a high top byte out of the sign bit.
    hardware.serialNumber = static_cast<std::uint32_t>(bytes[12]) | static_cast<std::uint32_t>(bytes[13]) << 8 |
                            static_cast<std::uint32_t>(bytes[14]) << 16 | static_cast<std::uint32_t>(bytes[15]) << 24;
    std::string identity = "EDID";
    // Eight bytes become sixteen lower-case digits after "EDID"; changing this format would change
    // every derived UUID.
    for (std::size_t i = 8; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        identity += hex;
    }
    // Only the first name joins in, so a different connector order gives a different UUID.
    if (hardware.serialNumber == 0 && !connectorNames.empty()) identity += "@" + connectorNames.front();
    hardware.uuid = Uuid::nameBased(displayNamespace(), identity).uuidString();
    return hardware;
}

}  // namespace quorvale
