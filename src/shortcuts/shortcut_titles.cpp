// The predefined actions' titles in one table, and items' names found by their ids.
#include "shortcuts/shortcut_titles.h"

#include <string_view>
#include <utility>
#include <vector>

#include "platform/shown_name.h"
#include "window/snap_position_table.h"

namespace quorvale {

namespace {

// The predefined names that are neither snap positions nor built-in
// layouts, as the General and Snaps pages, the tray menu and the palette
// title their actions.
const std::vector<std::pair<const ShortcutName*, const char*>>& actionTitles() {
    static const std::vector<std::pair<const ShortcutName*, const char*>> titles{
        {&ShortcutName::moveToPreviousDisplay(), "Previous Display"},
        {&ShortcutName::moveToNextDisplay(), "Next Display"},
        {&ShortcutName::saveWorkspace(), "New Workspace"},
        {&ShortcutName::newLayout(), "New Layout"},
        {&ShortcutName::addSpace(), "New Space"},
        {&ShortcutName::quitApp(), "Quit Quorvale"},
        {&ShortcutName::cycleWorkspaces(), "Next Workspace"},
        {&ShortcutName::cycleSpaces(), "Next Space"},
        {&ShortcutName::commandPalette(), "Command Palette"},
    };
    return titles;
}

struct ItemOwner {
    const char* kind;
    const ShortcutOwner* owner;
};

// The item a per-item name belongs to, found by the id after its prefix.
std::optional<ItemOwner> itemOwner(const ShortcutName& name, const ShortcutOwners& owners) {
    const std::string& raw = name.rawValue();
    const auto find = [&raw](std::string_view prefix, const std::vector<ShortcutOwner>& list) -> const ShortcutOwner* {
        if (!raw.starts_with(prefix)) return nullptr;
        const std::string_view id = std::string_view(raw).substr(prefix.size());
        for (const ShortcutOwner& owner : list) {
            if (owner.id && owner.id->uuidString() == id) return &owner;
        }
        return nullptr;
    };
    if (const auto* owner = find("workspace_", owners.workspaces)) return ItemOwner{"workspace", owner};
    if (const auto* owner = find("space_", owners.spaces)) return ItemOwner{"space", owner};
    if (const auto* owner = find("layout_", owners.layouts)) return ItemOwner{"layout", owner};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> predefinedShortcutTitle(const std::string& rawName) {
    for (const SnapPositionRow& row : snapPositionRows()) {
        if (rawName == row.name()) return std::string(row.title);
    }
    for (const auto& [name, title] : actionTitles()) {
        if (rawName == name->rawValue()) return std::string(title);
    }
    for (const LayoutTemplate layout : layout_templates::allCases()) {
        if (rawName == ShortcutName::applyLayout(layout).rawValue()) return layout_templates::displayName(layout);
    }
    return std::nullopt;
}

std::string shortcutTitle(const ShortcutName& name, const ShortcutOwners& owners) {
    if (auto title = predefinedShortcutTitle(name.rawValue())) return std::move(*title);
    if (const auto item = itemOwner(name, owners)) return item->owner->name;
    return name.rawValue();
}

std::string shortcutTitleWithKind(const ShortcutName& name, const ShortcutOwners& owners) {
    if (const auto item = itemOwner(name, owners)) {
        return std::string(item->kind) + " \u201C" + shownName(item->owner->name) + "\u201D";
    }
    return shortcutTitle(name, owners);
}

}  // namespace quorvale
