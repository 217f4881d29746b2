// Tests of the settings file's size limit: a file far beyond it is set aside unread, and the store never writes one.
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "support/memory_bounds.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test plants or produces a file of a known size, builds a UserDefaults on it and compares
// what the store says with what lies on disk. The load happens in the constructor, so the file has
// to be in place before the store is built. The folder bears the running test's name, which keeps
// the tests apart, and SetUp only removes it: atomicfile::write and the store have to create it.
class UserDefaultsSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(std::getenv("HOME")) /
                  ("user-defaults-size-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        file_ = folder_ / "defaults.json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A settings object of exactly `size` bytes: one key whose text fills it.
    static std::string settingsOfSize(std::size_t size) {
        // The wrapping takes 7 + 3 bytes, so a size of 20 gets 10 letters. A size below 10 would
        // wrap the unsigned subtraction round to a huge length.
        const std::string head = R"({"k": ")";
        const std::string tail = "\"}\n";
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(UserDefaultsSizeTest, AFiftyMegabyteFileIsSetAsideUnreadWithinASecondAndLittleMemory) {
    atomicfile::write(file_, testing::fiftyMegabytesOfZeros());
    // Taken before the load, which moves the file away; the expected message below needs it.
    const std::uint64_t size = fs::file_size(file_);
    // The peak is a high-water mark, so without a reset the memory spent preparing the file could
    // hide what the load takes.
    ASSERT_TRUE(testing::resetPeakResident()) << "the kernel does not let the resident peak be reset";
    const auto before = testing::peakResidentBytes();
    ASSERT_TRUE(before.has_value());

    const auto started = std::chrono::steady_clock::now();
    UserDefaults defaults(file_);
    const auto took = std::chrono::steady_clock::now() - started;

    const auto peak = testing::peakResidentBytes();
    ASSERT_TRUE(peak.has_value());
    EXPECT_LT(*peak - *before, 100u * 1024 * 1024) << "the load held " << (*peak - *before) / (1024 * 1024) << " MiB";
    EXPECT_LT(took, 1s);

    ASSERT_TRUE(defaults.setAsideFile().has_value());
    const fs::path aside = *defaults.setAsideFile();
    EXPECT_EQ(aside.parent_path(), folder_);
    // Only the start of the new name is fixed here; what follows the last dash is left open.
    EXPECT_NE(aside.filename().string().find("defaults.json.oversized-"), std::string::npos) << aside;
    EXPECT_EQ(atomicfile::read(aside), testing::fiftyMegabytesOfZeros());
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(defaults.dictionaryRepresentation(), Json::object());
    ASSERT_EQ(defaults.loadProblems().size(), 1u);
    EXPECT_EQ(defaults.loadProblems()[0], file_.string() + " is " + std::to_string(size) +
                                              " bytes, more than the 8 MiB a file of its store may hold; it is kept "
                                              "as " + aside.string() + " and the settings start empty");

    // The old path is free again, so the next write creates a new file there and leaves the one
    // set aside alone.
    defaults.setInteger("fresh", 1);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(Json::parse(atomicfile::read(file_).value()), (Json{{"fresh", 1}}));
    EXPECT_EQ(fs::file_size(aside), size);
}

TEST_F(UserDefaultsSizeTest, AFileUpToTheLimitLoadsAndOneByteMoreIsSetAside) {
    struct Case {
        std::uint64_t size;
        bool loads;
    };
    // The limit is inclusive: exactly maxFileBytes loads, and a single byte more does not.
    for (const Case& c : {Case{UserDefaults::maxFileBytes, true}, Case{UserDefaults::maxFileBytes + 1, false}}) {
        SCOPED_TRACE(c.size);
        fs::remove_all(folder_);
        const std::string text = settingsOfSize(c.size);
        atomicfile::write(file_, text);

        UserDefaults defaults(file_);

        EXPECT_EQ(defaults.setAsideFile().has_value(), !c.loads);
        EXPECT_EQ(defaults.contains("k"), c.loads);
        EXPECT_EQ(defaults.loadProblems().size(), c.loads ? 0u : 1u);
        if (!c.loads) {
            EXPECT_EQ(atomicfile::read(*defaults.setAsideFile()), text);
        }
    }
}

TEST_F(UserDefaultsSizeTest, TheStoreNeverWritesAFileItWouldSetAside) {
    UserDefaults defaults(file_);
    defaults.setInteger("kept", 1);
    ASSERT_TRUE(defaults.synchronize());

    // The text alone is as long as the limit, so the key, quotes and braces around it push the
    // file over.
    defaults.setString("huge", std::string(UserDefaults::maxFileBytes, 'x'));

    EXPECT_FALSE(defaults.synchronize());
    ASSERT_TRUE(defaults.lastWriteError().has_value());
    EXPECT_NE(defaults.lastWriteError()->find("more than the 8 MiB"), std::string::npos) << *defaults.lastWriteError();
    // The refused write leaves the last good file in place.
    EXPECT_EQ(Json::parse(atomicfile::read(file_).value()), (Json{{"kept", 1}}));

    // Without the huge value the contents fit again, and the successful write clears the error.
    defaults.removeObject("huge");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_FALSE(defaults.lastWriteError().has_value());
    EXPECT_EQ(Json::parse(atomicfile::read(file_).value()), (Json{{"kept", 1}}));
    EXPECT_FALSE(UserDefaults(file_).setAsideFile().has_value());
}

}  // namespace
}  // namespace quorvale
