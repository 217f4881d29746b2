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

// The kinds of per-item names: the prefix before the item's id, the kind
// as a line names it, and the list of owners it is found in.
struct ItemKind {
    std::string_view prefix;
    const char* kind;
    std::vector<ShortcutOwner> ShortcutOwners::*list;
};
constexpr ItemKind itemKinds[] = {
    {"workspace_", "workspace", &ShortcutOwners::workspaces},
    {"space_", "space", &ShortcutOwners::spaces},
    {"layout_", "layout", &ShortcutOwners::layouts},
};

struct ItemName {
    const ItemKind* kind;
    Uuid id;
};

// The kind and id of a per-item name, written as the item's own name writes
// it; nothing for any other name.
std::optional<ItemName> itemName(const std::string& raw) {
    for (const ItemKind& kind : itemKinds) {
        if (!raw.starts_with(kind.prefix)) continue;
        const std::string_view text = std::string_view(raw).substr(kind.prefix.size());
        const std::optional<Uuid> id = Uuid::parse(text);
        if (id && id->uuidString() == text) return ItemName{&kind, *id};
    }
    return std::nullopt;
}

// The first owner in its kind's list with the name's id: what titles it.
const ShortcutOwner* firstOwner(const ItemName& item, const ShortcutOwners& owners) {
    for (const ShortcutOwner& owner : owners.*(item.kind->list)) {
        if (owner.id == item.id) return &owner;
    }
    return nullptr;
}

std::string titleOf(const ShortcutName& name, const ShortcutOwner* owner) {
    if (auto title = predefinedShortcutTitle(name.rawValue())) return std::move(*title);
    return owner ? owner->name : name.rawValue();
}

std::string titleWithKindOf(const ShortcutName& name, const std::optional<ItemName>& item, const ShortcutOwner* owner) {
    if (owner) return std::string(item->kind->kind) + " \u201C" + shownName(owner->name) + "\u201D";
    return titleOf(name, owner);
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
    const std::optional<ItemName> item = itemName(name.rawValue());
    return titleOf(name, item ? firstOwner(*item, owners) : nullptr);
}

std::string shortcutTitleWithKind(const ShortcutName& name, const ShortcutOwners& owners) {
    const std::optional<ItemName> item = itemName(name.rawValue());
    return titleWithKindOf(name, item, item ? firstOwner(*item, owners) : nullptr);
}

ShortcutTitles::ShortcutTitles(ShortcutOwners owners) : owners_(std::move(owners)) {
    for (std::size_t kind = 0; kind < std::size(itemKinds); ++kind) {
        for (const ShortcutOwner& owner : owners_.*(itemKinds[kind].list)) {
            // The first with an id titles it, as a search of the list finds it.
            if (owner.id) byId_[kind].emplace(*owner.id, &owner);
        }
    }
}

std::string ShortcutTitles::withKind(const ShortcutName& name) const {
    const std::optional<ItemName> item = itemName(name.rawValue());
    const ShortcutOwner* owner = nullptr;
    if (item) {
        const auto& table = byId_[static_cast<std::size_t>(item->kind - itemKinds)];
        const auto found = table.find(item->id);
        if (found != table.end()) owner = found->second;
    }
    return titleWithKindOf(name, item, owner);
}

}  // namespace quorvale
