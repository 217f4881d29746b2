// Large data values in files of their own beside the settings file: what
// lands on disk, what a change of another key leaves alone, and what a load
// makes of every state a kill can leave behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/base64_text.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using Data = UserDefaults::Data;

// Byte i is the low eight bits of seed + 7i + i/256. With seed 1 the bytes begin 1, 8, 15, and
// byte 256 is 1 + 1792 + 1 = 1794, which is kept as 2. The last term shifts each block of 256
// bytes by one against the block before it, so a swapped or repeated block shows up in a
// comparison. Two seeds that differ give different bytes at every position.
Data blob(std::size_t size, std::uint8_t seed) {
    Data bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Built from a range and not from a C string, so zero bytes in the middle of a value are kept.
std::string text(const Data& bytes) { return std::string(bytes.begin(), bytes.end()); }


// Tells whether a file was written again even when its bytes are equal. A replacement by rename
// brings another inode, and a rewrite in place changes the time. Both are compared because a file
// system may hand a freed inode number to the next file.
struct FileIdentity {
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file that cannot be examined fails the test without stopping it, and the result is then built
// from the zeroed status.
FileIdentity identity(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    // The seconds are widened to 64 bits before the multiplication, so the product does not
    // overflow where the system's own type is narrower.
    return {status.st_ino, std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Sorted, because a folder lists its entries in no fixed order and the tests compare whole lists.
// A missing folder gives an empty list instead of an exception, so an empty result does not tell
// an empty folder from an absent one. Names that begin with a dot are listed too, which makes a
// leftover temporary file visible.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test works in a folder under HOME named after itself, so tests that run side by side do not
// share files. HOME must be set, since a path cannot be built from a null pointer.
class UserDefaultsValueFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(std::getenv("HOME")) /
                  ("value-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached TearDown, so what it left is cleared here too.
        fs::remove_all(folder_);
        file_ = folder_ / "defaults.json";
        // The folder is asked of the store and not spelled out, so the tests follow its naming.
        values_ = UserDefaults::valuesFolderFor(file_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // value() throws when the settings file is missing, which fails the calling test.
    Json fileJson() const { return Json::parse(atomicfile::read(file_).value()); }
    // Works only for a key whose value lies in a file of its own. For an inline value the lookup
    // of "$dataFile" throws, so calling this also checks that the value was moved out.
    std::string valueFileName(const std::string& key) const {
        return fileJson().at(key).at("$dataFile").get<std::string>();
    }

    fs::path folder_;
    fs::path file_;
    fs::path values_;
};

TEST_F(UserDefaultsValueFilesTest, LargeDataLivesInAFileOfItsOwnAndSmallDataStaysInline) {
    // The limit itself already counts as large: this many bytes go to a file, and one byte fewer
    // stays inline.
    const std::size_t large = UserDefaults::largeValueBytes;
    const Data big = blob(large, 1);
    const Data small = blob(large - 1, 2);
    {
        UserDefaults first(file_);
        first.setData("big", big);
        first.setData("small", small);
        first.setInteger("n", 3);
        EXPECT_TRUE(first.synchronize());
    }
    EXPECT_EQ(fileJson().at("small"), (Json{{"$data", testing::base64Text(small)}}));
    EXPECT_EQ(fileJson().at("big").at("bytes"), large);
    // The exact list shows that the small value got no file and that no temporary file stayed
    // behind.
    EXPECT_EQ(namesIn(values_), std::vector<std::string>{valueFileName("big")});
    // Byte for byte, so a reader needs no decoding.
    EXPECT_EQ(atomicfile::read(values_ / valueFileName("big")), text(big));

    // The first store is gone by now, so everything this one returns comes from disk.
    UserDefaults second(file_);
    EXPECT_EQ(second.data("big"), big);
    EXPECT_EQ(second.data("small"), small);
    EXPECT_EQ(second.integer("n"), 3);
    // The generic accessor must give the same binary value as data(), although the settings file
    // holds only a reference.
    EXPECT_EQ(second.object("big"), Json::binary(big));
    EXPECT_TRUE(second.loadProblems().empty());
}

TEST_F(UserDefaultsValueFilesTest, OnlyANewValueWritesItsFileAgain) {
    UserDefaults defaults(file_);
    defaults.setData("savedWorkspaces", blob(100'000, 1));
    const std::string name = valueFileName("savedWorkspaces");
    // Taken before the unrelated writes below. Any rewrite of the value file, even with equal
    // bytes, would make the later comparison fail.
    const FileIdentity before = identity(values_ / name);

    defaults.setDouble("layoutSpacing", 4);
    defaults.removeObject("layoutSpacing");
    defaults.setData("savedWorkspaces", blob(100'000, 1));  // the same bytes again
    // This temporary store loads the file, writes it with one more key and is destroyed at the end
    // of the statement. Neither its load nor its write may touch the value file.
    UserDefaults(file_).setInteger("fromAnotherStore", 1);

    EXPECT_EQ(valueFileName("savedWorkspaces"), name);
    EXPECT_EQ(identity(values_ / name), before);

    defaults.setData("savedWorkspaces", blob(100'000, 2));
    const std::string next = valueFileName("savedWorkspaces");
    // The new value must go under a new name. The old file then stays whole until the settings
    // file points at the new one, which is what the kill test below relies on.
    EXPECT_NE(next, name);
    EXPECT_EQ(namesIn(values_), std::vector<std::string>{next});
    EXPECT_EQ(UserDefaults(file_).data("savedWorkspaces"), blob(100'000, 2));

    // Shrunk below the limit or removed: its file goes once the settings
    // file no longer names it.
    defaults.setData("savedWorkspaces", blob(10, 3));
    EXPECT_TRUE(namesIn(values_).empty());
    EXPECT_EQ(UserDefaults(file_).data("savedWorkspaces"), blob(10, 3));
}

// Every state a kill can leave while the large value and another key change
// together, old value A and new value B: the load sees one whole generation
// of each key and removes what no settings file names.
TEST_F(UserDefaultsValueFilesTest, EveryStateAKillLeavesLoadsOneWholeGeneration) {
    const Data oldValue = blob(50'000, 1);
    const Data newValue = blob(60'000, 2);
    std::string oldSettings, newSettings, oldName, newName;
    {
        UserDefaults writer(file_);
        writer.setData("list", oldValue);
        writer.setInteger("other", 1);
        // Each setter has written the file by the time it returns, so this text holds the first
        // generation of both keys, and the read further down holds the second.
        oldSettings = *atomicfile::read(file_);
        oldName = valueFileName("list");
        writer.setObject("batch", Json::object());  // unrelated
        writer.removeObject("batch");
        writer.setData("list", newValue);
        writer.setInteger("other", 2);
        newSettings = *atomicfile::read(file_);
        newName = valueFileName("list");
    }
    // A child that ends at once and is reaped yields a process id that no longer runs. It leaves
    // through _exit so that it runs none of the exit handlers inherited from the test program.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Has the form of a temporary file whose writer is dead. The load is expected to remove it, as
    // no row lists it among the files that remain.
    const std::string deadTemporary = "." + newName + ".tmp-" + std::to_string(child) + "-0";

    // The first fields describe the disk as the kill left it, the expected ones what a load must
    // return and leave there. The expected list is held by reference, so the two blobs must
    // outlive the table.
    struct Case {
        const char* name;
        std::string settings;
        std::vector<std::pair<std::string, Data>> files;
        const Data& expectedList;
        std::int64_t expectedOther;
        std::vector<std::string> expectedFiles;
    };
    // The settings text alone decides the generation. In the second row both value files are
    // whole, yet the old settings still name the old one, so the load gives the old list with 1
    // and removes the new file. In the third row the same files under the new settings give the
    // new list with 2.
    const std::vector<Case> cases = {
        {"killed while writing the new value", oldSettings, {{oldName, oldValue}, {deadTemporary, newValue}},
         oldValue, 1, {oldName}},
        {"killed before the settings file points at it", oldSettings, {{oldName, oldValue}, {newName, newValue}},
         oldValue, 1, {oldName}},
        {"killed before the old value is removed", newSettings, {{oldName, oldValue}, {newName, newValue}},
         newValue, 2, {newName}},
        {"all done", newSettings, {{newName, newValue}}, newValue, 2, {newName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        atomicfile::write(file_, c.settings);
        for (const auto& [name, bytes] : c.files) atomicfile::write(values_ / name, text(bytes));
        // A file the store did not make must survive the clean-up in every row.
        atomicfile::write(values_ / "notes.txt", "someone else's");

        // No setter is called in this loop, so the removal of unused files checked below is the
        // work of the load alone.
        UserDefaults loaded(file_);
        EXPECT_EQ(loaded.data("list"), c.expectedList);
        EXPECT_EQ(loaded.integer("other"), c.expectedOther);
        EXPECT_TRUE(loaded.loadProblems().empty());
        std::vector<std::string> expected = c.expectedFiles;
        expected.push_back("notes.txt");
        // Where "notes.txt" sorts depends on the value file's name, so the list is put into the
        // order that namesIn gives.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(values_), expected);
    }
}

TEST_F(UserDefaultsValueFilesTest, ValueFilesStayWhenNoSoundSettingsFileSaysTheyAreUnused) {
    const Data value = blob(50'000, 1);
    std::string name;
    {
        UserDefaults writer(file_);
        writer.setData("list", value);
        name = valueFileName("list");
    }
    // The empty entry stands for no settings file at all: the loop then writes none after the
    // removal.
    for (const std::string& settings : {std::string("{damaged"), std::string()}) {
        SCOPED_TRACE(settings);
        // Only the settings file is removed. The value file stays from round to round, so the
        // second round also shows that the first left it alone.
        fs::remove(file_);
        if (!settings.empty()) atomicfile::write(file_, settings);
        UserDefaults loaded(file_);
        EXPECT_EQ(loaded.data("list"), std::nullopt);
        // Nothing readable names the value file here, but that is no proof that it is unused, so
        // its bytes must still be there after the load.
        EXPECT_EQ(atomicfile::read(values_ / name), text(value));
    }
}

TEST_F(UserDefaultsValueFilesTest, AnInlineSettingsFileLoadsAndMovesItsLargeDataOutOnTheNextWrite) {
    const Data list = blob(200'000, 5);
    atomicfile::write(file_,
                      Json{{"savedWorkspaces", {{"$data", testing::base64Text(list)}}}, {"layoutSpacing", 2}}.dump(4));
    // Kept to show that a load alone does not convert the file.
    const std::string inline_ = *atomicfile::read(file_);

    UserDefaults defaults(file_);
    EXPECT_EQ(defaults.data("savedWorkspaces"), list);
    EXPECT_EQ(*atomicfile::read(file_), inline_);  // loading writes nothing

    // Another key changes, from 2 to 3. The move of the large value has to come along with that
    // write, without the value being set again.
    defaults.setInteger("layoutSpacing", 3);
    EXPECT_EQ(atomicfile::read(values_ / valueFileName("savedWorkspaces")), text(list));
    // The 200,000 bytes take 266,668 characters in base64, so a file of under 1000 bytes cannot
    // still hold them.
    EXPECT_LT(atomicfile::read(file_)->size(), 1000u);
    UserDefaults reloaded(file_);
    EXPECT_EQ(reloaded.data("savedWorkspaces"), list);
    EXPECT_EQ(reloaded.integer("layoutSpacing"), 3);
}

// A value file the load cannot use: the key reads as absent, the reason is
// told, and its bytes survive later writes; setting the key moves them
// aside instead of deleting them.
TEST_F(UserDefaultsValueFilesTest, AnUnusableValueFileIsToldAndItsBytesAreKept) {
    const Data value = blob(50'000, 1);
    // bytesRemain says whether readable bytes are left under the value's name after the damage,
    // and so whether there is something the store must preserve.
    struct Case {
        const char* name;
        std::function<void(const fs::path& valueFile)> damage;
        bool bytesRemain;
    };
    // A pipe needs care because opening one for reading waits until a writer comes, so a load that
    // opened it blindly would hang. The folder holds another folder, so a plain removal of the
    // path would fail.
    const std::vector<Case> cases = {
        {"missing", [](const fs::path& f) { fs::remove(f); }, false},
        {"cut short", [](const fs::path& f) { fs::resize_file(f, 1000); }, true},
        {"a pipe", [](const fs::path& f) { fs::remove(f); ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& f) { fs::remove(f); fs::create_directories(f / "inside"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        {
            UserDefaults writer(file_);
            writer.setData("list", value);
            writer.setInteger("other", 1);
        }
        const std::string name = valueFileName("list");
        c.damage(values_ / name);
        // Read after the damage, so in the row cut short this is the remaining 1000 bytes and not
        // the original value.
        const auto damagedBytes = c.bytesRemain ? atomicfile::read(values_ / name) : std::nullopt;

        UserDefaults loaded(file_);
        EXPECT_EQ(loaded.data("list"), std::nullopt);
        EXPECT_FALSE(loaded.contains("list"));
        EXPECT_EQ(loaded.integer("other"), 1);
        // Fatal on failure, because the next line indexes the first entry.
        ASSERT_EQ(loaded.loadProblems().size(), 1u);
        EXPECT_NE(loaded.loadProblems()[0].find("'list'"), std::string::npos) << loaded.loadProblems()[0];

        // Another key changes: the settings file still names the value.
        loaded.setInteger("other", 2);
        // Though the key reads as absent, the rewritten settings file has to carry its reference
        // on. Dropping it would leave the bytes with nothing that names them.
        EXPECT_EQ(valueFileName("list"), name);
        if (damagedBytes) {
            EXPECT_EQ(atomicfile::read(values_ / name), damagedBytes);
        }

        loaded.setData("list", blob(40'000, 9));
        EXPECT_EQ(UserDefaults(file_).data("list"), blob(40'000, 9));
        if (damagedBytes) {
            bool kept = false;
            for (const auto& entry : namesIn(values_)) {
                // The rest of the name after ".unread-" is left open, and the contents decide
                // whether this is the file that was moved aside.
                if (entry.starts_with(name + ".unread-")) kept = atomicfile::read(values_ / entry) == damagedBytes;
            }
            EXPECT_TRUE(kept) << ::testing::PrintToString(namesIn(values_));
        }
    }
}

TEST_F(UserDefaultsValueFilesTest, AReferenceOutsideTheValuesFolderIsNeitherReadNorRemoved) {
    // The text is seven bytes long, the same as the size given in the reference below, so a wrong
    // length cannot be why the load refuses it. Only the place it points to can.
    atomicfile::write(folder_ / "secret", "keep me");
    atomicfile::write(file_, R"({"list": {"$dataFile": "../secret", "bytes": 7}, "n": 1})");

    UserDefaults loaded(file_);
    EXPECT_EQ(loaded.data("list"), std::nullopt);
    EXPECT_EQ(loaded.loadProblems().size(), 1u);
    // Replacing an unusable value moves its old file aside, as the test before shows. Here that
    // must not reach the file outside the folder.
    loaded.setData("list", blob(40'000, 1));

    EXPECT_EQ(atomicfile::read(folder_ / "secret"), "keep me");
    EXPECT_EQ(UserDefaults(file_).data("list"), blob(40'000, 1));
}

TEST_F(UserDefaultsValueFilesTest, AnyKeyGetsASafeFileNameInTheValuesFolder) {
    // The keys hold separators, parent steps, a leading dot, an empty name, letters outside ASCII
    // and text that already looks like a percent escape. The last two have 300 characters, more
    // than the 255 bytes that common file systems allow for one name.
    const std::vector<std::string> keys = {"a/b", "..", "../../escape", "", ".hidden", "x.y", "ü-ß",
                                           "%41", "%2F", std::string(300, '/'), std::string(300, 'k')};
    {
        UserDefaults writer(file_);
        for (std::size_t i = 0; i < keys.size(); ++i) writer.setData(keys[i], blob(40'000, static_cast<std::uint8_t>(i)));
    }
    // Had a key led out of the values folder by one step, its file would appear in this list.
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"defaults.json", "defaults.json.values"}));
    const auto files = namesIn(values_);
    // One file for each key, so no two keys were mapped to the same name.
    EXPECT_EQ(files.size(), keys.size());
    for (const auto& name : files) {
        EXPECT_FALSE(name.starts_with(".")) << name;
        EXPECT_LT(name.size(), 255u) << name;
        // The status is taken without following links, so a symbolic link would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(values_ / name))) << name;
    }
    UserDefaults reloaded(file_);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Each value was made from its key's index as the seed, so two files that were mixed up
        // would be noticed.
        EXPECT_EQ(reloaded.data(keys[i]), blob(40'000, static_cast<std::uint8_t>(i))) << keys[i];
    }
    EXPECT_TRUE(reloaded.loadProblems().empty());
}

}  // namespace
}  // namespace quorvale
