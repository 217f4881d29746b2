// One user layout of panes, as the layout store and the setup backup file keep it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/json_codec.h"
#include "platform/uuid.h"

namespace quorvale {

// A layout the user made: panes as fractions of a display's visible frame,
// optionally in a space, a folder, with a shortcut, or copied from a
// built-in template. A plain value.
struct CustomLayoutTemplate {
    Uuid id;
    std::string name;
    std::string templateDescription;
    // Each pane [[x, y], [width, height]] in fractions of the visible frame.
    std::vector<Rect> panes;
    // None: the global space.
    std::optional<Uuid> spaceId;
    std::optional<std::string> folder;
    // Both present when the layout has a shortcut.
    std::optional<std::uint16_t> shortcutKeyCode;
    std::optional<std::uint64_t> shortcutModifiers;
    // The name of the built-in template it was copied from.
    std::optional<std::string> defaultTemplateKey;
    bool applyToAllDisplays = false;

    // Identity is the id alone.
    friend bool operator==(const CustomLayoutTemplate& a, const CustomLayoutTemplate& b) { return a.id == b.id; }
};

// JSON: "id", "name", "templateDescription" and "panes" are required;
// "applyToAllDisplays" is always written and read as false when absent; the
// other keys are written only when set. Key codes must fit 0…65535 and
// modifiers 0…2^64-1. Decoding throws DecodingError.
void to_json(Json& j, const CustomLayoutTemplate& layout);
void from_json(const Json& j, CustomLayoutTemplate& layout);

}  // namespace quorvale
