// What the import preview sheet shows for a resolved backup: its header, the rows of what is added and of what to review, and the terminal commands that need the user's consent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/workspace_import_export_service.h"

namespace quorvale {

// "1 workspace", "2 workspaces", "0 workspaces": the count in decimal digits
// and the noun, with "s" unless the count is 1.

// The sheet's content for one resolved import; it keeps nothing else and
// changes nothing. Texts are the sheet's own.
class ImportPreview {
public:
    static constexpr const char* itemsHeader = "ITEMS TO ADD";
    static constexpr const char* reviewHeader = "REVIEW BEFORE IMPORT";
    static constexpr const char* commandsHeader = "TERMINAL COMMANDS";
    static constexpr const char* commandsSwitchTitle = "Import terminal commands";
    static constexpr const char* commandsSwitchCaption =
        "Off: the workspaces are imported without these commands.";
    static constexpr const char* conflictTitle = "How conflicts are handled";
    static constexpr const char* conflictText =
        "Duplicate names get an \"(Imported)\" suffix. Duplicate shortcuts are cleared, the item is still imported, "
        "just without a shortcut.";
    static constexpr const char* cancelTitle = "Cancel";
    static constexpr const char* importTitle = "Import";
    static constexpr int sheetWidth = 400;
    static constexpr const char* noShortcutChanges = "No shortcut changes";
    // Shortcut changes listed under the settings row; the rest are counted.
    static constexpr std::size_t listedShortcutChanges = 6;
    // Up to this many terminal commands show whole; more scroll in
    // scrollingCommandsHeight px.
    static constexpr std::size_t commandsShownWhole = 4;
    static constexpr int scrollingCommandsHeight = 220;

    // A row of what is added: a count in a capsule, or (none) the check mark
    // of the settings row.
    struct ItemRow {
        std::string icon;
        std::string title;
        std::optional<int> count;
        friend bool operator==(const ItemRow&, const ItemRow&) = default;
    };
    struct ReviewRow {
        std::string icon;
        std::string title;
        std::string subtitle;
        friend bool operator==(const ReviewRow&, const ReviewRow&) = default;
    };

    explicit ImportPreview(const ResolvedImport& resolved);

    // Something to add (a record or the settings): the item box, the
    // conflict note and an enabled "Import".
    bool hasItems() const { return hasItems_; }
    // Something the import changed on the way in, or commands it would run.
    bool hasReviewItems() const { return !reviewRows_.empty(); }

    const char* badgeIcon() const { return hasItems_ ? "ArrowDown" : "Info"; }
    const char* title() const { return hasItems_ ? "Ready to Import" : "Nothing to Import"; }
    const char* caption() const {
        return hasItems_ ? "Review what will be added to your configuration."
                         : "This file doesn't contain any items compatible with your setup.";
    }
    const std::vector<ItemRow>& itemRows() const { return itemRows_; }
    // The lines under the settings row: "Center Third: Ctrl+Alt+Shift+E →
    // Ctrl+Alt+F" for each predefined shortcut the import changes (the
    // first listedShortcutChanges, then "and <n> more"), or
    // noShortcutChanges; none without settings.
    const std::vector<std::string>& shortcutLines() const { return shortcutLines_; }
    const std::vector<ReviewRow>& reviewRows() const { return reviewRows_; }
    // Each command a workspace to add would type into a terminal, listed so
    // that the user sees them before choosing to import them.
    const std::vector<ImportedCommand>& terminalCommands() const { return terminalCommands_; }
    bool commandsScroll() const { return terminalCommands_.size() > commandsShownWhole; }

private:
    bool hasItems_ = false;
    std::vector<ItemRow> itemRows_;
    std::vector<std::string> shortcutLines_;
    std::vector<ReviewRow> reviewRows_;
    std::vector<ImportedCommand> terminalCommands_;
};

}  // namespace quorvale
