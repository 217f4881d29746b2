// Zone geometry with its hysteresis band, the zone tables with their stored form, and the zone lookup.
#include "window/snap_areas.h"

#include <cmath>
#include <exception>

#include "logging/logging_service.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"

namespace quorvale {

namespace directional {

// Turns a pointer position into a drag zone and the action bound to it. Zones come from the full
// screen frame, with y growing upward, so the strip and the last grid row lie at low y. The stored
// tables are decoded once, when the table object is built, and fall back to the built-in one. Each
// lookup then tries the screens in order, finds the zone, may keep the previous zone near a
// boundary, and reads the action from the table for that screen's shape. Callers pass the last
// result back in, since no pointer state is kept here.
const std::vector<Directional>& all() {
    static const std::vector<Directional> zones = [] {
        std::vector<Directional> v;
        for (int raw = 1; raw <= 12; ++raw) v.push_back(static_cast<Directional>(raw));
        return v;
    }();
    return zones;
}

// The range check comes before the cast because the cast itself accepts any int; 0 and 13 give
// nothing.
std::optional<Directional> fromRawValue(int raw) {
    if (raw < 1 || raw > 12) return std::nullopt;
    return static_cast<Directional>(raw);
}

std::string displayName(Directional zone) {
    switch (zone) {
        case Directional::topLeft: return "Top Left";
        case Directional::top: return "Top";
        case Directional::topRight: return "Top Right";
        case Directional::left: return "Left";
        case Directional::right: return "Right";
        case Directional::bottomLeft: return "Bottom Left";
        case Directional::bottom: return "Bottom";
        case Directional::bottomRight: return "Bottom Right";
        case Directional::center: return "Center";
        case Directional::bottomEdgeLeft: return "Bottom Edge Left";
        case Directional::bottomEdgeCenter: return "Bottom Edge Center";
        case Directional::bottomEdgeRight: return "Bottom Edge Right";
    }
    // Reached only by a value outside the twelve enumerators, which gets an empty name.
    return {};
}

std::optional<Directional> at(Point p, const Rect& frame) {
    // Written as a negated "inside" test so that a NaN coordinate is rejected too. A frame of zero
    // width or height holds no point, so the divisions below never divide by zero.
    if (!(p.x >= frame.minX() && p.x < frame.maxX() && p.y >= frame.minY() && p.y < frame.maxY())) return std::nullopt;
    const double fx = (p.x - frame.minX()) / frame.width();
    const double fy = (p.y - frame.minY()) / frame.height();
    const double h = p.y - frame.minY();
    // Columns are 0 left, 1 middle, 2 right, and serve both the strip and the grid.
    const int column = fx < lowerBoundary ? 0 : (fx < upperBoundary ? 1 : 2);
    // The strip is tested before the grid because it overlaps the bottom row. On a 1000 by 800
    // frame at the origin, (500, 20) gives bottomEdgeCenter, while (500, 28) is already bottom.
    if (h < bottomEdgeStripHeight) {
        static constexpr Directional strip[] = {Directional::bottomEdgeLeft, Directional::bottomEdgeCenter,
                                                Directional::bottomEdgeRight};
        return strip[column];
    }
    static constexpr Directional grid[3][3] = {
        {Directional::topLeft, Directional::top, Directional::topRight},
        {Directional::left, Directional::center, Directional::right},
        {Directional::bottomLeft, Directional::bottom, Directional::bottomRight},
    };
    // Row 0 is the top, so the comparison runs from high y to low. On the same frame (700, 400)
    // has fx 0.7 and fy 0.5, hence row 1, column 2: right.
    const int row = fy >= upperBoundary ? 0 : (fy >= lowerBoundary ? 1 : 2);
    return grid[row][column];
}

// Measures the distance to two column lines, two row lines and the top of the strip; the outer
// edges of the frame are not boundaries. For a 1000 by 800 frame the lines are x 330 and 670, y
// 264, 536 and 28. The point (345, 400) is 15 from the first and counts as near; a distance of
// exactly 20 does not.
bool isNearZoneBoundary(Point p, const Rect& frame) {
    const double dx = p.x - frame.minX();
    const double dy = p.y - frame.minY();
    for (const double distance :
         {dx - lowerBoundary * frame.width(), dx - upperBoundary * frame.width(), dy - lowerBoundary * frame.height(),
          dy - upperBoundary * frame.height(), dy - bottomEdgeStripHeight}) {
        if (std::abs(distance) < hysteresisDistance) return true;
    }
    return false;
}

}  // namespace directional

void to_json(Json& j, const SnapAreaConfig& config) {
    // Starts from an empty object so that a config without an action is written as {} and not as
    // null.
    j = Json::object();
    if (config.action) j["action"] = *config.action;
}

void from_json(const Json& j, SnapAreaConfig& config) {
    // Rejects arrays, strings and numbers up front, so that only a missing or null "action" inside
    // an object can mean "no action".
    if (!j.is_object()) throw DecodingError::typeMismatch("SnapAreaConfig");
    config.action = jsoncodec::optional<WindowDirection>(j, "action");
}

namespace {

// A decimal integer: an optional sign, then one or more digits, nothing else.
std::optional<int> parseZoneKey(const std::string& key) {
    std::size_t i = 0;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    // Catches both an empty key and a lone sign.
    if (i == key.size()) return std::nullopt;
    long long value = 0;
    for (; i < key.size(); ++i) {
        // Runs for every character, even after the value has stopped growing, so "99999x" is still
        // refused as a number.
        if (key[i] < '0' || key[i] > '9') return std::nullopt;
        // Anything this large is no zone anyway; stop before it overflows.
        if (value < 1000) value = value * 10 + (key[i] - '0');
    }
    // The value is at most 9999 here, so the narrowing cannot overflow. "12345" ends as 1234,
    // which is still no zone.
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

SnapAreaTable SnapAreaSpacel::builtInTable() {
    return {
        {Directional::topLeft, {WindowDirection::topLeftQuarter}},
        {Directional::top, {WindowDirection::topHalf}},
        {Directional::topRight, {WindowDirection::topRightQuarter}},
        {Directional::left, {WindowDirection::leftHalf}},
        {Directional::right, {WindowDirection::rightHalf}},
        {Directional::bottomLeft, {WindowDirection::bottomLeftQuarter}},
        {Directional::bottom, {WindowDirection::bottomHalf}},
        {Directional::bottomRight, {WindowDirection::bottomRightQuarter}},
        {Directional::center, {WindowDirection::maximize}},
        {Directional::bottomEdgeLeft, {WindowDirection::leftThird}},
        {Directional::bottomEdgeCenter, {WindowDirection::centerThird}},
        {Directional::bottomEdgeRight, {WindowDirection::rightThird}},
    };
}

// Reports every failure through the return value: exceptions from parsing or from an entry end in
// the catch below. An empty object is valid and gives an empty table, in which no zone has an
// action.
std::optional<SnapAreaTable> SnapAreaSpacel::decodeTable(const std::vector<std::uint8_t>& data, std::string* error) {
    try {
        const Json document = jsoncodec::parseDocument(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!document.is_object()) throw DecodingError::typeMismatch("Dictionary<String, SnapAreaConfig>");
        // Every entry is decoded before any is kept: one bad action anywhere
        // makes the whole table unreadable.
        std::vector<std::pair<std::string, SnapAreaConfig>> decoded;
        for (const auto& [key, value] : document.items()) decoded.emplace_back(key, value.get<SnapAreaConfig>());
        SnapAreaTable table;
        // Different spellings can name one zone: "1", "+1" and "01" all parse to 1, and the entry
        // visited last wins. Entries under skipped keys were still decoded above, so a bad action
        // there fails the table as well.
        for (auto& [key, config] : decoded) {
            const std::optional<int> raw = parseZoneKey(key);
            if (!raw) continue;
            if (const auto zone = directional::fromRawValue(*raw)) table[*zone] = std::move(config);
        }
        return table;
    } catch (const std::exception& e) {
        // The caller may pass null when it does not need the reason.
        if (error) *error = e.what();
        return std::nullopt;
    }
}

namespace {

// A decoded table replaces the built-in one completely. Zones it leaves out are not filled in from
// the defaults, so they do nothing.
SnapAreaTable loadTable(const UserDefaults& defaults, const LoggingService& logger, const char* key,
                        const char* orientation) {
    const std::optional<UserDefaults::Data> data = defaults.data(key);
    if (!data) return SnapAreaSpacel::builtInTable();
    std::string error;
    if (auto table = SnapAreaSpacel::decodeTable(*data, &error)) return std::move(*table);
    logger.error(std::string("Error decoding ") + orientation + " snap areas: " + error, SnapAreaSpacel::serviceName,
                 LoggingService::category("WindowMover"));
    return SnapAreaSpacel::builtInTable();
}

}  // namespace

SnapAreaSpacel::SnapAreaSpacel(const UserDefaults& defaults, const LoggingService& logger)
    : landscape_(loadTable(defaults, logger, landscapeKey, "landscape")),
      portrait_(loadTable(defaults, logger, portraitKey, "portrait")) {
    logger.info("Initialized with " + std::to_string(landscape_.size()) + " landscape and " +
                    std::to_string(portrait_.size()) + " portrait configurations",
                serviceName);
}

const SnapAreaTable& SnapAreaSpacel::tableFor(const Rect& frame) const {
    // A square frame counts as landscape.
    return frame.height() <= frame.width() ? landscape_ : portrait_;
}

// A screen is passed over when it does not hold the pointer or when its zone has no action, so
// with overlapping frames a later screen can still answer.
std::optional<SnapArea> snapAreaAt(Point mouse, const std::vector<ScreenInfo>& screens,
                                   const std::optional<SnapArea>& previous, const SnapAreaSpacel& tables) {
    for (const ScreenInfo& screen : screens) {
        std::optional<Directional> zone = directional::at(mouse, screen.frame);
        if (!zone) continue;
        // Keeps the zone from flickering while the pointer hovers at a line. On a 1000-wide frame,
        // a drag from left at x 320 stays left until x reaches 350, then becomes center. A
        // previous area on another screen has no influence.
        if (previous && previous->screen == screen && previous->directional != *zone &&
            directional::isNearZoneBoundary(mouse, screen.frame)) {
            zone = previous->directional;
        }
        // The action is looked up afresh for the zone finally chosen, including a held one, and
        // not copied from the previous area.
        const SnapAreaTable& table = tables.tableFor(screen.frame);
        const auto entry = table.find(*zone);
        if (entry != table.end() && entry->second.action) return SnapArea{screen, *zone, *entry->second.action};
    }
    return std::nullopt;
}

namespace stage_util {

Rect adjustedVisibleFrame(const ScreenInfo& screen, const UserDefaults& defaults) {
    const Rect v = screen.visibleFrame;
    const float stageSize = defaults.floatValue(settings_keys::stageSize);
    // Both settings must agree; otherwise the visible frame is returned unchanged.
    if (stageSize > 0 && defaults.boolValue(settings_keys::stageEnabled)) {
        const double s = stageSize;
        // With a width of 1000, a size of 0.25 takes 250 points and 64 takes 64 points; exactly 1
        // means one point, not the whole width.
        const double w = s < 1 ? s * v.width() : s;
        // The origin moves right by the same amount the width loses, so the right edge stays where
        // it was.
        return Rect(v.x() + w, v.y(), v.width() - w, v.height());
    }
    return v;
}

}  // namespace stage_util

}  // namespace quorvale
