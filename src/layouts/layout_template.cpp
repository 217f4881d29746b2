// The built-in layouts' texts and panes, and the user layout record's JSON form.
#include "layouts/layout_template.h"

namespace quorvale {

namespace layout_templates {

// Describes the built-in layouts through switches over one enum and copies them into layout
// records. fromBuiltIn fills a record from the texts, panes and raw value given here, and to_json
// and from_json carry a record to and from JSON. Both assemble their result aside and move it in
// last, so a throw leaves the target as it was. The list is built on the first call and is also
// what fromRawValue searches: a layout left out of it would still have a raw value, but that value
// would not be recognised.
const std::vector<LayoutTemplate>& allCases() {
    static const std::vector<LayoutTemplate> cases = {LayoutTemplate::full,     LayoutTemplate::halves,
                                                      LayoutTemplate::thirds,   LayoutTemplate::fourths,
                                                      LayoutTemplate::mainLeft, LayoutTemplate::mainRight};
    return cases;
}

std::string rawValue(LayoutTemplate t) {
    switch (t) {
    case LayoutTemplate::full: return "full";
    case LayoutTemplate::halves: return "halves";
    case LayoutTemplate::thirds: return "thirds";
    case LayoutTemplate::fourths: return "fourths";
    case LayoutTemplate::mainLeft: return "mainLeft";
    // Leaves the switch for the return below, so every path returns a value. With no default
    // label, a compiler can warn when an enumerator lacks a case; without that case it would come
    // out as "mainRight".
    case LayoutTemplate::mainRight: break;
    }
    return "mainRight";
}

// Searches through rawValue instead of a second table, so the two directions cannot disagree.
// "Halves" or an empty text matches nothing and gives nullopt.
std::optional<LayoutTemplate> fromRawValue(std::string_view text) {
    for (LayoutTemplate t : allCases()) {
        if (rawValue(t) == text) return t;
    }
    return std::nullopt;
}

std::string displayName(LayoutTemplate t) {
    switch (t) {
    case LayoutTemplate::full: return "Full";
    case LayoutTemplate::halves: return "Halves";
    case LayoutTemplate::thirds: return "Thirds";
    case LayoutTemplate::fourths: return "Fourths";
    case LayoutTemplate::mainLeft: return "Main Left";
    case LayoutTemplate::mainRight: break;
    }
    return "Main Right";
}

std::string templateDescription(LayoutTemplate t) {
    switch (t) {
    case LayoutTemplate::full: return "1 window taking the full screen";
    case LayoutTemplate::halves: return "2 windows side by side";
    case LayoutTemplate::thirds: return "3 windows in equal columns";
    case LayoutTemplate::fourths: return "4 windows in a 2\u00d72 grid";
    case LayoutTemplate::mainLeft: return "Large window left, 2 stacked right";
    case LayoutTemplate::mainRight: break;
    }
    return "Large window right, 2 stacked left";
}

std::vector<Rect> panes(LayoutTemplate t) {
    const double third = 1.0 / 3.0;
    const double twoThirds = 2.0 / 3.0;
    switch (t) {
    case LayoutTemplate::full: return {Rect(0, 0, 1, 1)};
    case LayoutTemplate::halves: return {Rect(0, 0, 0.5, 1), Rect(0.5, 0, 0.5, 1)};
    case LayoutTemplate::thirds: return {Rect(0, 0, third, 1), Rect(third, 0, third, 1), Rect(twoThirds, 0, third, 1)};
    case LayoutTemplate::fourths:
        // With y pointing up, y = 0.5 starts the upper half, so the order is top left, top right,
        // bottom left, bottom right.
        return {Rect(0, 0.5, 0.5, 0.5), Rect(0.5, 0.5, 0.5, 0.5), Rect(0, 0, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5)};
    case LayoutTemplate::mainLeft: return {Rect(0, 0, 0.5, 1), Rect(0.5, 0.5, 0.5, 0.5), Rect(0.5, 0, 0.5, 0.5)};
    case LayoutTemplate::mainRight: break;
    }
    // The large pane comes first although it lies on the right, as in mainLeft; the stacked panes
    // follow, upper before lower.
    return {Rect(0.5, 0, 0.5, 1), Rect(0, 0.5, 0.5, 0.5), Rect(0, 0, 0.5, 0.5)};
}

}  // namespace layout_templates

// Each call draws a new id, so two copies of the same built-in compare unequal. Space, folder and
// shortcut stay unset, and the stored key can be turned back into the enum by fromRawValue.
CustomLayoutTemplate CustomLayoutTemplate::fromBuiltIn(LayoutTemplate t) {
    CustomLayoutTemplate layout;
    layout.id = Uuid::random();
    layout.name = layout_templates::displayName(t);
    layout.templateDescription = layout_templates::templateDescription(t);
    layout.panes = layout_templates::panes(t);
    layout.defaultTemplateKey = layout_templates::rawValue(t);
    return layout;
}

bool operator==(const CustomLayoutTemplate& a, const CustomLayoutTemplate& b) {
    // Must come before the loop, which indexes both lists by the first one's size. Panes are
    // compared by position, so the same rectangles in another order make a different layout.
    if (a.panes.size() != b.panes.size()) return false;
    for (std::size_t i = 0; i < a.panes.size(); ++i) {
        const Rect& p = a.panes[i];
        const Rect& q = b.panes[i];
        // Stored fields, not standardised: a pane is its four numbers.
        if (p.x() != q.x() || p.y() != q.y() || p.width() != q.width() || p.height() != q.height()) return false;
    }
    return a.id == b.id && a.name == b.name && a.templateDescription == b.templateDescription &&
           a.spaceId == b.spaceId && a.shortcutKeyCode == b.shortcutKeyCode &&
           a.shortcutModifiers == b.shortcutModifiers && a.defaultTemplateKey == b.defaultTemplateKey &&
           a.applyToAllDisplays == b.applyToAllDisplays;
}

void to_json(Json& j, const CustomLayoutTemplate& layout) {
    // Built aside and moved in at the end: a pane that cannot be written
    // throws while `j` may still be under construction (Json j = layout),
    // where nothing would free what it already holds.
    Json out = Json::object();
    out["id"] = layout.id;
    out["name"] = layout.name;
    out["templateDescription"] = layout.templateDescription;
    Json panes = Json::array();
    for (const Rect& pane : layout.panes) panes.push_back(jsoncodec::encodeRect(pane));
    out["panes"] = std::move(panes);
    if (layout.spaceId) out["spaceId"] = *layout.spaceId;
    if (layout.folder) out["folder"] = *layout.folder;
    if (layout.shortcutKeyCode) out["shortcutKeyCode"] = *layout.shortcutKeyCode;
    if (layout.shortcutModifiers) out["shortcutModifiers"] = *layout.shortcutModifiers;
    if (layout.defaultTemplateKey) out["defaultTemplateKey"] = *layout.defaultTemplateKey;
    // Written even when false, unlike the optionals above, though from_json also accepts its
    // absence.
    out["applyToAllDisplays"] = layout.applyToAllDisplays;
    j = std::move(out);
}

void from_json(const Json& j, CustomLayoutTemplate& layout) {
    if (!j.is_object()) throw DecodingError::typeMismatch("CustomLayoutTemplate");
    CustomLayoutTemplate read;
    read.id = jsoncodec::require<Uuid>(j, "id");
    read.name = jsoncodec::require<std::string>(j, "name");
    read.templateDescription = jsoncodec::require<std::string>(j, "templateDescription");
    // An empty array is accepted and gives a layout without panes; a value that is not an array is
    // refused before the loop.
    const Json& panes = jsoncodec::requireRef(j, "panes");
    if (!panes.is_array()) throw DecodingError::typeMismatch("Array", {"panes"});
    for (const Json& pane : panes) read.panes.push_back(jsoncodec::decodeRect(pane));
    read.spaceId = jsoncodec::optional<Uuid>(j, "spaceId");
    read.folder = jsoncodec::optional<std::string>(j, "folder");
    // Read as a wide signed number so that an out-of-range value is still intact when checked.
    // 65535 passes; without the check, the cast below would turn 65536 into 0 and -1 into 65535.
    if (const auto keyCode = jsoncodec::optional<std::int64_t>(j, "shortcutKeyCode")) {
        if (*keyCode < 0 || *keyCode > 0xFFFF) {
            throw DecodingError::dataCorrupted("key code out of range", {"shortcutKeyCode"});
        }
        read.shortcutKeyCode = static_cast<std::uint16_t>(*keyCode);
    }
    if (const Json* modifiers = jsoncodec::optionalRef(j, "shortcutModifiers")) {
        // The JSON value may hold a non-negative integer in signed or unsigned form, and both are
        // accepted. Only the signed form can be negative, so only it is compared with 0: -1 would
        // otherwise become 18446744073709551615. A fraction, or 1.0, is not an integer here and is
        // refused.
        if (!modifiers->is_number_integer() || (modifiers->is_number_integer() && !modifiers->is_number_unsigned() &&
                                                 modifiers->get<std::int64_t>() < 0)) {
            throw DecodingError::typeMismatch("UInt", {"shortcutModifiers"});
        }
        read.shortcutModifiers = modifiers->get<std::uint64_t>();
    }
    read.defaultTemplateKey = jsoncodec::optional<std::string>(j, "defaultTemplateKey");
    read.applyToAllDisplays = jsoncodec::optional<bool>(j, "applyToAllDisplays").value_or(false);
    // Reached only once every field has been decoded, so a caller's record is never left half
    // filled.
    layout = std::move(read);
}

}  // namespace quorvale
