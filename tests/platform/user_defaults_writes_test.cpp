// Tests of when the settings file is written: only for a change, once per turn of the main queue, a change group
// whole, never lost at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// A store on a file of its own, counting the writes of that file (each
// atomic write passes the hook once, before its rename).
class UserDefaultsWritesTest : public ::testing::Test {
protected:
    // The prefix differs from that of the value file tests, so equal test names in the two suites
    // would still not share a folder.
    void SetUp() override {
        folder_ = fs::path(std::getenv("HOME")) /
                  ("user-defaults-writes-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        file_ = folder_ / "defaults.json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The hook is set after the construction and refers to this fixture, so a store from here must
    // not outlive it. All stores opened in one test add to the same counter.
    std::unique_ptr<UserDefaults> open() {
        auto defaults = std::make_unique<UserDefaults>(file_);
        defaults->setBeforeRenameHookForTesting([this](const fs::path&) { ++writes_; });
        return defaults;
    }
    Json fileJson() const { return Json::parse(atomicfile::read(file_).value()); }

    fs::path folder_;
    fs::path file_;
    int writes_ = 0;
};

TEST_F(UserDefaultsWritesTest, SettingAKeyToTheValueItHoldsWritesNothing) {
    {
        // The block destroys this store before the second one loads, so the second starts from
        // what is on disk.
        auto first = open();
        first->setBool("flag", true);
        first->setInteger("count", 5);
        first->setDouble("ratio", 0.5);
        first->setString("name", "left");
        first->setStringArray("list", {"a", "b"});
        first->setData("blob", {1, 2, 3});
    }
    // Read back from the file, where an integer comes back unsigned.
    auto defaults = open();
    struct Case {
        const char* what;
        std::function<void()> set;
        int writes;
    };
    // The rows run in order on one store, so those that expect no write come before those that
    // change the same keys. The JSON library compares 5 and 5.0 as equal, so a store that went by
    // that comparison alone would miss the write expected for the integer set as a fraction.
    const Case cases[] = {
        {"the same flag", [&] { defaults->setBool("flag", true); }, 0},
        {"the same integer", [&] { defaults->setInteger("count", 5); }, 0},
        {"the same fraction", [&] { defaults->setDouble("ratio", 0.5); }, 0},
        {"the same text", [&] { defaults->setString("name", "left"); }, 0},
        {"the same list", [&] { defaults->setStringArray("list", {"a", "b"}); }, 0},
        {"the same bytes", [&] { defaults->setData("blob", {1, 2, 3}); }, 0},
        {"no key removed", [&] { defaults->removeObject("absent"); }, 0},
        {"the integer as a fraction, which the file writes differently", [&] { defaults->setDouble("count", 5); }, 1},
        {"another text", [&] { defaults->setString("name", "right"); }, 1},
        {"a key removed", [&] { defaults->removeObject("flag"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The six changes made by the first store were counted too, so the counter starts anew for
        // each row.
        writes_ = 0;
        c.set();
        EXPECT_EQ(writes_, c.writes);
    }
    EXPECT_EQ(fileJson()["name"], "right");
    EXPECT_EQ(fileJson()["count"], 5.0);
    EXPECT_FALSE(fileJson().contains("flag"));
}

TEST_F(UserDefaultsWritesTest, TheChangesOfOneTurnOfTheMainQueueAreOneWrite) {
    // Declared before the store and so destroyed after it. The store never holds a scheduler that
    // is already gone.
    sim::SimScheduler scheduler;
    auto defaults = open();
    defaults->coalesceWritesOn(&scheduler);

    defaults->setBool("dragToSnapEnabled", true);
    defaults->setInteger("gap", 8);
    defaults->setString("theme", "dark");
    // Removing an absent key changes nothing, and it must not spoil the single write of the three
    // real changes.
    defaults->removeObject("absent");
    EXPECT_EQ(writes_, 0) << "nothing is written before the turn ends";
    EXPECT_EQ(defaults->integer("gap"), 8) << "reads see the change at once";

    scheduler.runUntilIdle();
    EXPECT_EQ(writes_, 1);
    EXPECT_EQ(fileJson(), (Json{{"dragToSnapEnabled", true}, {"gap", 8}, {"theme", "dark"}}));

    // A later change is a write of its own; one that changes nothing is none.
    defaults->setInteger("gap", 8);
    // The value was 8 already, so the turn ends without a write and the count stays at 1.
    scheduler.runUntilIdle();
    EXPECT_EQ(writes_, 1);
    defaults->setInteger("gap", 12);
    defaults->removeObject("theme");
    scheduler.runUntilIdle();
    EXPECT_EQ(writes_, 2);
    EXPECT_EQ(fileJson(), (Json{{"dragToSnapEnabled", true}, {"gap", 12}}));
    // Once the last change is on disk, no timer may stay behind.
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST_F(UserDefaultsWritesTest, WritesStillPendingAreMadeAtExit) {
    // The exit step takes the owning pointer by reference, so that one row can destroy the store
    // itself.
    struct Case {
        const char* how;
        std::function<void(std::unique_ptr<UserDefaults>&)> exit;
    };
    const Case cases[] = {
        {"the program stops coalescing before its scheduler goes",
         [](std::unique_ptr<UserDefaults>& defaults) { defaults->coalesceWritesOn(nullptr); }},
        {"the store goes first", [](std::unique_ptr<UserDefaults>& defaults) { defaults.reset(); }},
        {"an explicit synchronisation", [](std::unique_ptr<UserDefaults>& defaults) { defaults->synchronize(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove_all(folder_);
        writes_ = 0;
        {
            sim::SimScheduler scheduler;
            auto defaults = open();
            defaults->coalesceWritesOn(&scheduler);
            defaults->setInteger("gap", 8);
            defaults->setString("theme", "dark");
            c.exit(defaults);
            // Checked before the scheduler runs, so the write must have been made within the exit
            // step and not by the posted work.
            EXPECT_EQ(writes_, 1);
            // The posted write finds nothing left to write.
            scheduler.runUntilIdle();
            EXPECT_EQ(writes_, 1);
            // In one row the store no longer exists. In the others it lets go of the scheduler
            // before the block ends.
            if (defaults) defaults->coalesceWritesOn(nullptr);
        }
        // Read after the store and the scheduler are both gone, so this is what a next start of
        // the program would find.
        EXPECT_EQ(fileJson(), (Json{{"gap", 8}, {"theme", "dark"}}));
    }
}

TEST_F(UserDefaultsWritesTest, TheChangesOfAGroupAreOneWriteAfterItEnds) {
    struct Case {
        const char* how;
        bool coalesced;
    };
    // Outside a group the first mode writes at every setter and the second at the end of the turn.
    // The group must hold back both.
    for (const Case c : {Case{"written at every change", false}, Case{"written once per turn", true}}) {
        SCOPED_TRACE(c.how);
        fs::remove_all(folder_);
        writes_ = 0;
        sim::SimScheduler scheduler;
        auto defaults = open();
        if (c.coalesced) defaults->coalesceWritesOn(&scheduler);
        {
            // It needs a name: an unnamed group would be destroyed at the end of this statement,
            // and the changes below would fall outside it.
            const UserDefaults::ChangeGroup group(*defaults);
            defaults->setInteger("gap", 8);
            // Ends a turn in the middle of the group. A write already posted for "gap" must not go
            // out here without "theme".
            scheduler.runUntilIdle();
            defaults->setString("theme", "dark");
            EXPECT_EQ(writes_, 0) << "written before the group ended";
            EXPECT_EQ(defaults->integer("gap"), 8) << "reads see the change at once";
        }
        // With coalescing, this run lets the held write go out. Without it there is nothing more
        // to do, and the count must still be 1.
        scheduler.runUntilIdle();
        EXPECT_EQ(writes_, 1);
        EXPECT_EQ(fileJson(), (Json{{"gap", 8}, {"theme", "dark"}}));
        defaults->coalesceWritesOn(nullptr);
    }
}

// The workspace list's save writes the whole store from a background task:
// begun while an import's settings change, it must not store half of them.
TEST_F(UserDefaultsWritesTest, AWriteFromAnotherThreadDuringAGroupStoresAllOfItOrNone) {
    sim::SimScheduler scheduler;
    auto defaults = open();
    defaults->coalesceWritesOn(&scheduler);
    // Whether each write of the store's file held the group's two keys.
    std::vector<std::pair<bool, bool>> written;
    // Replaces the counting hook from open(). It reads the temporary file before the rename, so
    // each write is judged by the bytes about to become the settings file.
    defaults->setBeforeRenameHookForTesting([&](const fs::path& temporary) {
        const Json file = Json::parse(atomicfile::read(temporary).value());
        written.emplace_back(file.contains("gap"), file.contains("theme"));
    });
    // Declared outside the block so that it can be joined after the group ends. A join inside
    // would never return if the thread's write waits for the end of the group.
    std::thread saver;
    {
        const UserDefaults::ChangeGroup group(*defaults);
        defaults->setInteger("gap", 8);
        // This setter runs while the group has set "gap" but not yet "theme". A write let through
        // at this point would be recorded as true and false, which the loop below rejects.
        saver = std::thread([&] { defaults->setData("list", UserDefaults::Data(40'000, 3)); });
        // The list is set before its write is asked.
        while (!defaults->contains("list")) std::this_thread::yield();
        defaults->setString("theme", "dark");
    }
    // Joined before the record is read, so the thread can no longer add to it.
    saver.join();
    scheduler.runUntilIdle();
    // Without any recorded write the loop below would pass without checking anything.
    ASSERT_FALSE(written.empty());
    // A write with neither key is as good as one with both, since it only came before the group
    // took effect.
    for (const auto& [gap, theme] : written) EXPECT_EQ(gap, theme) << "a write held half of the group";
    const Json file = fileJson();
    EXPECT_TRUE(file.contains("gap") && file.contains("theme") && file.contains("list")) << file.dump();
    defaults->coalesceWritesOn(nullptr);
}

}  // namespace
}  // namespace quorvale
