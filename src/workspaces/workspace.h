// A saved workspace: windows and their places, its displays, restore options, shortcut and space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "platform/geometry.h"
#include "platform/json_codec.h"
#include "platform/uuid.h"
#include "window/window_info.h"

namespace quorvale {

// A workspace's own named layout. Not a custom layout template of the
// layouts subsystem; nothing converts one into the other.
struct CustomLayout {
    Uuid id;
    std::string name;
    // Rectangles in global screen points, in order.
    std::vector<Rect> layout;

    // Identity is the id alone.
    friend bool operator==(const CustomLayout& a, const CustomLayout& b) { return a.id == b.id; }
};

// A saved workspace: named windows with their places, the displays they were
// saved on, the restore options, an optional global shortcut, its space and
// folder, and the deeplinks to replay after a restore. A plain value: change
// a copy and hand it back to the workspace service.
struct Workspace {
    // Also names the workspace's global shortcut, "workspace_<ID>".
    std::optional<Uuid> id;
    std::string name;
    std::vector<WindowInfo> windowInfos;
    // The shortcut's virtual key code and modifier flags (shift 0x20000,
    // control 0x40000, option 0x80000, command 0x100000; other bits kept).
    std::optional<std::uint16_t> shortcutKeyCode;
    std::optional<std::uint64_t> shortcutModifiers;
    std::optional<DisplayArrangementInfo> displayArrangement;
    std::optional<CustomLayout> customLayout;
    // Restore options; no value counts as false.
    std::optional<bool> closeNonWorkspaceWindows;
    std::optional<bool> skipLaunchMissingApps;
    // No value: the global space.
    std::optional<Uuid> spaceId;
    // No value: ungrouped.
    std::optional<std::string> folder;
    // "<bundleID>|<windowIndex>" -> the raw deeplink text.
    std::optional<std::map<std::string, std::string>> appDeeplinks;

    // Identity is the optional id alone: same id, same workspace, whatever
    // else differs; two workspaces without id are equal to each other.
    friend bool operator==(const Workspace& a, const Workspace& b) { return a.id == b.id; }
};

// Consistent with ==: the id alone (or a marker for its absence).
std::size_t hashValue(const Workspace& workspace);
std::size_t hashValue(const CustomLayout& layout);

// JSON. Keys are the field names; "name" and "windowInfos" are always
// written, every other field only when it has a value (false and an empty
// map are values). Reading: "name" and "windowInfos" are required, a window
// that cannot be read makes the workspace unreadable, an absent or null
// optional key gives no value, unknown keys are ignored.
//
// Decoding throws DecodingError; encoding throws std::domain_error for a
// number that is not finite, so such a record can never reach a file.
void to_json(Json& j, const CustomLayout& layout);
void from_json(const Json& j, CustomLayout& layout);

// The workspace store's form: the display arrangement's date as seconds
// since 2001.
void to_json(Json& j, const Workspace& workspace);
void from_json(const Json& j, Workspace& workspace);

// Either date form, chosen by the container (the setup backup file writes
// ISO 8601 text).
Json toJson(const Workspace& workspace, DateForm form);
Workspace workspaceFromJson(const Json& j, DateForm form);

}  // namespace quorvale

template <>
struct std::hash<quorvale::Workspace> {
    std::size_t operator()(const quorvale::Workspace& workspace) const noexcept {
        return quorvale::hashValue(workspace);
    }
};

template <>
struct std::hash<quorvale::CustomLayout> {
    std::size_t operator()(const quorvale::CustomLayout& layout) const noexcept {
        return quorvale::hashValue(layout);
    }
};
