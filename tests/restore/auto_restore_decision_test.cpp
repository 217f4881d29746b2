// The automatic restore's decision: every rule in its order, the cooldown's edge and the missing-display memory.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "restore/auto_restore_decision.h"

namespace quorvale {
namespace {

using Type = DisplayChangeType;

// Checks decideAutoRestore, which turns one snapshot of the situation into an answer: whether to
// restore, the missing-display bit to remember, and a reason. The table test covers single
// evaluations, each row starting from base() and changing a few fields through with(). Rows where
// several rules could apply show by their reason which one comes first. The second test chains
// evaluations, passing the bit from each answer into the next input.
const Uuid spaceA = *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001");
const Uuid spaceB = *Uuid::parse("BBBBBBBB-0000-0000-0000-000000000002");

// Without a space the workspace is global and fits whichever space is active. The name matters
// too, since several expected reasons quote 'Work'.
Workspace work(std::optional<Uuid> space = std::nullopt) {
    Workspace w;
    w.id = *Uuid::parse("11111111-2222-3333-4444-555555555555");
    w.name = "Work";
    w.spaceId = space;
    return w;
}

// Feature on, nothing running, no earlier trigger, the workspace global and
// its displays all present: the base every case changes one or two things of.
AutoRestoreDecisionInput base() {
    AutoRestoreDecisionInput in;
    in.enabled = true;
    // A fixed clock, in seconds, that the rows set their last trigger against: 997.1 is 2.9 s ago
    // and still blocked, 997 is exactly 3 s ago and allowed, and 1005 lies ahead, giving -5 s,
    // which also counts as within the cooldown.
    in.now = Date{1000};
    in.workspace = work();
    in.changeType = Type::noChange;
    return in;
}

// The expected answer is written as whether to fire, the new missing-display bit, then the reason.
struct DecisionCase {
    const char* what;
    AutoRestoreDecisionInput input;
    AutoRestoreDecision expected;
};

template <class F>
AutoRestoreDecisionInput with(F change) {
    // Every row changes its own fresh copy, so no row sees another's settings.
    AutoRestoreDecisionInput in = base();
    change(in);
    return in;
}

TEST(AutoRestoreDecisionTest, RulesInOrder) {
    // Refusals up to the space check hand the incoming bit back unchanged, so a display's absence
    // is not forgotten while restores are blocked. Past them, a wake fires whatever the bit was
    // and sets it by whether a display is missing now. Without a wake, only a change of the bit
    // fires: a removed display with the bit false sets it, and displays present with the bit true
    // clear it.
    const std::vector<DecisionCase> cases = {
        {"off, bit kept true", with([](auto& in) { in.enabled = false; in.wasMissing = true; in.changeType = Type::noChange; }),
         {false, true, "feature disabled"}},
        {"off beats everything, even a wake", with([](auto& in) { in.enabled = false; in.didWake = true; in.isRestoring = true; }),
         {false, false, "feature disabled"}},
        {"restore running", with([](auto& in) { in.isRestoring = true; in.wasMissing = true; in.changeType = Type::noChange; }),
         {false, true, "a restoration is already in progress"}},
        {"2.9 s after a trigger", with([](auto& in) { in.lastFireTime = Date{997.1}; in.didWake = true; }),
         {false, false, "within cooldown window"}},
        {"exactly 3.0 s after: the cooldown is over", with([](auto& in) { in.lastFireTime = Date{997}; in.didWake = true; }),
         {true, false, "system woke from sleep"}},
        {"a trigger in the future", with([](auto& in) { in.lastFireTime = Date{1005}; in.wasMissing = true; }),
         {false, true, "within cooldown window"}},
        {"nothing recorded", with([](auto& in) { in.workspace.reset(); in.didWake = true; in.wasMissing = true; }),
         {false, true, "no last-restored workspace on record"}},
        {"another space is active", with([](auto& in) { in.workspace = work(spaceA); in.activeSpaceId = spaceB; in.didWake = true; }),
         {false, false, "'Work' belongs to a different space than the active one"}},
        {"the global space is active", with([](auto& in) { in.workspace = work(spaceA); in.didWake = true; }),
         {false, false, "'Work' belongs to a different space than the active one"}},
        {"its own space is active", with([](auto& in) { in.workspace = work(spaceA); in.activeSpaceId = spaceA; in.didWake = true; }),
         {true, false, "system woke from sleep"}},
        {"a global workspace fits every space", with([](auto& in) { in.activeSpaceId = spaceB; in.didWake = true; }),
         {true, false, "system woke from sleep"}},
        {"no arrangement, wake clears the bit", with([](auto& in) { in.changeType.reset(); in.didWake = true; in.wasMissing = true; }),
         {true, false, "system woke from sleep"}},
        {"no arrangement, display change", with([](auto& in) { in.changeType.reset(); in.wasMissing = true; }),
         {false, true, "'Work' has no saved display arrangement to compare"}},
        {"wake while a display is missing keeps the bit", with([](auto& in) { in.changeType = Type::displayRemoved; in.didWake = true; in.wasMissing = true; }),
         {true, true, "system woke from sleep"}},
        {"wake with everything present", with([](auto& in) { in.didWake = true; in.wasMissing = true; }),
         {true, false, "system woke from sleep"}},
        {"still missing", with([](auto& in) { in.changeType = Type::displayRemoved; in.wasMissing = true; }),
         {false, true, "a display 'Work' needs is still missing"}},
        {"disconnected", with([](auto& in) { in.changeType = Type::displayRemoved; }),
         {true, true, "display disconnected"}},
        {"reconnected (a position change counts as present)", with([](auto& in) { in.changeType = Type::positionChanged; in.wasMissing = true; }),
         {true, false, "display reconnected"}},
        {"nothing to recover", with([](auto& in) { in.changeType = Type::mainDisplayChanged; }),
         {false, false, "displays already present, nothing to recover"}},
    };
    for (const DecisionCase& c : cases) {
        // The reason is compared along with both flags, so a right answer reached through the
        // wrong rule still fails.
        EXPECT_EQ(decideAutoRestore(c.input), c.expected) << c.what;
    }
}

// The memory across evaluations, fed back as the service does: a display
// leaves (one restore), changes while it is away (none), the feature off
// meanwhile keeps the bit, and its return restores once more.
TEST(AutoRestoreDecisionTest, MissingDisplayMemoryAcrossEvaluations) {
    struct Step {
        bool enabled;
        Type type;
        bool fires;
    };
    // Traced through the bit: the first removal fires and sets it, the second finds it set and
    // stays quiet. The third step has the displays back but the feature off, so the bit survives.
    // The fourth can then still fire for the return and clears it, which leaves the fifth nothing
    // to recover.
    const std::vector<Step> steps = {
        {true, Type::displayRemoved, true},  {true, Type::displayRemoved, false}, {false, Type::noChange, false},
        {true, Type::noChange, true},        {true, Type::noChange, false},
    };
    bool bit = false;
    double now = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        AutoRestoreDecisionInput in = base();
        in.enabled = steps[i].enabled;
        in.changeType = steps[i].type;
        in.wasMissing = bit;
        // Time moves on 10 s a step and no last trigger is passed in, so the cooldown plays no
        // part in these results.
        in.now = Date{now += 10};
        const AutoRestoreDecision out = decideAutoRestore(in);
        EXPECT_EQ(out.shouldFire, steps[i].fires) << "step " << i << ": " << out.reason;
        // Carried over after every step, including those that did not fire.
        bit = out.newMissingDisplay;
    }
    EXPECT_FALSE(bit);
}

}  // namespace
}  // namespace quorvale
