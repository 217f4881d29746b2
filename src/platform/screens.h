// Screens as the window system shows them, the hardware identity of displays, and the screen list.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace quorvale {

// One screen as the window system shows it. Frames are in screen space
// (origin at the bottom-left of the primary screen, y up).
struct ScreenInfo {
    // The display identifier the screen belongs to ("NSScreenNumber"); a
    // screen without one belongs to no display.
    std::optional<std::uint32_t> number;
    Rect frame;
    // The frame without the panels and docks that reserve space on it.
    Rect visibleFrame;
    double backingScaleFactor = 1.0;
    // The name people know the screen by; may be empty.
    std::string localizedName;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// What the hardware tells about one display, for recognising it again after
// a reboot or a re-plug. Each item may be missing.
struct DisplayHardware {
    // The system's persistent UUID of the display, canonical text.
    std::optional<std::string> uuid;
    // Millimetres; zero when unknown.
    Size physicalSize;
    // Zero when unknown.
    std::uint32_t serialNumber = 0;
    bool isBuiltIn = false;
    std::optional<std::string> colorSpaceName;
    // The display's EDID-bearing properties by name ("EDID", "DisplayEDID",
    // "AAPL,DisplayEDID", "IODisplayEDID"), as found; nothing when the
    // system's display services could not be enumerated at all.
    std::optional<std::map<std::string, std::vector<std::uint8_t>>> edidProperties;

    friend bool operator==(const DisplayHardware&, const DisplayHardware&) = default;
};

// The displays: the window system's screen list and the window server's
// display services. Change notifications go out on the program's
// notification centre as `notification_names::screenParametersChanged`.
class Screens {
public:
    virtual ~Screens() = default;

    // The screen list; the primary screen (the one holding the origin) first.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen the user works on (the one with the focused window); may be
    // absent, e.g. while no window has the focus.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // Where the pointer is, in screen space: the bottom-left corner of the
    // pixel under it, so that a pointer on a screen's top row still lies
    // inside that screen's half-open frame.
    virtual Point mouseLocation() const = 0;

    // The window server's active display identifiers, in its order; nothing
    // (with `error` set) when the query fails.
    virtual std::optional<std::vector<std::uint32_t>> activeDisplays(std::string* error = nullptr) const = 0;
    virtual std::uint32_t mainDisplayId() const = 0;
    // The display's bounds in top-left form (origin at the top-left of the
    // main display, y down); the zero rectangle for an unknown display.
    virtual Rect displayBounds(std::uint32_t displayId) const = 0;
    // Asked afresh on every call; an unknown display, or a backend that
    // cannot tell, gives empty hardware.
    virtual DisplayHardware displayHardware(std::uint32_t /*displayId*/) const { return {}; }
};

// The screen under the pointer: the first in the list whose frame holds
// it (min edges in, max edges out), else the main screen; none when there
// is no screen at all.
std::optional<ScreenInfo> screenUnderMouse(const Screens& screens);

}  // namespace quorvale
