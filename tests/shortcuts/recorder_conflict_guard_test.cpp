// Tests of the recorder's conflict guard: what a refused combination gives way to, what the user is told, and who is asked.
#include "shortcuts/recorder_conflict_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// The combinations below share these modifiers and differ in the key code alone, so the notices
// differ only in their last letter.
constexpr std::uint64_t kControlOptionShift = kControlOption | modifier::shift;
const Shortcut kJ{38, kControlOptionShift};
const Shortcut kK{40, kControlOptionShift};
const Shortcut kU{32, kControlOptionShift};
// Another item's: the workspace "Mail" has it.
const Shortcut kTaken{7, kControlOptionShift};
// The same identifier as the excluded space in make(): the name being recorded belongs to the item
// being edited.
const ShortcutName kName = ShortcutName::space(*Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001"));
const ShortcutConflict kMail{"workspace", "Mail"};

// Puts the guard on a registry with simulated hot keys and a conflict finder that knows one taken
// combination. What the guard asks, tells and reports lands in the three lists at the end.
struct RecorderConflictGuardTest : ::testing::Test {
    // None: the guard reads what the name held when the recording started.
    std::optional<std::function<std::optional<Shortcut>()>> working;

    // Reads `working` at the time of the call, so a test sets that first. Left unset, it becomes
    // an empty function, which stands for a caller without a working combination of its own. A
    // second call replaces the guard, and record() needs one to exist.
    RecorderConflictGuard& make() {
        ShortcutConflictQuery query;
        query.excludeSpaceId = *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001");
        guard.emplace(RecorderConflictGuardParts{
            .registry = registry,
            .name = kName,
            .findConflict =
                [this](const KeyCombination& candidate, const ShortcutConflictQuery& asked) {
                    // Kept for kTaken and free combinations alike, so the list also shows when
                    // nobody was asked.
                    queries.push_back(asked);
                    return ShortcutConverter::toShortcut(candidate) == kTaken ? std::optional(kMail) : std::nullopt;
                },
            .query = query,
            .showNotice = [this](std::optional<std::string> text) { notices.push_back(std::move(text)); },
            .workingShortcut = working.value_or(nullptr),
            .checked =
                [this](const std::optional<Shortcut>& shortcut, const std::optional<ShortcutConflict>& conflict) {
                    checks.push_back({shortcut, conflict});
                },
        });
        return *guard;
    }
    // What the recorder does: starts, stores the combination itself, then reports it.
    void record(std::optional<Shortcut> shortcut) {
        // Must come before the store: the next line overwrites what the name held, and that is
        // what a clash has to give back.
        guard->recordingStarted();
        registry.setShortcut(shortcut, kName);
        guard->recorded(shortcut);
    }

    sim::SimHotKeys hotKeys;
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    // Built from the four members above, so they have to be declared before it. The guard comes
    // after, so it is destroyed while the registry still exists.
    ShortcutRegistry registry{hotKeys, defaults, center, log.service()};
    std::optional<RecorderConflictGuard> guard;
    std::vector<ShortcutConflictQuery> queries;
    std::vector<std::optional<std::string>> notices;
    std::vector<std::pair<std::optional<Shortcut>, std::optional<ShortcutConflict>>> checks;
};

TEST_F(RecorderConflictGuardTest, AClashGivesTheNameItsWorkingCombinationBackAndSaysWhoHasTheRefusedOne) {
    // The working combination is an optional inside an optional. The outer one empty means that
    // the parts give no function, so the registry's value counts; the inner one empty means that
    // there is a function and it says the item has none.
    struct Case {
        const char* what;
        // What the name holds when the recording starts.
        std::optional<Shortcut> held;
        // The item's working combination, when the parts give one.
        std::optional<std::optional<Shortcut>> working;
        std::optional<Shortcut> recorded;
        std::optional<Shortcut> kept;
        std::optional<std::string> notice;
    };
    // In the fourth row the name holds kU, the item's working combination is kJ and kTaken is
    // recorded: kJ comes back, not kU. In the fifth the item has none, so the name ends up empty
    // although it held kU.
    const std::vector<Case> cases{
        {"a free combination stands", kJ, std::nullopt, kK, kK, std::nullopt},
        {"a clash gives back what the name held", kJ, std::nullopt, kTaken, kJ,
         "Ctrl+Alt+Shift+X is used by the workspace \u201CMail\u201D. Kept Ctrl+Alt+Shift+J."},
        {"a clash with nothing held before empties the name", std::nullopt, std::nullopt, kTaken, std::nullopt,
         "Ctrl+Alt+Shift+X is used by the workspace \u201CMail\u201D."},
        {"the working combination, not the registry's unsaved one", kU, std::optional(kJ), kTaken, kJ,
         "Ctrl+Alt+Shift+X is used by the workspace \u201CMail\u201D. Kept Ctrl+Alt+Shift+J."},
        {"no working combination: the name is emptied", kU, std::optional<Shortcut>(), kTaken, std::nullopt,
         "Ctrl+Alt+Shift+X is used by the workspace \u201CMail\u201D."},
        {"a free combination stands whatever works", kU, std::optional(kJ), kK, kK, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.working) {
            working = [kept = *c.working] { return kept; };
        } else {
            working.reset();
        }
        // Made anew for each row, after `working` is set, because the guard takes the function
        // when it is built.
        make();
        registry.setShortcut(c.held, kName);
        // The lists are emptied after the setup, so the counts below cover the one recording.
        notices.clear();
        checks.clear();
        queries.clear();

        record(c.recorded);
        EXPECT_EQ(registry.getShortcut(kName), c.kept);
        // A free combination also gives one entry, an empty one, which takes down a notice that
        // may still be showing.
        EXPECT_EQ(notices, std::vector<std::optional<std::string>>{c.notice}) << "told once";
        ASSERT_EQ(checks.size(), 1u);
        // The report carries the combination that was recorded, even where the name has gone back
        // to another.
        EXPECT_EQ(checks[0].first, c.recorded);
        EXPECT_EQ(checks[0].second, c.notice ? std::optional(kMail) : std::nullopt);
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].excludeSpaceId, Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001"))
            << "the edited item never clashes with itself";
    }
}

// One guard goes through four recordings, and each start reads the name afresh. kK stands, so the
// first clash gives kK back; the clear empties the name, so the second clash has nothing to give
// back and its notice has no "Kept" part.
TEST_F(RecorderConflictGuardTest, AnEarlierRecordingInTheSameWindowIsWhatALaterClashKeeps) {
    make();
    record(kK);
    record(kTaken);
    EXPECT_EQ(registry.getShortcut(kName), kK);
    record(std::nullopt);
    record(kTaken);
    EXPECT_EQ(registry.getShortcut(kName), std::nullopt) << "a clear in between leaves nothing to keep";
    EXPECT_EQ(notices, (std::vector<std::optional<std::string>>{
                           std::nullopt,
                           "Ctrl+Alt+Shift+X is used by the workspace \u201CMail\u201D. Kept Ctrl+Alt+Shift+K.",
                           std::nullopt,
                           "Ctrl+Alt+Shift+X is used by the workspace \u201CMail\u201D.",
                       }))
        << "each recording or clear withdraws the notice before";
    // Four recordings less the clear, which has no combination to look up.
    EXPECT_EQ(queries.size(), 3u) << "a clear asks nobody";
}

}  // namespace
}  // namespace quorvale
