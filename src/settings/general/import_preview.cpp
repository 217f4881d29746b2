// The import preview's rows and texts.
#include "settings/general/import_preview.h"

#include "platform/text.h"

namespace quorvale {

// Turns a resolved import into the preview's rows and texts once, at construction, so the
// accessors only hand out what was stored. A row is added only for something the import really
// holds, in the order the sheet lists it. An import with no records and no settings therefore
// leaves the item rows empty and hasItems_ false.
ImportPreview::ImportPreview(const ResolvedImport& resolved)
    : terminalCommands_(resolved.terminalCommands) {
    const auto count = [](const auto& list) { return static_cast<int>(list.size()); };
    if (!resolved.workspacesToAdd.empty()) itemRows_.push_back({"MacWindow", "Workspaces", count(resolved.workspacesToAdd)});
    if (!resolved.layoutsToAdd.empty()) itemRows_.push_back({"Layout", "Custom Layouts", count(resolved.layoutsToAdd)});
    if (!resolved.spacesToCreate.empty()) itemRows_.push_back({"MacWindowStack", "Spaces", count(resolved.spacesToCreate)});
    if (resolved.settings) itemRows_.push_back({"Settings", "Settings & Snaps", std::nullopt});
    // Settings alone count as something to add. Review rows don't: they only describe changes to
    // what is added.
    hasItems_ = !itemRows_.empty();
    if (resolved.settings) {
        std::vector<std::string> changes;
        for (const ImportedShortcutChange& change : resolved.shortcutChanges) {
            changes.push_back(change.title + ": " + change.current + " \u2192 " + change.replacement);
        }
        // A line is set even when no shortcut changes, so the settings row isn't left without one.
        shortcutLines_ = changes.empty() ? std::vector<std::string>{noShortcutChanges}
                                         : text::cappedLines(changes, listedShortcutChanges);
    }

    // Counts workspaces, not commands: one workspace holding three commands reads "1 workspace
    // with terminal commands".
    if (const int holding = resolved.workspacesWithTerminalCommands(); holding > 0) {
        reviewRows_.push_back({"Command", text::countedNoun(holding, "workspace") + " with terminal commands",
                               "Commands run automatically on every restore"});
    }
    if (resolved.clearedShortcutCount > 0) {
        reviewRows_.push_back({"Keyboard", text::countedNoun(resolved.clearedShortcutCount, "shortcut") + " cleared",
                               "Already assigned on this computer"});
    }
    if (resolved.renamedCount > 0) {
        reviewRows_.push_back({"Pencil", text::countedNoun(resolved.renamedCount, "item") + " renamed", "Name already exists"});
    }
}

}  // namespace quorvale
