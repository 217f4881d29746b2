// Tests of the settings file: typed reads, persistence, data, damaged and unreadable files.
#include "platform/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "support/deep_json.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Drives UserDefaults through its setters and typed reads, then checks the result on disk, either
// with fileJson or by building a second store on the same path. The constructor loads the file, so
// tests that need a damaged, blocked or unreadable path prepare it first. Setters write through at
// once, which is why many tests read the file without calling synchronize. Failures do not come
// out as exceptions: they show in lastWriteError, in synchronize returning false and in the write
// failure handler.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(std::getenv("HOME")) /
                  ("user-defaults-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        file_ = folder_ / "defaults.json";
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have left the file without permissions, or no file at all. The error_code
        // overload keeps a missing file from throwing out of TearDown.
        fs::permissions(file_, fs::perms::owner_all, ec);
        fs::remove_all(folder_);
    }

    // Throws when there is no content or it is not JSON, so a test cannot go on with a made-up
    // value.
    Json fileJson() const { return Json::parse(atomicfile::read(file_).value()); }

    fs::path folder_;
    fs::path file_;
};

TEST_F(UserDefaultsTest, TypedReadsConvertEveryStoredKind) {
    using Strings = std::vector<std::string>;
    // One stored value and what each typed read must make of it. An empty stored means the key is
    // never set; an empty string or stringArray means that read finds nothing.
    struct Case {
        const char* name;
        std::optional<Json> stored;
        bool boolValue;
        std::int64_t integer;
        double doubleValue;
        std::optional<std::string> string;
        bool isArray;
        std::optional<Strings> stringArray;
        bool isDictionary;
        bool isData;
    };
    // Numbers are cut towards zero for integer reads, so -2.7 gives -2, while 0.25 gives 0 and is
    // still true because it is not zero. Text is read as far as it forms a number: "12abc" gives
    // 12. In "  -3.5e1z" leading spaces are skipped, the integer read stops at the point and gives
    // -3, and the double read takes the exponent too and gives -35. Booleans do not read as text,
    // and stringArray wants text in every element, which an empty array satisfies.
    const std::vector<Case> cases = {
        {"bool true", Json(true), true, 1, 1.0, std::nullopt, false, std::nullopt, false, false},
        {"bool false", Json(false), false, 0, 0.0, std::nullopt, false, std::nullopt, false, false},
        {"int 12", Json(12), true, 12, 12.0, "12", false, std::nullopt, false, false},
        {"int 0", Json(0), false, 0, 0.0, "0", false, std::nullopt, false, false},
        {"double 2.5", Json(2.5), true, 2, 2.5, "2.5", false, std::nullopt, false, false},
        {"double -2.7", Json(-2.7), true, -2, -2.7, "-2.7", false, std::nullopt, false, false},
        {"double 0.25", Json(0.25), true, 0, 0.25, "0.25", false, std::nullopt, false, false},
        {"text yes", Json("yes"), true, 0, 0.0, "yes", false, std::nullopt, false, false},
        {"text TRUE", Json("TRUE"), true, 0, 0.0, "TRUE", false, std::nullopt, false, false},
        {"text 12abc", Json("12abc"), true, 12, 12.0, "12abc", false, std::nullopt, false, false},
        {"text 0", Json("0"), false, 0, 0.0, "0", false, std::nullopt, false, false},
        {"text signed", Json("  -3.5e1z"), true, -3, -35.0, "  -3.5e1z", false, std::nullopt, false, false},
        {"text x", Json("x"), false, 0, 0.0, "x", false, std::nullopt, false, false},
        {"array of texts", Json({"a", "b"}), false, 0, 0.0, std::nullopt, true, Strings{"a", "b"}, false, false},
        {"mixed array", Json::array({1, "a"}), false, 0, 0.0, std::nullopt, true, std::nullopt, false, false},
        {"empty array", Json::array(), false, 0, 0.0, std::nullopt, true, Strings{}, false, false},
        {"object", Json{{"k", 1}}, false, 0, 0.0, std::nullopt, false, std::nullopt, true, false},
        {"data", Json::binary({1, 2}), false, 0, 0.0, std::nullopt, false, std::nullopt, false, true},
        {"absent", std::nullopt, false, 0, 0.0, std::nullopt, false, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store without a file for each case, so no value carries over from the one
        // before.
        UserDefaults defaults;
        if (c.stored) defaults.setObject("k", *c.stored);

        EXPECT_EQ(defaults.boolValue("k"), c.boolValue);
        EXPECT_EQ(defaults.integer("k"), c.integer);
        EXPECT_DOUBLE_EQ(defaults.doubleValue("k"), c.doubleValue);
        EXPECT_FLOAT_EQ(defaults.floatValue("k"), static_cast<float>(c.doubleValue));
        EXPECT_EQ(defaults.string("k"), c.string);
        EXPECT_EQ(defaults.array("k").has_value(), c.isArray);
        EXPECT_EQ(defaults.stringArray("k"), c.stringArray);
        EXPECT_EQ(defaults.dictionary("k").has_value(), c.isDictionary);
        EXPECT_EQ(defaults.data("k").has_value(), c.isData);
        EXPECT_EQ(defaults.contains("k"), c.stored.has_value());
    }
}

TEST_F(UserDefaultsTest, FloatReadsAreNarrowedToFloatPrecision) {
    UserDefaults defaults;
    defaults.setDouble("d", 0.1);
    EXPECT_EQ(defaults.doubleValue("d"), 0.1);
    EXPECT_EQ(defaults.floatValue("d"), 0.1f);
    // 0.1 has no exact binary form, and the nearest float differs from the nearest double, so
    // widening the float again does not give 0.1 back.
    EXPECT_NE(static_cast<double>(defaults.floatValue("d")), 0.1);

    defaults.setFloat("f", 0.1f);
    EXPECT_EQ(defaults.floatValue("f"), 0.1f);
    // The store keeps the widened float, so the double read shows the float's rounding and not
    // 0.1.
    EXPECT_EQ(defaults.doubleValue("f"), static_cast<double>(0.1f));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerAbsentKeysAndAreNeverWritten) {
    UserDefaults defaults(file_);
    // Both keys get a fallback but only "name" is then set, so "interval" shows the fallback and
    // "name" shows the stored value winning over it.
    defaults.registerDefaults({{"interval", 5}, {"name", "fallback"}});
    defaults.setString("name", "stored");

    EXPECT_EQ(defaults.integer("interval"), 5);
    EXPECT_EQ(defaults.string("name"), "stored");
    // Registered values stay out of the file and out of dictionaryRepresentation; only what was
    // set appears.
    EXPECT_EQ(fileJson(), (Json{{"name", "stored"}}));
    EXPECT_EQ(defaults.dictionaryRepresentation(), (Json{{"name", "stored"}}));

    // Removing the stored value uncovers the registered one again. The file stays, holding an
    // empty object.
    defaults.removeObject("name");
    EXPECT_EQ(defaults.string("name"), "fallback");
    EXPECT_EQ(fileJson(), Json::object());
}

TEST_F(UserDefaultsTest, ValuesPersistAcrossInstancesInAReadableSortedFile) {
    {
        // The block ends the first store before the second is built, so the second can only know
        // what reached the disk.
        UserDefaults first(file_);
        first.setString("zeta", "last");
        first.setBool("alpha", true);
        first.setDouble("ratio", 0.75);
        first.setStringArray("names", {"a", "b"});
        first.setObject("nested", {{"x", 1}, {"y", {1, 2}}});
        EXPECT_TRUE(first.synchronize());
        EXPECT_EQ(first.lastWriteError(), std::nullopt);
    }
    UserDefaults second(file_);
    EXPECT_EQ(second.string("zeta"), "last");
    EXPECT_TRUE(second.boolValue("alpha"));
    EXPECT_EQ(second.doubleValue("ratio"), 0.75);
    EXPECT_EQ(second.stringArray("names"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(second.dictionary("nested"), (Json{{"x", 1}, {"y", {1, 2}}}));

    const std::string text = atomicfile::read(file_).value();
    // "zeta" was set first, so this order comes from sorting and not from the order of the calls.
    EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
    // A line of its own with a four-space indent is what keeps the file readable by hand.
    EXPECT_NE(text.find("\n    \"alpha\": true"), std::string::npos) << text;
}

TEST_F(UserDefaultsTest, DataIsWrittenAsBase64AndReadBackAsBytes) {
    // Lengths 0 to 3 cover each way base64 can pad its last group. The final blob is filled below
    // with all 256 byte values, zero included.
    std::vector<UserDefaults::Data> blobs = {{}, {'h'}, {'h', 'i'}, {'h', 'i', '!'}, {}};
    for (int i = 0; i < 256; ++i) blobs.back().push_back(static_cast<std::uint8_t>(i));
    {
        UserDefaults first(file_);
        for (std::size_t i = 0; i < blobs.size(); ++i) first.setData("blob" + std::to_string(i), blobs[i]);
        // Bytes inside an array must be encoded as well, not just those stored directly under a
        // key.
        first.setObject("list", Json::array({Json::binary({0xff})}));
    }
    const Json onDisk = fileJson();
    // One byte gives two characters and two padding signs: 'h' is 0x68, whose bits split into 26
    // and 0, that is "a" and "A". Two bytes need one sign and three need none.
    EXPECT_EQ(onDisk["blob1"], (Json{{"$data", "aA=="}}));
    EXPECT_EQ(onDisk["blob2"], (Json{{"$data", "aGk="}}));
    EXPECT_EQ(onDisk["blob3"], (Json{{"$data", "aGkh"}}));
    // 0xff splits into 63 and 48, that is "/" and "w".
    EXPECT_EQ(onDisk["list"], Json::array({{{"$data", "/w=="}}}));

    UserDefaults second(file_);
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        EXPECT_EQ(second.data("blob" + std::to_string(i)), blobs[i]) << i;
    }
    // The wrapper object is turned back into bytes at depth too, so callers do not see "$data".
    EXPECT_EQ(second.array("list"), Json::array({Json::binary({0xff})}));
}

TEST_F(UserDefaultsTest, CrashBeforeRenameKeepsTheOldValuesOnDisk) {
    UserDefaults defaults(file_);
    defaults.setInteger("count", 1);
    // Throwing just before the rename stands for a crash at the last moment at which the old file
    // is still in place.
    defaults.setBeforeRenameHookForTesting([](const fs::path&) { throw std::runtime_error("crash"); });

    EXPECT_NO_THROW(defaults.setInteger("count", 2));
    EXPECT_TRUE(defaults.lastWriteError().has_value());
    // Memory and disk part ways here: this store answers 2, while a new one built on the same path
    // still reads 1.
    EXPECT_EQ(defaults.integer("count"), 2);
    EXPECT_EQ(UserDefaults(file_).integer("count"), 1);

    // The failed write is retried once writing works again.
    defaults.setBeforeRenameHookForTesting({});
    // No value has changed since the failed write, so synchronize has to remember that 2 is still
    // unsaved.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.lastWriteError(), std::nullopt);
    EXPECT_EQ(UserDefaults(file_).integer("count"), 2);
}

TEST_F(UserDefaultsTest, LoadingRemovesTemporariesLeftByAKilledWriter) {
    // The child supplies a process id that is known to be dead. It leaves through _exit so that it
    // runs none of the parent's exit handlers, and it must be waited for, since an unreaped
    // process still holds its id.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The name carries the writer's process id, here that of the dead child.
    const fs::path leftOver = folder_ / (".defaults.json.tmp-" + std::to_string(child) + "-3");
    atomicfile::write(file_, R"({"k": 1})");
    atomicfile::write(leftOver, R"({"k": 2})");

    UserDefaults defaults(file_);

    // The leftover is deleted and not adopted: its value 2 must not replace the 1 from the real
    // file.
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_EQ(defaults.integer("k"), 1);
}

TEST_F(UserDefaultsTest, DamagedFileIsSetAsideByteExactAndTheStoreStartsEmpty) {
    // Well-formed JSON, but nested so deeply that it has to be refused like damaged text.
    const std::string deep = R"({"k": )" + testing::nestedArrays(testing::crashingDepth) + "}";
    // Four ways to be unusable: text that is not JSON, JSON whose top level is not an object, an
    // empty file, and nesting that is too deep.
    for (const std::string& damaged : {std::string("{not json"), std::string("[1, 2]"), std::string(), deep}) {
        // Only the start goes into the trace, because the deep case is very long.
        SCOPED_TRACE(damaged.substr(0, 16));
        fs::remove_all(folder_);
        atomicfile::write(file_, damaged);

        UserDefaults defaults(file_);
        ASSERT_TRUE(defaults.setAsideFile().has_value());
        const fs::path aside = *defaults.setAsideFile();
        EXPECT_EQ(aside.parent_path(), folder_);
        EXPECT_EQ(atomicfile::read(aside), damaged);
        EXPECT_FALSE(fs::exists(file_));
        EXPECT_EQ(defaults.dictionaryRepresentation(), Json::object());

        defaults.setInteger("fresh", 1);
        // The setter alone creates the new file at the path that was freed.
        EXPECT_EQ(fileJson(), (Json{{"fresh", 1}}));
        EXPECT_EQ(atomicfile::read(aside), damaged);
    }
}

TEST_F(UserDefaultsTest, AFileNestedToTheDepthLimitStillLoads) {
    // The file's own object is the first level.
    const std::string nested = testing::nestedArrays(jsoncodec::maxNestingDepth - 1);
    atomicfile::write(file_, R"({"k": )" + nested + "}");

    UserDefaults defaults(file_);

    // The limit is inclusive: the outer object plus maxNestingDepth - 1 arrays make exactly
    // maxNestingDepth levels, and such a file stays where it is.
    EXPECT_FALSE(defaults.setAsideFile().has_value());
    EXPECT_EQ(defaults.object("k"), Json::parse(nested));
}

TEST_F(UserDefaultsTest, UnreadableFileIsNeverWrittenOver) {
    // A folder where the file should be cannot be read, whoever runs the test.
    fs::create_directories(file_ / "inside");
    UserDefaults defaults(file_);
    // The failed load is already reported through lastWriteError, before anything is set.
    EXPECT_TRUE(defaults.lastWriteError().has_value());

    bool wrote = false;
    // The hook runs just before a rename, so a flag that stays false shows no write got that far.
    defaults.setBeforeRenameHookForTesting([&](const fs::path&) { wrote = true; });
    EXPECT_NO_THROW(defaults.setInteger("k", 1));
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.lastWriteError().has_value());
    // Unlike a damaged file, one that cannot be read is left at its path and not set aside.
    EXPECT_EQ(defaults.setAsideFile(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(file_ / "inside"));
}

TEST_F(UserDefaultsTest, AFifoAtThePathDoesNotBlockTheStartAndIsNeverWrittenOver) {
    fs::create_directories(folder_);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // blocking open in the constructor would hang the test.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);

    UserDefaults defaults(file_);
    EXPECT_TRUE(defaults.lastWriteError().has_value());
    defaults.setInteger("k", 1);
    EXPECT_FALSE(defaults.synchronize());
    // The value is still kept in memory, although it cannot be saved.
    EXPECT_EQ(defaults.integer("k"), 1);

    struct stat after {};
    // lstat looks at the path itself without opening it. A regular file here would mean that a
    // write had replaced the FIFO.
    ASSERT_EQ(::lstat(file_.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
}

TEST_F(UserDefaultsTest, FileWithoutReadPermissionIsNeverWrittenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from reading";
    atomicfile::write(file_, R"({"k": 1})");
    fs::permissions(file_, fs::perms::none);

    UserDefaults defaults(file_);
    // Replacing a file by rename needs rights on the folder, not on the file, so the system would
    // not stop this write. The store has to hold back by itself because its load failed.
    defaults.setInteger("k", 2);
    EXPECT_FALSE(defaults.synchronize());
    ASSERT_TRUE(defaults.lastWriteError().has_value());

    // Reading has to be allowed again before the contents can be compared.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(atomicfile::read(file_), R"({"k": 1})");
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedOncePerRunAndTheStoreKeepsRunning) {
    // Folders and files in the way, not permissions: the tests run as root.
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& file)> before;  // before the store loads
        std::function<void(const fs::path& folder, const fs::path& file)> after;   // after it loaded
    };
    const auto nothing = [](const fs::path&, const fs::path&) {};
    // In the first case the load succeeds and only the writes fail; in the other two the path is
    // already blocked when the store is built.
    const std::vector<Case> cases = {
        {"a folder appears where the file goes", nothing,
         [](const fs::path&, const fs::path& file) { fs::create_directories(file / "inside"); }},
        {"a folder stands where the file goes from the start",
         [](const fs::path&, const fs::path& file) { fs::create_directories(file); }, nothing},
        {"the file's folder is a file",
         [](const fs::path& folder, const fs::path&) { atomicfile::write(folder, "not a folder"); }, nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also clears a plain file standing at the folder's path, which the last case puts there.
        fs::remove_all(folder_);
        c.before(folder_, file_);
        UserDefaults defaults(file_);
        c.after(folder_, file_);

        std::vector<std::pair<fs::path, std::string>> reports;
        defaults.setWriteFailureHandler(
            [&](const fs::path& file, const std::string& reason) { reports.emplace_back(file, reason); });
        EXPECT_NO_THROW(defaults.setInteger("k", 1));
        EXPECT_NO_THROW(defaults.setInteger("k", 2));
        EXPECT_FALSE(defaults.synchronize());

        // Two setters and a synchronize all failed, yet the handler was called once.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, file_);
        EXPECT_FALSE(reports[0].second.empty());
        // The handler gets the same text that lastWriteError gives.
        EXPECT_EQ(defaults.lastWriteError(), reports[0].second);
        EXPECT_EQ(defaults.integer("k"), 2);
    }
}

TEST_F(UserDefaultsTest, AFailureBeforeTheHandlerIsWiredIsReportedWhenItIs) {
    UserDefaults defaults(file_);
    // Made after the load, so the store starts normally and the failure comes from the setter
    // below.
    fs::create_directories(file_);
    defaults.setInteger("k", 1);

    std::vector<fs::path> reports;
    defaults.setWriteFailureHandler([&](const fs::path& file, const std::string&) { reports.push_back(file); });
    // No store call follows the wiring, so the report must come from within setWriteFailureHandler
    // itself.
    EXPECT_EQ(reports, std::vector<fs::path>{file_});
}

TEST_F(UserDefaultsTest, GoodWritesAndRefusedValuesAreNotReportedAsFailedWrites) {
    UserDefaults defaults(file_);
    int reports = 0;
    defaults.setWriteFailureHandler([&](const fs::path&, const std::string&) { ++reports; });
    defaults.setInteger("k", 1);
    // The value is at fault here and not the file, so the handler stays silent. The earlier 1
    // remains and can still be saved, which is why synchronize succeeds.
    defaults.setDouble("k", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(reports, 0);
}

TEST_F(UserDefaultsTest, TheNoticeOfAFailedWriteNamesTheFileAndTheReason) {
    // Called on the class, without a store, so the wording can be checked without causing a
    // failure.
    EXPECT_EQ(UserDefaults::writeFailureNotice("/home/u/.config/quorvale/defaults.json", "Is a directory"),
              "cannot save the settings to /home/u/.config/quorvale/defaults.json: Is a directory");
}

TEST_F(UserDefaultsTest, ValuesJsonCannotHoldAreRefusedAndNeverBreakTheFile) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A setter call that must be refused, and the exact error expected where the wording is fixed.
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> set;
        std::optional<std::string> error;  // nothing: any explanation will do
    };
    // A non-finite number is refused at any depth, and the error names the top-level key "k" even
    // when the NaN sits in an array inside an object. The bytes 0xff and 0xfe never occur in
    // UTF-8.
    const std::vector<Case> cases = {
        {"NaN double", [&](UserDefaults& d) { d.setDouble("k", nan); }, "non-finite value for k"},
        {"infinite float", [&](UserDefaults& d) { d.setFloat("k", static_cast<float>(-inf)); },
         "non-finite value for k"},
        {"nested NaN", [&](UserDefaults& d) { d.setObject("k", {{"a", {1.0, nan}}}); }, "non-finite value for k"},
        {"text that is not UTF-8", [](UserDefaults& d) { d.setString("k", "\xff\xfe"); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        UserDefaults defaults(file_);
        defaults.setInteger("k", 1);

        EXPECT_NO_THROW(c.set(defaults));
        ASSERT_TRUE(defaults.lastWriteError().has_value());
        if (c.error) {
            EXPECT_EQ(defaults.lastWriteError(), c.error);
        }
        // A refused value does not displace the one already stored.
        EXPECT_EQ(defaults.integer("k"), 1);

        defaults.setInteger("other", 2);
        // The next good write clears the error, and the file holds both good values with no trace
        // of the refused one.
        EXPECT_EQ(defaults.lastWriteError(), std::nullopt);
        EXPECT_EQ(fileJson(), (Json{{"k", 1}, {"other", 2}}));
    }
}

TEST_F(UserDefaultsTest, InMemoryStoreNeverTouchesDisk) {
    UserDefaults defaults;
    defaults.setString("k", "v");
    EXPECT_EQ(defaults.file(), std::nullopt);
    // With no file there is nothing to save, and that counts as success.
    EXPECT_TRUE(defaults.synchronize());
    // SetUp removed the folder, so finding it here would mean that something was written.
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(UserDefaultsTest, StandardStoreLivesAtTheDefaultsFileAndCanBeReplaced) {
    auto mine = std::make_shared<UserDefaults>();
    UserDefaults::replaceStandard(mine);
    // The very object handed in is used, not a copy.
    EXPECT_EQ(&UserDefaults::standard(), mine.get());

    // Null drops the replacement, and the next call to standard() gives a store on the
    // application's own defaults file.
    UserDefaults::replaceStandard(nullptr);
    EXPECT_EQ(UserDefaults::standard().file(), AppPaths().defaultsFile());

    // Leaves an in-memory store behind, so later tests in this process that use standard() do not
    // work on that file.
    UserDefaults::replaceStandard(std::make_shared<UserDefaults>());
}

}  // namespace
}  // namespace quorvale
