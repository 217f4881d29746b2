// Tests of the layout store that loads and writes in the background: the changes asked while it loads follow the hand-over, a change made while a write runs is kept, and a failed write puts the list and the edited layout's shortcut back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "customlayouts/custom_layout_store.h"
#include "platform/notification_center.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

struct LayoutStoreBackgroundTest : ::testing::Test {
    testing::ScratchFolder scratch;
    sim::SimScheduler scheduler;
    sim::SimHotKeys hotKeys;
    UserDefaults registryDefaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry{hotKeys, registryDefaults, center, log.service()};
    UserDefaults onDisk{scratch.path() / "defaults.json"};
    CustomLayoutStore store{onDisk, registry, log.service(), scratch.path() / "kept", &scheduler};

    // The stored list (none) is in before each test.
    LayoutStoreBackgroundTest() { scheduler.runUntilIdle(); }
    ~LayoutStoreBackgroundTest() override { store.waitForSaves(); }

    static CustomLayoutTemplate layout(std::string name) {
        CustomLayoutTemplate l;
        l.id = Uuid::random();
        l.name = std::move(name);
        l.panes = {Rect(0, 0, 1, 1)};
        return l;
    }

    // The names as a fresh store over the same file reads them.
    std::vector<std::string> storedNames() {
        UserDefaults reread(scratch.path() / "defaults.json");
        CustomLayoutStore fresh(reread, registry, log.service(), scratch.path() / "kept");
        std::vector<std::string> names;
        for (const auto& l : fresh.layouts.get()) names.push_back(l.name);
        return names;
    }

    void failWrites(bool fail) {
        if (fail) {
            onDisk.setBeforeRenameHookForTesting([](const fs::path&) { throw std::runtime_error("the disk is full"); });
        } else {
            onDisk.setBeforeRenameHookForTesting({});
        }
    }

    // What whenSaved tells, once the queue has run dry.
    std::optional<std::string> outcome() {
        std::optional<std::optional<std::string>> told;
        store.whenSaved([&](std::optional<std::string> failure) { told = std::move(failure); });
        scheduler.runUntilIdle();
        if (!told) {
            ADD_FAILURE() << "whenSaved never told";
            return "<no answer>";
        }
        return *told;
    }
};

// A store made over a stored list holds no layout until its task has read
// the list; what is asked of it meanwhile is done after the hand-over, in
// order, and nothing is written before it: a save of the empty list it
// holds until then would lose every stored layout.
TEST_F(LayoutStoreBackgroundTest, TheStoredListLoadsOnATaskAndTheChangesAskedMeanwhileFollowTheHandOver) {
    const CustomLayoutTemplate a = layout("A");
    const CustomLayoutTemplate b = layout("B");
    store.layouts.set({a, b});
    store.save();
    ASSERT_EQ(outcome(), std::nullopt);

    UserDefaults reopened{scratch.path() / "defaults.json"};
    CustomLayoutStore loading{reopened, registry, log.service(), scratch.path() / "kept", &scheduler};
    EXPECT_TRUE(loading.isLoading());
    EXPECT_TRUE(loading.layouts.get().empty());
    loading.deleteLayouts({a.id});
    loading.addLayouts({layout("C")});
    loading.save();
    std::optional<std::optional<std::string>> told;
    loading.whenSaved([&](const std::optional<std::string>& failure) { told = failure; });
    bool loaded = false;
    loading.whenLoaded([&] { loaded = !loading.layouts.get().empty(); });
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B"}));

    scheduler.runUntilIdle();
    EXPECT_FALSE(loading.isLoading());
    EXPECT_TRUE(loaded);
    std::vector<std::string> names;
    for (const auto& l : loading.layouts.get()) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C"}));
    ASSERT_TRUE(told) << "whenSaved never told";
    EXPECT_EQ(*told, std::nullopt);
    loading.waitForSaves();
    UserDefaults reread(scratch.path() / "defaults.json");
    CustomLayoutStore fresh(reread, registry, log.service(), scratch.path() / "kept");
    ASSERT_EQ(fresh.layouts.get().size(), 2u);
    EXPECT_EQ(fresh.layouts.get()[1].name, "C");
}

// The way out never waits for a load, and what was asked for it is dropped
// with it: the stored list stays as it is.
TEST_F(LayoutStoreBackgroundTest, ALoadGivenUpDropsTheChangesWaitingForItAndWritesNothing) {
    store.layouts.set({layout("A")});
    store.save();
    ASSERT_EQ(outcome(), std::nullopt);

    UserDefaults reopened{scratch.path() / "defaults.json"};
    CustomLayoutStore loading{reopened, registry, log.service(), scratch.path() / "kept", &scheduler};
    loading.addLayouts({layout("B")});
    loading.cancelLoading();
    scheduler.runUntilIdle();
    EXPECT_TRUE(loading.layouts.get().empty());
    EXPECT_EQ(storedNames(), std::vector<std::string>{"A"});
}

TEST_F(LayoutStoreBackgroundTest, SavesAreWrittenOffTheCallAndAChangeMadeWhileOneIsWrittenIsKept) {
    store.layouts.set({layout("A")});
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_TRUE(storedNames().empty()) << "written before the call returned";

    // While the first write runs, the main thread adds a layout and saves.
    bool changedMeanwhile = false;
    onDisk.setBeforeRenameHookForTesting([&](const fs::path&) {
        if (std::exchange(changedMeanwhile, true)) return;
        scheduler.runOnMainSync([&] {
            std::vector<CustomLayoutTemplate> list = store.layouts.get();
            list.push_back(layout("B"));
            store.layouts.set(std::move(list));
            store.save();
        });
    });
    EXPECT_EQ(outcome(), std::nullopt);
    ASSERT_TRUE(changedMeanwhile);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(store.layouts.get().size(), 2u) << "the first write's outcome took the later change back";
}

TEST_F(LayoutStoreBackgroundTest, AFailedWritePutsTheListAndTheEditedShortcutBackAndSaysWhy) {
    auto mine = layout("Mine");
    setLayoutShortcut(mine, Shortcut(7, 0x100000));
    store.layouts.set({mine});
    store.save();
    ASSERT_EQ(outcome(), std::nullopt);
    registry.setShortcut(Shortcut(7, 0x100000), ShortcutName::layout(mine.id));

    failWrites(true);
    const auto asked = store.update(mine.id, [](CustomLayoutTemplate& l) {
        l.name = "Yours";
        setLayoutShortcut(l, Shortcut(8, 0x100000));
    });
    EXPECT_EQ(asked.kind, CustomLayoutStore::UpdateOutcome::Kind::saved) << "the outcome is told later";
    EXPECT_EQ(registry.getShortcut(ShortcutName::layout(mine.id)), Shortcut(8, 0x100000));
    const std::optional<std::string> failure = outcome();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("the disk is full"), std::string::npos) << *failure;
    EXPECT_EQ(store.layouts.get(), std::vector<CustomLayoutTemplate>{mine});
    EXPECT_EQ(store.layouts.get()[0].name, "Mine");
    EXPECT_EQ(registry.getShortcut(ShortcutName::layout(mine.id)), Shortcut(7, 0x100000));
}

// A write that fails while a later change waits to be written takes
// nothing back: the later list is the one the next write stores.
TEST_F(LayoutStoreBackgroundTest, AFailedWriteLeavesAChangeMadeMeanwhileToTheNextWrite) {
    store.layouts.set({layout("A")});
    store.save();
    bool failedOnce = false;
    onDisk.setBeforeRenameHookForTesting([&](const fs::path&) {
        if (std::exchange(failedOnce, true)) return;
        scheduler.runOnMainSync([&] {
            store.layouts.set({layout("A"), layout("B")});
            store.save();
        });
        throw std::runtime_error("the disk is full");
    });
    EXPECT_TRUE(outcome()) << "the list asked for first was not stored";
    ASSERT_TRUE(failedOnce);
    EXPECT_EQ(store.layouts.get().size(), 2u) << "the failure took the later change back";
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(outcome(), std::nullopt);
}

// An import's layouts: one change of the list and one write, so that the
// store holds all of them or, when the write fails, none.
TEST_F(LayoutStoreBackgroundTest, AddedLayoutsAreOneChangeAndOneWriteAndAllGoBackWhenItFails) {
    store.layouts.set({layout("A")});
    store.save();
    ASSERT_EQ(outcome(), std::nullopt);
    int writes = 0;
    onDisk.setBeforeRenameHookForTesting([&](const fs::path&) { ++writes; });
    const std::uint64_t revision = store.layouts.revision();

    EXPECT_EQ(store.addLayouts({layout("B"), layout("C")}), std::nullopt);
    EXPECT_EQ(store.layouts.revision(), revision + 1);
    EXPECT_EQ(outcome(), std::nullopt);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B", "C"}));

    failWrites(true);
    store.addLayouts({layout("D"), layout("E")});
    EXPECT_TRUE(outcome());
    EXPECT_EQ(store.layouts.get().size(), 3u) << "the list kept layouts that are not stored";
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "B", "C"}));
}

}  // namespace
}  // namespace quorvale
