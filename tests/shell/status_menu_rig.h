// The status menu's builder and actions over the shortcut service's rig, and a one-line text of each item for tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bindings/shortcut_service_rig.h"
#include "logging/logging_manager.h"
#include "shell/menu_model.h"
#include "shell/status_menu_builder.h"

namespace quorvale::testing {

// One line per item, so that a table reads like the menu: indentation, the
// title, [the action], the shortcut text, {the icon},
// "(disabled)" when the menu shows it so, and the submenu after "> ".
inline std::string menuRow(const MenuItem& item);

inline std::vector<std::string> menuRows(const Menu& menu) {
    std::vector<std::string> rows;
    for (const auto& item : menu) rows.push_back(menuRow(item));
    return rows;
}

inline std::string menuRow(const MenuItem& item) {
    if (item.separator) return "---";
    std::string row(static_cast<std::size_t>(item.indentation) * 2, ' ');
    row += item.title;
    if (item.action != StatusMenuAction::none) row += " [" + std::string(actionSelector(item.action)) + "]";
    if (!item.shortcutText.empty()) row += " " + item.shortcutText;
    if (item.icon) row += " {" + item.icon->name + "}";
    if (!item.shownEnabled()) row += " (disabled)";
    if (item.hasSubmenu()) {
        row += " >";
        for (const auto& sub : item.submenuItems()) row += " " + menuRow(sub) + ";";
    }
    return row;
}

// The shortcut service's rig (simulated desktop, real registry on simulated
// hot keys, workspace service, space manager, the service binding them) with
// a status-menu builder and the menu's actions over it. `criticalNames` stand for workspaces whose
// displays changed critically.
struct StatusMenuRig {
    // `bound`: the shortcut service binds every shortcut, as at the
    // program's launch, so that the program holds what it can.
    explicit StatusMenuRig(bool bound = true) {
        // Every logging item of a test writes into the test's own module.
        loggingManager = std::make_unique<LoggingManager>(logModule(), base.log().service(), base.notifications);
        if (bound) base.start();
    }

    tallywick::Tallywick& logModule() { return base.window.log.module(); }

    StatusMenuBuilder builder() {
        return StatusMenuBuilder({
            .defaults = base.settings,
            .registry = base.registry,
            .workspaces = *base.workspaces,
            .displayChangeReason =
                [this](const Workspace& workspace) -> std::optional<std::string> {
                for (const auto& name : criticalNames) {
                    if (workspace.name == name) return std::string("Critical display configuration change");
                }
                return std::nullopt;
            },
        });
    }

    Menu build(StatusMenuBuilder::UpdateState update = {}) { return builder().buildStatusMenu(update); }

    ShortcutServiceRig base;
    std::vector<std::string> criticalNames;
    std::unique_ptr<LoggingManager> loggingManager;
};

}  // namespace quorvale::testing
