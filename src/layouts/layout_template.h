// The six built-in layouts and the user layout record with its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/json_codec.h"
#include "platform/uuid.h"

namespace quorvale {

// The six built-in layouts, in this order. Panes are fractions of a
// display's visible frame, origin at its bottom-left corner, y up.
enum class LayoutTemplate { full, halves, thirds, fourths, mainLeft, mainRight };

namespace layout_templates {
const std::vector<LayoutTemplate>& allCases();
// "full", "halves", … "mainRight": the persistent identifier.
std::string rawValue(LayoutTemplate t);
// Exact, case-sensitive; display names are not raw values.
std::optional<LayoutTemplate> fromRawValue(std::string_view text);
std::string displayName(LayoutTemplate t);
std::string templateDescription(LayoutTemplate t);
std::vector<Rect> panes(LayoutTemplate t);
}  // namespace layout_templates

// One user layout: a named, ordered set of panes, each a rectangle in
// fractions of a display's visible frame (origin bottom-left, y up). The
// copies of the built-in layouts carry the built-in's raw value in
// `defaultTemplateKey`. Nothing checks the panes.
struct CustomLayoutTemplate {
    Uuid id;
    std::string name;
    std::string templateDescription;
    std::vector<Rect> panes;
    // None: the global space.
    std::optional<Uuid> spaceId;
    std::optional<std::string> folder;
    // The layout has a shortcut only when both are set.
    std::optional<std::uint16_t> shortcutKeyCode;
    std::optional<std::uint64_t> shortcutModifiers;
    std::optional<std::string> defaultTemplateKey;
    bool applyToAllDisplays = false;

    // A fresh copy of a built-in: new id, its texts and panes, its key.
    static CustomLayoutTemplate fromBuiltIn(LayoutTemplate t);

    // Every field but `folder`, which only groups the layout for display.
    friend bool operator==(const CustomLayoutTemplate& a, const CustomLayoutTemplate& b);
};

// The JSON object: field names as keys, absent optionals left out, each pane
// [[x, y], [width, height]]. Reading throws DecodingError for a missing
// required key, a wrong type, a key code outside 16 bits, a negative
// modifier value or a bad UUID; "applyToAllDisplays" absent or null is false.
// Writing throws std::domain_error for a pane that JSON cannot hold.
void to_json(Json& j, const CustomLayoutTemplate& layout);
void from_json(const Json& j, CustomLayoutTemplate& layout);

}  // namespace quorvale
