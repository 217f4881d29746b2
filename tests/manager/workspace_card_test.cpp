// Tests of what a workspace card of the manager window shows and offers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "manager/workspace_card.h"
#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

struct WorkspaceCardRig {
    testing::LogCapture log;
    UserDefaults defaults;
    NotificationCenter notifications;
    sim::SimHotKeys hotKeys;
    ShortcutRegistry registry{hotKeys, defaults, notifications, log.service()};
};

std::vector<std::string> cardMenuTitles(const std::vector<WorkspaceCardMenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.action ? item.title : "—");
    return out;
}

TEST(WorkspaceCardModel, TheStatusStyleDimsTheCardAndWithholdsOnlyRestore) {
    WorkspaceCardRig rig;
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = "Desk";
    struct Case {
        std::optional<std::string> reason;
        double opacity;
        double saturation;
        std::optional<std::string> badge;
        std::string tooltip;
        bool restoreEnabled;
    };
    const Case cases[] = {
        {std::nullopt, 1.0, 1.0, std::nullopt, "Ready to restore", true},
        {"Critical display configuration change", 0.6, 0.5, "Display Changed",
         "Critical display configuration change. Restore may not work correctly.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        const WorkspaceCard card =
            WorkspaceCard::make(workspace, WorkspaceVisualStyle::forReason(c.reason), rig.registry, false, true);
        EXPECT_EQ(card.opacity(), c.opacity);
        EXPECT_EQ(card.saturation(), c.saturation);
        EXPECT_EQ(card.style.badgeText, c.badge);
        EXPECT_EQ(card.tooltip(), c.tooltip);
        for (const WorkspaceCardMenuItem& item : card.menu) {
            if (!item.action) continue;
            EXPECT_EQ(item.enabled, *item.action != WorkspaceCardAction::restore || c.restoreEnabled) << item.title;
        }
    }
}

TEST(WorkspaceCardModel, TheMenusListEditOnlyWhenTheOwnerOffersItAndDeleteLastAsDestructive) {
    EXPECT_EQ(cardMenuTitles(WorkspaceCard::menuItems(true, true, true)),
              (std::vector<std::string>{"Restore", "—", "Edit", "Clone", "—", "Delete"}));
    const auto withoutEdit = WorkspaceCard::menuItems(true, false, true);
    EXPECT_EQ(cardMenuTitles(withoutEdit), (std::vector<std::string>{"Restore", "—", "Clone", "—", "Delete"}));
    for (const auto& item : withoutEdit) EXPECT_EQ(item.destructive, item.title == "Delete") << item.title;
}

TEST(WorkspaceCardModel, WithoutAnIdOnlyCloneAndDeleteAreOff) {
    WorkspaceCardRig rig;
    Workspace workspace;
    workspace.name = "Unsaved";
    const auto enabledOf = [&] {
        std::vector<std::string> out;
        const WorkspaceCard card =
            WorkspaceCard::make(workspace, WorkspaceVisualStyle::forReason(std::nullopt), rig.registry, false, true);
        for (const auto& item : card.menu) {
            if (item.action) out.push_back(item.title + (item.enabled ? "" : " (off)"));
        }
        return out;
    };
    EXPECT_EQ(enabledOf(), (std::vector<std::string>{"Restore", "Edit", "Clone (off)", "Delete (off)"}));
    workspace.id = Uuid::random();
    EXPECT_EQ(enabledOf(), (std::vector<std::string>{"Restore", "Edit", "Clone", "Delete"}));
}

TEST(WorkspaceCardModel, TheShortcutTagReadsTheRegistryAtEachDrawingAndNoneWithoutOne) {
    WorkspaceCardRig rig;
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = "Mail";
    const auto tagOf = [&] {
        return WorkspaceCard::make(workspace, WorkspaceVisualStyle::forReason(std::nullopt), rig.registry, false, true)
            .shortcutTag;
    };
    EXPECT_EQ(tagOf(), (ShortcutTagText{"None", false, std::nullopt}));
    rig.registry.setShortcut(Shortcut(1, kControlOption), ShortcutName::workspace(*workspace.id));
    EXPECT_EQ(tagOf(), (ShortcutTagText{"Ctrl+Alt+S", true, std::nullopt}));
    rig.registry.setShortcut(std::nullopt, ShortcutName::workspace(*workspace.id));
    EXPECT_EQ(tagOf(), (ShortcutTagText{"None", false, std::nullopt}));
    workspace.id.reset();
    EXPECT_EQ(tagOf(), std::nullopt) << "a workspace without id has no shortcut name";
}

// A combination the workspace's shortcut cannot have reads faded and says
// why: another program holds it, or a shortcut bound earlier keeps it.
TEST(WorkspaceCardModel, TheShortcutTagSaysWhyItsCombinationDoesNothing) {
    WorkspaceCardRig rig;
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = "Mail";
    const ShortcutName name = ShortcutName::workspace(*workspace.id);
    const auto tagOf = [&] {
        const auto title = [](const ShortcutName& other) { return "title of " + other.rawValue(); };
        return WorkspaceCard::make(workspace, WorkspaceVisualStyle::forReason(std::nullopt), rig.registry, false, true,
                                   title)
            .shortcutTag;
    };
    rig.registry.setEnabled(true);
    rig.registry.onKeyDown(ShortcutName::leftThird(), [] {});
    rig.registry.onKeyDown(name, [] {});
    rig.hotKeys.holdElsewhere(KeyCombination{122, modifier::command});
    struct Case {
        const char* what;
        Shortcut shortcut;
        ShortcutTagText tag;
    };
    const Case cases[] = {
        {"free", Shortcut(1, kControlOption), {"Ctrl+Alt+S", true, std::nullopt}},
        {"held elsewhere", Shortcut(122, modifier::command),
         {"Super+F1", true, "Super+F1 is used by another program"}},
        {"Left Third's", Shortcut(2, kControlOption), {"Ctrl+Alt+D", true, "Ctrl+Alt+D is kept by title of leftThird"}},
    };
    for (const Case& c : cases) {
        rig.registry.setShortcut(c.shortcut, name);
        EXPECT_EQ(tagOf(), c.tag) << c.what;
    }
}

TEST(WorkspaceCardModel, OnlyAGlobalWorkspaceCarriesTheGlobalBadge) {
    WorkspaceCardRig rig;
    Workspace global;
    global.id = Uuid::random();
    Workspace inSpace = global;
    inSpace.spaceId = Uuid::random();
    const auto style = WorkspaceVisualStyle::forReason(std::nullopt);
    EXPECT_TRUE(WorkspaceCard::make(global, style, rig.registry, true, true).showsGlobalBadge);
    EXPECT_FALSE(WorkspaceCard::make(inSpace, style, rig.registry, true, true).showsGlobalBadge);
    EXPECT_TRUE(WorkspaceCard::make(global, style, rig.registry, true, true).isOnNamedSpace);
}

}  // namespace
}  // namespace quorvale
