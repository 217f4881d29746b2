// The twelve drag zones of a screen, their actions in the landscape and portrait tables, and the zone under the pointer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/json_codec.h"
#include "platform/screens.h"
#include "window/snap_position.h"

namespace quorvale {

class LoggingService;
class UserDefaults;

// The zones of a screen: a three-by-three grid and, along the bottom edge, a
// thin strip cut into thirds. The raw values 1 to 12 are the stored keys.
enum class Directional : int {
    topLeft = 1,
    top = 2,
    topRight = 3,
    left = 4,
    right = 5,
    bottomLeft = 6,
    bottom = 7,
    bottomRight = 8,
    center = 9,
    bottomEdgeLeft = 10,
    bottomEdgeCenter = 11,
    bottomEdgeRight = 12,
};

namespace directional {
// Every zone in raw-value order.
const std::vector<Directional>& all();
std::optional<Directional> fromRawValue(int raw);
// "Top Left", "Bottom Edge Center", ...
std::string displayName(Directional zone);

// Fixed geometry of the zones, in points and fractions of the screen frame.
inline constexpr double lowerBoundary = 0.33;
inline constexpr double upperBoundary = 0.67;
inline constexpr double bottomEdgeStripHeight = 28;
inline constexpr double hysteresisDistance = 20;

// The zone of `p` on a screen of full frame `frame`; nothing when the frame
// does not hold it (min edges in, max edges out). A boundary value belongs to
// the higher band.
std::optional<Directional> at(Point p, const Rect& frame);
// Whether `p` lies within the hysteresis distance of any zone boundary of
// the frame; it need not lie on the frame.
bool isNearZoneBoundary(Point p, const Rect& frame);
}  // namespace directional

// What a drop on a zone does; no action means the zone does nothing.
struct SnapAreaConfig {
    std::optional<WindowDirection> action;
    friend bool operator==(const SnapAreaConfig&, const SnapAreaConfig&) = default;
};
// {"action": <WindowDirection>}, the key left out without an action; an
// absent key or null reads as no action, other keys are ignored.
void to_json(Json& j, const SnapAreaConfig& config);
void from_json(const Json& j, SnapAreaConfig& config);

using SnapAreaTable = std::map<Directional, SnapAreaConfig>;

// The zone under the pointer, on which screen, and what a drop there does.
struct SnapArea {
    ScreenInfo screen;
    Directional directional = Directional::center;
    WindowDirection action;
    friend bool operator==(const SnapArea&, const SnapArea&) = default;
};

// The two zone tables, read once from "landscapeSnapAreas" and
// "portraitSnapAreas" when created; a key that is absent or cannot be read
// gives the built-in table (the unreadable one with an error line). Never
// written and never changed after creation, so it is safe to share.
class SnapAreaSpacel {
public:
    static constexpr const char* serviceName = "SnapAreaSpacel";
    static constexpr const char* landscapeKey = "landscapeSnapAreas";
    static constexpr const char* portraitKey = "portraitSnapAreas";

    SnapAreaSpacel(const UserDefaults& defaults, const LoggingService& logger);

    const SnapAreaTable& landscape() const { return landscape_; }
    const SnapAreaTable& portrait() const { return portrait_; }
    // The table of a screen by its frame: portrait only when taller than wide.
    const SnapAreaTable& tableFor(const Rect& frame) const;

    // Every zone with its action, as built in; both orientations alike.
    static SnapAreaTable builtInTable();
    // The stored JSON form read into a table; nothing (with `error` set) when
    // it is no JSON object of zone configs. Keys that are no zone number are
    // skipped.
    static std::optional<SnapAreaTable> decodeTable(const std::vector<std::uint8_t>& data, std::string* error);

private:
    SnapAreaTable landscape_;
    SnapAreaTable portrait_;
};

// The snap area under `mouse` on the first of `screens` whose zone there has
// an action. Inside the hysteresis band of a boundary the zone of `previous`
// holds when it is on the same screen.
std::optional<SnapArea> snapAreaAt(Point mouse, const std::vector<ScreenInfo>& screens,
                                   const std::optional<SnapArea>& previous, const SnapAreaSpacel& tables);

// A screen's visible frame narrowed on its left by the strip a stage manager
// keeps free: settings_keys::stageSize points (or that share of the width when below 1)
// when settings_keys::stageEnabled is on and settings_keys::stageSize is positive.
namespace stage_util {
Rect adjustedVisibleFrame(const ScreenInfo& screen, const UserDefaults& defaults);
}

}  // namespace quorvale
