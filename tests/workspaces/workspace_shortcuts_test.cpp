// Tests of a workspace's shortcut kept in step in the record, the registry and the hot keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::WorkspaceRig;
using testing::makeWorkspace;

// Puts "Other" at index 0 and "Mail" at index 1, so an update that took the first workspace
// instead of matching the id would show. A test calls updateWorkspaceShortcut and then compares
// the record in memory through mail(), the stored text through storedMail(), the registry, and the
// grabbed hot keys. The log is cleared after set-up, so the messages a test sees come from its own
// calls.
class WorkspaceShortcuts : public ::testing::Test {
protected:
    WorkspaceShortcuts() {
        service().addWorkspace(makeWorkspace("Other"));
        service().addWorkspace(makeWorkspace("Mail", id_));
        // As the shortcut service does once the list changed: a handler for
        // the workspace's name, so the registry grabs its hot key.
        rig_.registry.setEnabled(true);
        rig_.registry.onKeyDown(ShortcutName::workspace(id_), [this] { ++presses_; });
        rig_.log.clear();
        // Saves are counted from here, so those posted during set-up do not matter. Menu refreshes
        // have no such baseline: the tests compare them with plain 0, 1 or 2, so set-up must not
        // post any.
        saves_ = rig_.saveNotifications;
    }

    WorkspaceService& service() { return rig_.service(); }
    const Workspace& mail() { return service().workspaces->at(1); }
    // Decodes the stored text anew on each call, so it shows what was written, not what is held in
    // memory. Empty when no stored record has the id.
    std::optional<Workspace> storedMail() {
        for (const auto& w : WorkspaceService::decodeWorkspaces(*rig_.storedText()).workspaces) {
            if (w.id == id_) return w;
        }
        return std::nullopt;
    }
    std::vector<std::string> messages() { return rig_.log.messages("WorkspaceService"); }
    bool logged(const std::string& message) { return rig_.log.logged("WorkspaceService", message); }

    const Uuid id_ = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    WorkspaceRig rig_;
    int presses_ = 0;
    int saves_ = 0;
};

// Command (0x100000) and shift (0x20000) combine to 0x120000, which is the 1179648 in the log
// lines.
TEST_F(WorkspaceShortcuts, SettingStoresTheRecordAndTheRegistryAndGrabsTheHotKey) {
    service().updateWorkspaceShortcut(id_, 46, modifier::command | modifier::shift);

    EXPECT_EQ(mail().shortcutKeyCode, 46);
    EXPECT_EQ(mail().shortcutModifiers, modifier::command | modifier::shift);
    ASSERT_TRUE(storedMail().has_value());
    EXPECT_EQ(storedMail()->shortcutKeyCode, 46);
    EXPECT_EQ(rig_.registered(id_), Shortcut(46, modifier::command | modifier::shift));
    // The press has to travel from the grabbed hot key through the registry to the fixture's
    // handler, so presses_ proves more than a stored value would.
    EXPECT_TRUE(rig_.hotKeys.press(KeyCombination{46, modifier::command | modifier::shift}));
    EXPECT_EQ(presses_, 1);
    EXPECT_EQ(rig_.saveNotifications, saves_ + 1);
    EXPECT_EQ(rig_.menuRefreshNotifications, 1);

    EXPECT_TRUE(logged("updateWorkspaceShortcut called for workspace ID 3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
    EXPECT_TRUE(logged("keyCode=46 (0x2E), modifiers=1179648 (0x120000)"));
    EXPECT_TRUE(logged("Found workspace at index 1: 'Mail'"));
    EXPECT_TRUE(logged("Updating shortcut from keyCode=nil, modifiers=nil"));
    EXPECT_TRUE(logged("to keyCode=46, modifiers=1179648"));
    EXPECT_TRUE(logged("Shortcut display string: 'Shift+Super+M'"));
    EXPECT_TRUE(logged("  Shortcut name: workspace_3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
    EXPECT_TRUE(logged("Updated shortcut for workspace 'Mail': keyCode=46, modifiers=1179648"));
    EXPECT_EQ(messages().back(), "updateWorkspaceShortcut completed for workspace 'Mail'");
    EXPECT_FALSE(rig_.log.contains("Failed to set shortcut in registry"));
}

TEST_F(WorkspaceShortcuts, TheSameValuesAgainStillSaveRewriteAndRefresh) {
    service().updateWorkspaceShortcut(id_, 46, modifier::command);
    // Someone cleared the registry behind the record's back.
    rig_.registry.setShortcut(std::nullopt, ShortcutName::workspace(id_));
    // Drops the first update's messages, so the completion line checked below must come from the
    // second call.
    rig_.log.clear();

    service().updateWorkspaceShortcut(id_, 46, modifier::command);

    EXPECT_TRUE(logged("No change needed, shortcut is already set to these values"));
    EXPECT_EQ(rig_.registered(id_), Shortcut(46, modifier::command));
    // Two updates, two saves: equal values do not end the call early, which is also why the
    // cleared registry entry is back.
    EXPECT_EQ(rig_.saveNotifications, saves_ + 2);
    EXPECT_EQ(rig_.menuRefreshNotifications, 2);
    EXPECT_TRUE(logged("updateWorkspaceShortcut completed for workspace 'Mail'"));
}

TEST_F(WorkspaceShortcuts, ClearingRemovesBothAndFreesTheHotKey) {
    service().updateWorkspaceShortcut(id_, 46, modifier::command);
    // Key code 0 together with modifiers 0 is the request to clear.
    service().updateWorkspaceShortcut(id_, 0, 0);

    EXPECT_FALSE(mail().shortcutKeyCode.has_value());
    EXPECT_FALSE(mail().shortcutModifiers.has_value());
    EXPECT_FALSE(storedMail()->shortcutKeyCode.has_value());
    EXPECT_FALSE(rig_.registered(id_).has_value());
    EXPECT_TRUE(rig_.hotKeys.registered().empty());
    EXPECT_FALSE(rig_.hotKeys.press(KeyCombination{46, modifier::command}));
    EXPECT_TRUE(logged("Clearing shortcut for workspace 'Mail'"));
    EXPECT_TRUE(logged("Updated shortcut for workspace 'Mail': keyCode=0, modifiers=0"));
    EXPECT_TRUE(logged("Verified: no shortcut registered for workspace_3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
}

// The record has no shortcut while the registry has one. An update that stopped because the record
// was already empty would leave that key registered.
TEST_F(WorkspaceShortcuts, ClearingAWorkspaceWithoutShortcutStillClearsTheRegistry) {
    rig_.registry.setShortcut(Shortcut(46, modifier::command), ShortcutName::workspace(id_));
    service().updateWorkspaceShortcut(id_, 0, 0);
    EXPECT_TRUE(logged("Updating shortcut from keyCode=nil, modifiers=nil"));
    EXPECT_TRUE(logged("to keyCode=0, modifiers=0"));
    EXPECT_FALSE(rig_.registered(id_).has_value());
    EXPECT_EQ(rig_.menuRefreshNotifications, 1);
}

// A clear takes both values at 0. Here the modifiers are 0x100000, so key code 0 is stored as a
// real key.
TEST_F(WorkspaceShortcuts, KeyCodeZeroWithCommandIsAShortcutNotAClear) {
    service().updateWorkspaceShortcut(id_, 0, modifier::command);
    EXPECT_EQ(mail().shortcutKeyCode, 0);
    EXPECT_EQ(rig_.registered(id_), Shortcut(0, modifier::command));
    const auto all = messages();
    const auto breakdown = std::find(all.begin(), all.end(), "Modifier flags breakdown:");
    ASSERT_NE(breakdown, all.end());
    // The five messages right after the heading, in order.
    EXPECT_EQ(std::vector<std::string>(breakdown + 1, breakdown + 6),
              (std::vector<std::string>{"  Control: false", "  Option: false", "  Shift: false", "  Command: true",
                                        "  Raw value: 1048576 (0x100000)"}));
}

// The other half of the rule: modifiers 0 with key code 122 is no clear either, and the 0 is kept
// as a value instead of becoming absent.
TEST_F(WorkspaceShortcuts, AKeyWithoutModifiersIsStoredAndRegisteredUnchanged) {
    service().updateWorkspaceShortcut(id_, 122, 0);
    EXPECT_EQ(mail().shortcutKeyCode, 122);
    EXPECT_EQ(mail().shortcutModifiers, 0u);
    EXPECT_EQ(rig_.registered(id_), Shortcut(122, 0));
}

// The random id belongs to neither workspace, so the call must end before it saves, refreshes the
// menu or touches the registry.
TEST_F(WorkspaceShortcuts, AnUnknownIdChangesAndPostsNothing) {
    const Uuid other = Uuid::random();
    service().updateWorkspaceShortcut(other, 46, modifier::command);
    EXPECT_TRUE(logged("Failed to update workspace shortcut: ID " + other.uuidString() + " not found."));
    EXPECT_EQ(rig_.saveNotifications, saves_);
    EXPECT_EQ(rig_.menuRefreshNotifications, 0);
    EXPECT_FALSE(rig_.registered(other).has_value());
    EXPECT_FALSE(mail().shortcutKeyCode.has_value());
}

}  // namespace
}  // namespace quorvale
