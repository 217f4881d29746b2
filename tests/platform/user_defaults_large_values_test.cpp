// Large values read at their first use and written outside the store's lock:
// what a reader of another key waits for, what a failed first read leaves,
// and what a change made during a write becomes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using Data = UserDefaults::Data;

class UserDefaultsLargeValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(std::getenv("HOME")) /
                  ("user-defaults-large-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        file_ = folder_ / "defaults.json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path onlyValueFile() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(UserDefaults::valuesFolderFor(file_))) files.push_back(entry);
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(UserDefaultsLargeValuesTest, AValueFileThatFailsAtItsFirstReadIsReportedAndKept) {
    {
        UserDefaults writer(file_);
        writer.setData("list", Data(40'000, 3));
        writer.setInteger("other", 1);
    }
    const fs::path valueFile = onlyValueFile();
    UserDefaults loaded(file_);
    std::vector<std::string> told;
    loaded.setLoadProblemHandler([&](const std::string& problem) { told.push_back(problem); });
    EXPECT_TRUE(told.empty());
    // Damaged after the store opened, before the key's first use.
    fs::resize_file(valueFile, 100);

    EXPECT_EQ(loaded.data("list"), std::nullopt);
    EXPECT_FALSE(loaded.contains("list"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("'list'"), std::string::npos) << told[0];
    EXPECT_EQ(loaded.loadProblems(), told);

    // Another key's write still names the file, and leaves it as it is.
    loaded.setInteger("other", 2);
    EXPECT_EQ(onlyValueFile(), valueFile);
    EXPECT_EQ(fs::file_size(valueFile), 100u);
    EXPECT_EQ(UserDefaults(file_).integer("other"), 2);
}

// The write of the workspace list runs on a background task: a setting read
// or changed on the main thread meanwhile does not wait for it, and the
// change is written too.
TEST_F(UserDefaultsLargeValuesTest, AWriteUnderWayHoldsNoReaderAndLosesNoChange) {
    sim::SimScheduler scheduler;
    UserDefaults defaults(file_);
    defaults.setInteger("other", 1);
    defaults.coalesceWritesOn(&scheduler);

    std::promise<void> writing;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    defaults.setBeforeRenameHookForTesting([&](const fs::path&) {
        if (!first) return;
        first = false;
        writing.set_value();
        released.wait();
    });
    std::thread saver([&] {
        defaults.setData("list", Data(40'000, 5));
        defaults.synchronize();
    });
    writing.get_future().wait();

    EXPECT_EQ(defaults.integer("other"), 1);
    EXPECT_EQ(defaults.data("list"), Data(40'000, 5));
    defaults.setInteger("other", 2);
    // The posted write leaves the change to the write under way.
    scheduler.runUntilIdle();

    release.set_value();
    saver.join();
    EXPECT_TRUE(defaults.synchronize());
    UserDefaults reloaded(file_);
    EXPECT_EQ(reloaded.integer("other"), 2);
    EXPECT_EQ(reloaded.data("list"), Data(40'000, 5));
    EXPECT_TRUE(reloaded.loadProblems().empty());
    defaults.coalesceWritesOn(nullptr);
}

// The workspace list's save sets it from a background task: its tens of
// megabytes are written there, not by a write posted to the main queue.
TEST_F(UserDefaultsLargeValuesTest, ALargeValueIsWrittenByTheThreadThatSetsItWhileOtherWritesWaitForTheQueue) {
    sim::SimScheduler scheduler;
    UserDefaults defaults(file_);
    defaults.coalesceWritesOn(&scheduler);
    std::thread saver([&] { defaults.setData("list", Data(40'000, 3)); });
    saver.join();
    EXPECT_EQ(UserDefaults(file_).data("list"), Data(40'000, 3));

    defaults.setInteger("other", 4);
    EXPECT_FALSE(UserDefaults(file_).contains("other"));
    scheduler.runUntilIdle();
    EXPECT_EQ(UserDefaults(file_).integer("other"), 4);
    defaults.coalesceWritesOn(nullptr);
}

TEST_F(UserDefaultsLargeValuesTest, FirstReadsOnSeveralThreadsWhileOtherKeysChangeAllGetTheBytes) {
    {
        UserDefaults writer(file_);
        writer.setData("list", Data(300'000, 7));
    }
    UserDefaults loaded(file_);
    std::vector<std::optional<Data>> read(4);
    std::vector<std::thread> readers;
    for (auto& slot : read) readers.emplace_back([&loaded, &slot] { slot = loaded.data("list"); });
    for (int i = 0; i < 20; ++i) loaded.setInteger("other", i);
    for (auto& reader : readers) reader.join();
    for (const auto& bytes : read) EXPECT_EQ(bytes, Data(300'000, 7));
    EXPECT_EQ(UserDefaults(file_).data("list"), Data(300'000, 7));
}

}  // namespace
}  // namespace quorvale
