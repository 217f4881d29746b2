// Tests of the conflict finder: who is reported first, who is left out, and what never matches.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_conflicts.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {


const Uuid kSpaceA = *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001");
const Uuid kSpaceB = *Uuid::parse("BBBBBBBB-0000-0000-0000-000000000002");
const Uuid kGlobal = *Uuid::parse("00000000-0000-0000-0000-00000000000F");
const Uuid kWork1 = *Uuid::parse("11111111-0000-0000-0000-000000000001");
const Uuid kWork2 = *Uuid::parse("11111111-0000-0000-0000-000000000002");
const Uuid kWork3 = *Uuid::parse("11111111-0000-0000-0000-000000000003");
const Uuid kLayout1 = *Uuid::parse("22222222-0000-0000-0000-000000000001");

// ⌘1 … ⌘5 on the main-row digit keys.
constexpr KeyCombination kCmd1{18, modifier::command};
constexpr KeyCombination kCmd2{19, modifier::command};
constexpr KeyCombination kCmd3{20, modifier::command};
constexpr KeyCombination kCmd4{21, modifier::command};
constexpr KeyCombination kCmd5{23, modifier::command};

Shortcut shortcutOf(const KeyCombination& combination) {
    return Shortcut(combination.keyCode, combination.modifiers);
}

// query: excluded workspace, space and layout, the workspaces' space, and
// whether the global space's workspaces count too.
struct ConflictCase {
    const char* what;
    KeyCombination candidate;
    ShortcutConflictQuery query;
    std::optional<ShortcutConflict> expected;
};

class ShortcutConflictsTest : public ::testing::Test {
protected:
    ShortcutConflictsTest() {
        owners_.workspaces = {
            {std::nullopt, "No id", shortcutOf(kCmd5), kSpaceA},
            {kWork1, "Writing", shortcutOf(kCmd1), kSpaceA},
            {kWork2, "Also ⌘1", shortcutOf(kCmd1), kSpaceA},
            {kWork3, "Global desk", shortcutOf(kCmd2), std::nullopt},
            // Stored with a caps-lock bit: never equal to a candidate.
            {Uuid::random(), "Caps", Shortcut(kCmd4.keyCode, kCmd4.modifiers | modifier::capsLock), kSpaceA},
            {Uuid::random(), "No shortcut", std::nullopt, kSpaceA},
        };
        owners_.spaces = {
            {kGlobal, "Global", std::nullopt, std::nullopt},
            {kSpaceB, "Play", shortcutOf(kCmd1), std::nullopt},
            {kSpaceA, "Work", shortcutOf(kCmd3), std::nullopt},
        };
        owners_.layouts = {
            {kLayout1, "Three columns", shortcutOf(kCmd3), std::nullopt},
            {Uuid::random(), "Wide left", shortcutOf(kCmd4), std::nullopt},
        };
    }

    std::optional<ShortcutConflict> find(const KeyCombination& candidate, const ShortcutConflictQuery& query = {}) {
        return findShortcutConflict(registry_, candidate, owners_, query);
    }

    sim::SimHotKeys hotKeys_;
    UserDefaults defaults_;
    NotificationCenter center_;
    testing::LogCapture log_;
    ShortcutRegistry registry_{hotKeys_, defaults_, center_, log_.service()};
    ShortcutOwners owners_;
};

TEST_F(ShortcutConflictsTest, ReportsTheFirstOwnerInPrecedenceOrder) {
    // query: excluded workspace, space and layout, then the workspaces' space.
    const ConflictCase cases[] = {
        {"a predefined default, before any item", {123, kControlOption}, {}, ShortcutConflict{"predefined", "leftHalf"}},
        // Only the command bit tells these two apart.
        {"the display move beside it", {124, kControlOption | modifier::command}, {}, ShortcutConflict{"predefined", "moveToNextDisplay"}},
        {"quitApp's own default", {12, modifier::shift | kControlOption}, {}, ShortcutConflict{"predefined", "quitApp"}},
        // Only hot-key bits of the candidate count.
        {"candidate with caps lock", {123, kControlOption | modifier::capsLock}, {}, ShortcutConflict{"predefined", "leftHalf"}},
        {"newLayout is not predefined", {37, kControlOption}, {}, std::nullopt},
        {"first workspace in store order", kCmd1, {}, ShortcutConflict{"workspace", "Writing"}},
        {"the edited workspace is left out", kCmd1, {kWork1, {}, {}, {}},
         ShortcutConflict{"workspace", "Also ⌘1"}},
        {"both workspaces left out or excluded: the space", kCmd1,
         {kWork1, {}, {}, kSpaceB}, ShortcutConflict{"space", "Play"}},
        {"a global-space workspace", kCmd2, {}, ShortcutConflict{"workspace", "Global desk"}},
        {"not compared within a space", kCmd2, {{}, {}, {}, kSpaceA}, std::nullopt},
        {"a workspace without an id", kCmd5, {}, std::nullopt},
        {"a stored extra bit never matches", kCmd4, {}, ShortcutConflict{"layout", "Wide left"}},
        {"a space before a layout", kCmd3, {}, ShortcutConflict{"space", "Work"}},
        {"the edited space is left out", kCmd3, {{}, kSpaceA, {}, {}},
         ShortcutConflict{"layout", "Three columns"}},
        // Layouts of every space count, whatever space the workspaces are limited to.
        {"layouts ignore the space filter", kCmd3, {{}, kSpaceA, {}, kSpaceB},
         ShortcutConflict{"layout", "Three columns"}},
        {"the edited layout is left out", kCmd3, {{}, kSpaceA, kLayout1, {}},
         std::nullopt},
        {"nobody has it", {7, modifier::command}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.candidate, c.query), c.expected) << c.what;
    }
    // The finder logs nothing; its callers do.
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(ShortcutConflictsTest, GlobalWorkspacesCountInEverySpaceWhenAskedFor) {
    const ConflictCase cases[] = {
        {"a global workspace within a space", kCmd2, {{}, {}, {}, kSpaceA, true},
         ShortcutConflict{"workspace", "Global desk"}},
        {"no space given: every workspace anyway", kCmd2, {{}, {}, {}, {}, true},
         ShortcutConflict{"workspace", "Global desk"}},
        {"the edited global workspace is still left out", kCmd2, {kWork3, {}, {}, kSpaceA, true}, std::nullopt},
        {"another space's workspaces stay out", kCmd1, {{}, {}, {}, kSpaceB, true},
         ShortcutConflict{"space", "Play"}},
        {"the space's own workspaces first, in store order", kCmd1, {{}, {}, {}, kSpaceA, true},
         ShortcutConflict{"workspace", "Writing"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.candidate, c.query), c.expected) << c.what;
    }
}

TEST_F(ShortcutConflictsTest, PredefinedNamesAnswerWithWhatTheRegistryHoldsNow) {
    registry_.setShortcut(std::nullopt, ShortcutName::leftHalf());
    registry_.setShortcut(shortcutOf(kCmd1), ShortcutName::commandPalette());
    // Cleared by the user: no longer reported, though its default matches.
    EXPECT_EQ(find({123, kControlOption}), std::nullopt);
    // Now a predefined name holds ⌘1, and it comes before the workspace.
    EXPECT_EQ(find(kCmd1), (ShortcutConflict{"predefined", "commandPalette"}));
    // Predefined names are never excluded, even with every item excluded,
    // but for the one being recorded, which holds the candidate already: the
    // next owner is reported.
    EXPECT_EQ(find(kCmd1, {kWork1, kSpaceB, kLayout1, kSpaceA}), (ShortcutConflict{"predefined", "commandPalette"}));
    EXPECT_EQ(find(kCmd1, {.excludeName = ShortcutName::commandPalette()}), (ShortcutConflict{"workspace", "Writing"}));
}

}  // namespace
}  // namespace quorvale
