// What a monitor's connectors and EDID tell about the display, with a UUID derived to survive reboots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screens.h"

namespace quorvale {

// A byte blob that is an EDID: at least the 128-byte base block, starting
// with the header 00 FF FF FF FF FF FF 00.
bool isEdid(const std::vector<std::uint8_t>& bytes);

// What a monitor's connectors and EDID tell about the display behind it.
// `edid` is the first valid EDID among the connectors' "EDID" properties;
// `connectorsReadable` is false when the server's outputs could not be asked
// at all.
//
// X11 has no persistent display UUID of its own; one is derived from the EDID
// identity (manufacturer, product, serial) so that it survives reboots. Two
// identical displays without serial numbers would share it, so for those the
// connector name joins in: they stay apart as long as they stay plugged into
// the same ports.
DisplayHardware describeDisplay(const std::vector<std::string>& connectorNames, Size physicalSize,
                                const std::optional<std::vector<std::uint8_t>>& edid, bool connectorsReadable);

}  // namespace quorvale
