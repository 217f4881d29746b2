// One window as the workspaces see it: live in screen space, or saved as fractions of its display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/json_codec.h"
#include "platform/uuid.h"

namespace quorvale {

// One window as the workspaces see it. Live records (read from the window
// itself) carry its absolute frame in screen space and leave the optional
// fields empty; saved records hold the frame as fractions of the display's
// usable area, measured from its top-left corner (raw bounds when no display
// was found: then monitorID is empty).
struct WindowInfo {
    Rect frame;
    // The display the window was captured on.
    std::optional<Uuid> monitorID;
    std::optional<std::string> appBundleIdentifier;
    bool isFullscreen = false;
    // Stacking place at capture: 0 is the frontmost, larger lies further
    // back; values may have gaps.
    std::int64_t zOrder = 0;
    std::optional<std::string> windowTitle;
    // The window's index among its application's captured windows, front to
    // back from 0; deeplink keys refer to it.
    std::int64_t windowIndex = 0;
    std::optional<std::string> newWindowMenuName;
    std::optional<std::string> newWindowItemTitle;

    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// JSON: the field names as keys. "frame" ([[x, y], [w, h]]) and
// "isFullscreen" are required; "zOrder" and "windowIndex" read 0 when absent
// or null and are always written; the other fields are omitted when empty.
// Decoding throws DecodingError; encoding throws std::domain_error for a
// frame that is not finite.
void to_json(Json& j, const WindowInfo& window);
void from_json(const Json& j, WindowInfo& window);

}  // namespace quorvale
