// Tests of the values a store keeps as its file's text until their first use: what each key reads back, what a
// write makes of them, changes made before they were read, text that fails to parse then, and readers at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/base64_text.h"
#include "support/scratch_folder.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Bytes for value files and inline data, a pattern of `size`.
UserDefaults::Data patternBytes(std::size_t size) {
    UserDefaults::Data bytes(size);
    // The cast keeps the low byte. The shift adds one for every 128 bytes so that the pattern does
    // not repeat after 256: byte 0 is 0, while byte 256 is 7936 + 2, which leaves 2. A block
    // written twice or out of place would show.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 7));
    return bytes;
}


class UserDefaultsLoadTest : public ::testing::Test {
protected:

    // A file as an older store, or a person, wrote it: keys out of order,
    // one written twice, escaped keys, texts and numbers written otherwise
    // than the library writes them, nested and data values, and values in
    // files of their own. The expected value of every key goes with it.
    Json writeOlderFile(bool withInlineLargeData) {
        // No store has run yet, so the folder for value files is made by hand. The names and byte
        // counts given in the JSON text below have to match these files: "abcdef" goes with
        // "bytes": 6.
        const fs::path values = UserDefaults::valuesFolderFor(file_);
        fs::create_directories(values);
        atomicfile::write(values / "ref.0123456789abcdef.value", std::string("abcdef"));
        atomicfile::write(values / "refFirst.0123456789abcdee.value", std::string("xyz"));
        atomicfile::write(values / "smallFirst.0123456789abcded.value", std::string("wxyz"));
        atomicfile::write(values / "escaped.0123456789abcdec.value", std::string("uv"));
        std::string text = R"({
  "plain": 1, "float": 1.50, "text": "x\/y \u00e9", "t\tab": "escaped key", "\u0041": "A",
  "dup": 1,
  "nested": {"z": [1, {"$data": "aGk="}], "a": {"b": null}},
  "blob": {"$data": "aGk="}, "notData": {"$data": "!!"}, "odd64": {"$data": "aB=="},
  "dup": {"last": true},
  "shortcut": {"_modifiers": 786432, "keyCode": 45},
  "list": ["a", "b", 2.0e0], "empty": {}, "big": 18446744073709551615,
  "ref": {"$dataFile": "ref.0123456789abcdef.value", "bytes": 6},
  "refFirst": {"$dataFile": "refFirst.0123456789abcdee.value", "bytes": 3},
  "smallFirst": 5,
  "refFirst": 7,
  "smallFirst": {"bytes": 4, "$dataFile": "smallFirst.0123456789abcded.value"},
  "escaped": {"\u0024dataFile": "escaped.0123456789abcdec.value", "bytes": 2},
  "é": "raw key")";
        // For a key written twice the last value counts, whichever of the two is a file reference:
        // refFirst is 7 and smallFirst is the file's bytes. "!!" is not base64, so notData stays
        // an ordinary object. "aB==" carries leftover bits after its one byte, and they are
        // dropped, leaving "h".
        Json expected = {
            {"plain", 1},
            {"float", 1.5},
            {"text", "x/y \xC3\xA9"},
            {"t\tab", "escaped key"},
            {"A", "A"},
            {"dup", {{"last", true}}},
            {"nested", {{"a", {{"b", nullptr}}}, {"z", Json::array({1, Json::binary({'h', 'i'})})}}},
            {"blob", Json::binary({'h', 'i'})},
            {"notData", {{"$data", "!!"}}},
            {"odd64", Json::binary({'h'})},
            {"shortcut", {{"_modifiers", 786432}, {"keyCode", 45}}},
            {"list", Json::array({"a", "b", 2.0})},
            {"empty", Json::object()},
            {"big", std::uint64_t{18446744073709551615u}},
            {"ref", Json::binary({'a', 'b', 'c', 'd', 'e', 'f'})},
            {"refFirst", 7},
            {"smallFirst", Json::binary({'w', 'x', 'y', 'z'})},
            {"escaped", Json::binary({'u', 'v'})},
            {"\xC3\xA9", "raw key"},
        };
        if (withInlineLargeData) {
            // Five bytes over the limit, so the data is stored inline in the text although the
            // store would treat a value of this size as large.
            const UserDefaults::Data large = patternBytes(UserDefaults::largeValueBytes + 5);
            text += ", \"inlineLarge\": {\"$data\": \"" + testing::base64Text(large) + "\"}";
            expected["inlineLarge"] = Json::binary(large);
        }
        atomicfile::write(file_, text + "}");
        return expected;
    }

    // A file this store wrote, with values of many kinds.
    void writeStoreFile() {
        UserDefaults store(file_);
        // Declared after the store, so it is destroyed before it when the function returns.
        const UserDefaults::ChangeGroup group(store);
        for (int i = 0; i < 50; ++i) {
            store.setObject("KeyboardShortcuts_space_" + std::to_string(1000 + i),
                            {{"_modifiers", 786432}, {"keyCode", i}});
        }
        // Picked for the many ways a value can be written: negative, fractional and exponent
        // numbers, empty containers, and a text with a quote, a backslash, a line break and a
        // control character.
        store.setObject("nested", Json::parse(R"({"a": [1, -2, 2.5, 1e300, [], {}], "b": {"c": "q\"\\\n\u0001"}})"));
        store.setString("unicode", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
        store.setString("keyWith\"Quote", "v");
        store.setDouble("whole", 3.0);
        // The smallest 64-bit integer is written as a subtraction because 9223372036854775808 does
        // not fit a signed literal, even with a minus before it.
        store.setInteger("negative", -9223372036854775807 - 1);
        store.setData("blob", {1, 2, 3, 4});
        store.setBool("flag", false);
        EXPECT_TRUE(store.synchronize());
    }

    std::string fileText() const { return atomicfile::read(file_).value(); }

    // These three are initialised in the order they are declared, each from the one before, so the
    // order has to stay: the folder's path needs the scratch folder, and the file's path needs the
    // folder's.
    testing::ScratchFolder scratch_;
    // Not made yet: the store makes its own folder.
    fs::path folder_ = scratch_.path() / "store";
    fs::path file_ = folder_ / "defaults.json";
};

void expectSameValue(const std::optional<Json>& read, const std::optional<Json>& expected) {
    // A failed ASSERT leaves only this helper and the calling test goes on. It keeps the lines
    // below from reading an optional that is empty on one side.
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (!read) return;
    EXPECT_EQ(*read, *expected);
    // 1 and 1.0 are equal values, written differently.
    EXPECT_EQ(read->is_number_float(), expected->is_number_float());
}

TEST_F(UserDefaultsLoadTest, EachKeyOfAnOlderFileReadsBackWhenItIsTheFirstOneRead) {
    const Json expected = writeOlderFile(false);
    for (const auto& [key, value] : expected.items()) {
        SCOPED_TRACE(key);
        // A new store for each key, so that every value is read while all the others are still
        // unread. With one store, the keys read earlier could hide a fault in reading a later one.
        UserDefaults store(file_);
        expectSameValue(store.object(key), value);
        // Odd input that still has a meaning, such as the repeated keys or the text that is not
        // base64, is no load problem.
        EXPECT_EQ(store.loadProblems(), std::vector<std::string>{});
    }
    // With inline data large enough for a file of its own, which the load
    // reads at once.
    const Json withLarge = writeOlderFile(true);
    UserDefaults store(file_);
    expectSameValue(store.object("inlineLarge"), withLarge["inlineLarge"]);
    EXPECT_EQ(store.dictionaryRepresentation(), withLarge);
    // A file in a strange but readable form is used where it is, not moved out of the way.
    EXPECT_FALSE(store.setAsideFile().has_value());
    // The typed readers see the same values.
    EXPECT_EQ(store.integer("plain"), 1);
    EXPECT_EQ(store.string("t\tab"), "escaped key");
    EXPECT_EQ(store.data("blob"), (UserDefaults::Data{'h', 'i'}));
    // The list also holds the number 2.0, so it is no list of texts: the reader gives nothing
    // rather than just the two texts.
    EXPECT_EQ(store.stringArray("list"), std::nullopt);
}

TEST_F(UserDefaultsLoadTest, AWriteRightAfterLoadingWritesWhatAStoreThatParsedEverythingWrites) {
    // Each entry writes one starting file. The third swaps AQIDBA== for AQIDBB==, which decodes to
    // the same four bytes 1, 2, 3, 4 but has leftover bits set. Copying that text as it stands
    // would differ from decoding and encoding it again, so the store has to notice.
    const std::vector<std::pair<const char*, std::function<void()>>> files = {
        {"an older file", [this] { writeOlderFile(false); }},
        {"a file of this store", [this] { writeStoreFile(); }},
        {"a file of this store with data of odd base64", [this] {
             writeStoreFile();
             std::string text = fileText();
             const std::string blob = "\"$data\": \"AQIDBA==\"";
             ASSERT_NE(text.find(blob), std::string::npos) << text;
             text.replace(text.find(blob), blob.size(), "\"$data\": \"AQIDBB==\"");
             atomicfile::write(file_, text);
         }},
    };
    for (const auto& [what, write] : files) {
        SCOPED_TRACE(what);
        // Clears the value files of the case before as well, not just the defaults file.
        fs::remove_all(folder_);
        write();
        const std::string original = fileText();

        {
            UserDefaults store(file_);
            // The first thing done to this store is a change, so the values it writes out have not
            // been read by anyone. The second store below makes the same change after everything
            // was parsed.
            store.setInteger("written", 1);
        }
        const std::string unread = fileText();

        // Both stores have to start from the same text. Only the defaults file is put back; the
        // value files are not written again.
        atomicfile::write(file_, original);
        {
            UserDefaults store(file_);
            (void)store.dictionaryRepresentation();
            store.setInteger("written", 1);
        }
        EXPECT_EQ(unread, fileText());
        // Two files that had lost the same key would still be equal, so the keys are counted too:
        // those of the original and "written".
        EXPECT_EQ(Json::parse(unread).size(), Json::parse(original).size() + 1);
    }

    // A file in the store's form is written back as it was, its shortcuts
    // copied rather than parsed.
    fs::remove_all(folder_);
    writeStoreFile();
    const std::string original = fileText();
    std::vector<std::string> parsed;
    {
        UserDefaults store(file_);
        store.setFirstParseHookForTesting([&](const std::string& key) { parsed.push_back(key); });
        // Setting and then removing a key changes the store and leaves its contents as they were,
        // so the file is rewritten and can be compared byte for byte with the original.
        store.setInteger("written", 1);
        store.removeObject("written");
    }
    EXPECT_EQ(fileText(), original);
    // Only the shortcuts have to be copied unparsed; other keys may turn up in the list without
    // failing the test.
    for (const std::string& key : parsed) EXPECT_FALSE(key.starts_with("KeyboardShortcuts_")) << key;
}

TEST_F(UserDefaultsLoadTest, AFileWrittenOtherwiseIsWrittenBackInTheStoresForm) {
    fs::create_directories(folder_);
    atomicfile::write(file_, R"({"b": 1.50, "a": "x\/y", "c": {"z": 1, "y": [ ]}, "a": "last", "d": "\u00e9"})");
    {
        UserDefaults store(file_);
        store.setInteger("e", 1);
    }
    EXPECT_EQ(fileText(), "{\n"
                          "    \"a\": \"last\",\n"
                          "    \"b\": 1.5,\n"
                          "    \"c\": {\n"
                          "        \"y\": [],\n"
                          "        \"z\": 1\n"
                          "    },\n"
                          "    \"d\": \"\xC3\xA9\",\n"
                          "    \"e\": 1\n"
                          "}\n");
}

TEST_F(UserDefaultsLoadTest, AKeyChangedBeforeItsValueWasEverReadChangesAsAnyOther) {
    using Hook = atomicfile::BeforeRenameHook;
    struct Case {
        const char* what;
        const char* key;
        // Given the hook that counts the writes.
        std::function<void(UserDefaults&, const Hook&)> change;
        // Whether the change may touch the file at all. Setting an equal value must not, but the
        // integer 1 over the float 1.0 must, since the two are written differently.
        bool writes;
        // The key's value afterwards, in the store and read back from the file.
        std::optional<Json> after;
    };
    const UserDefaults::Data large = patternBytes(UserDefaults::largeValueBytes);
    const std::vector<Case> cases = {
        {"the same integer", "k", [](UserDefaults& d, const Hook&) { d.setInteger("k", 5); }, false, Json(5)},
        {"another integer", "k", [](UserDefaults& d, const Hook&) { d.setInteger("k", 6); }, true, Json(6)},
        {"the value as the library reads it", "k",
         [](UserDefaults& d, const Hook&) { d.setObject("k", Json::parse("5")); }, false, Json(5)},
        {"the same float", "f", [](UserDefaults& d, const Hook&) { d.setDouble("f", 1.0); }, false, Json(1.0)},
        {"a whole number over an equal float", "f", [](UserDefaults& d, const Hook&) { d.setInteger("f", 1); }, true,
         Json(1)},
        {"removed", "k", [](UserDefaults& d, const Hook&) { d.removeObject("k"); }, true, std::nullopt},
        {"set to null", "k", [](UserDefaults& d, const Hook&) { d.setObject("k", nullptr); }, true, std::nullopt},
        {"small data", "k", [](UserDefaults& d, const Hook&) { d.setData("k", {1, 2}); }, true, Json::binary({1, 2})},
        {"large data", "k", [&](UserDefaults& d, const Hook&) { d.setData("k", large); }, true, Json::binary(large)},
        {"data written at once", "k",
         [](UserDefaults& d, const Hook&) { EXPECT_EQ(d.setDataAndWrite("k", {3}), std::nullopt); }, true,
         Json::binary({3})},
        {"large data written at once", "k",
         [&](UserDefaults& d, const Hook&) { EXPECT_EQ(d.setDataAndWrite("k", large), std::nullopt); }, true,
         Json::binary(large)},
        {"data whose write fails", "k",
         [](UserDefaults& d, const Hook& counting) {
             // A hook that throws makes the write fail before the file is replaced.
             // setDataAndWrite returns the exception's text, and the key is back at 5 in memory,
             // so the store and its file still agree.
             d.setBeforeRenameHookForTesting([](const fs::path&) { throw std::runtime_error("disk full"); });
             EXPECT_EQ(d.setDataAndWrite("k", {3}), "disk full");
             EXPECT_EQ(d.integer("k"), 5);
             // The value the key has again is written as any other.
             d.setBeforeRenameHookForTesting(counting);
             // The failed attempt was not counted, since the throwing hook had taken the counter's
             // place. This change gives the counting hook a write to see, and the reread below
             // finds k at 5 in what was written.
             d.setInteger("other", 2);
         },
         true, Json(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        {
            // A store of its own writes the starting values, so the one under test opens a
            // finished file and has read none of them when the change comes.
            UserDefaults first(file_);
            first.setInteger("k", 5);
            first.setDouble("f", 1.0);
            first.setString("s", "kept");
        }
        // Lives outside the store's scope, so writes made while the store is being destroyed are
        // counted before the check.
        int writes = 0;
        const Hook counting = [&](const fs::path&) { ++writes; };
        {
            UserDefaults store(file_);
            store.setBeforeRenameHookForTesting(counting);
            c.change(store, counting);
            expectSameValue(store.object(c.key), c.after);
            EXPECT_EQ(store.string("s"), "kept");
        }
        // Only whether something was written is compared, not how often, as one change may rename
        // more than one file.
        EXPECT_EQ(writes > 0, c.writes);
        UserDefaults reread(file_);
        expectSameValue(reread.object(c.key), c.after);
        EXPECT_EQ(reread.string("s"), "kept");
    }
}

TEST_F(UserDefaultsLoadTest, AValueWhoseTextDoesNotParseAtItsFirstUseIsReportedAndKeptInTheFile) {
    struct Case {
        const char* what;
        std::string file;
        // What first needs the value parsed.
        std::function<void(UserDefaults&)> firstUse;
        std::string keptAs;
    };
    // Indented just as the store writes an object one level down. The spaces are part of the text,
    // because the test looks for this exact string in the file.
    const std::string shortcut = "{\n        \"_modifiers\": 786432,\n        \"keyCode\": 45\n    }";
    // The texts are all valid JSON; the hook below makes parsing fail. In the first three cases a
    // reader needs the value. In the last the file is not in the store's form, so merely writing
    // another key needs "broken" parsed, and its text must survive with its own key order.
    const std::vector<Case> cases = {
        {"read", "{\n    \"broken\": " + shortcut + ",\n    \"other\": 1\n}\n",
         [](UserDefaults& d) { EXPECT_EQ(d.object("broken"), std::nullopt); }, shortcut},
        {"read as data", "{\n    \"broken\": " + shortcut + ",\n    \"other\": 1\n}\n",
         [](UserDefaults& d) { EXPECT_EQ(d.data("broken"), std::nullopt); }, shortcut},
        {"listed", "{\n    \"broken\": " + shortcut + ",\n    \"other\": 1\n}\n",
         [](UserDefaults& d) { EXPECT_EQ(d.dictionaryRepresentation(), (Json{{"other", 1}})); }, shortcut},
        {"written otherwise than the store writes it", R"({"broken": {"keyCode": 45, "_modifiers": 1}, "other": 1})",
         [](UserDefaults& d) { d.setInteger("other", 2); }, R"({"keyCode": 45, "_modifiers": 1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        atomicfile::write(file_, c.file);
        {
            UserDefaults store(file_);
            // Fails for this one key only, so "other" can still be read and written. It has to be
            // installed before the first use, as a value already parsed would not reach it.
            store.setFirstParseHookForTesting([](const std::string& key) {
                if (key == "broken") throw std::runtime_error("cannot parse");
            });
            std::vector<std::string> told;
            store.setLoadProblemHandler([&](const std::string& problem) { told.push_back(problem); });

            c.firstUse(store);
            EXPECT_NE(fileText().find("\"broken\": " + c.keptAs), std::string::npos) << fileText();
            // From here on every way of reading agrees that the key is absent, although its text
            // is still in the file.
            EXPECT_EQ(store.object("broken"), std::nullopt);
            EXPECT_FALSE(store.contains("broken"));
            EXPECT_EQ(store.sharedData("broken"), nullptr);
            // The value has been asked for several times by now, yet the problem is listed and
            // told once, not at each attempt.
            ASSERT_EQ(store.loadProblems().size(), 1u);
            EXPECT_NE(store.loadProblems()[0].find("'broken'"), std::string::npos) << store.loadProblems()[0];
            EXPECT_NE(store.loadProblems()[0].find("cannot parse"), std::string::npos) << store.loadProblems()[0];
            EXPECT_EQ(told, store.loadProblems());
            EXPECT_FALSE(store.dictionaryRepresentation().contains("broken"));

            // Written back as it was, with the changes of other keys.
            store.setInteger("other", 3);
            EXPECT_NE(fileText().find("\"broken\": " + c.keptAs), std::string::npos) << fileText();
        }
        {
            UserDefaults reread(file_);
            // This store has no failing hook, so it shows that the kept text is still whole and
            // gives the original value.
            EXPECT_EQ(reread.object("broken"), Json::parse(c.keptAs));
            EXPECT_EQ(reread.integer("other"), 3);
        }
    }

    // Once set or removed, its old text goes.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removed" : "set");
        atomicfile::write(file_, cases[0].file);
        {
            UserDefaults store(file_);
            store.setFirstParseHookForTesting([](const std::string&) { throw std::runtime_error("cannot parse"); });
            // This first use makes the parse fail, so the store is holding the old text when the
            // key is then set or removed. Without it, the test would only change an unread value.
            EXPECT_FALSE(store.contains("broken"));
            if (remove) {
                store.removeObject("broken");
            } else {
                store.setString("broken", "new");
            }
        }
        EXPECT_EQ(UserDefaults(file_).object("broken"), remove ? std::nullopt : std::optional<Json>("new"));
    }
}

TEST_F(UserDefaultsLoadTest, ThreadsReadingValuesNotParsedYetEachGetTheirs) {
    constexpr int kKeys = 400;
    constexpr int kThreads = 4;
    {
        UserDefaults first(file_);
        const UserDefaults::ChangeGroup group(first);
        for (int i = 0; i < kKeys; ++i) first.setObject("key" + std::to_string(i), {{"n", i}});
    }
    // A second store on the finished file, so none of the 400 values has been parsed when the
    // threads start.
    UserDefaults store(file_);
    // One counter for each thread: every thread writes only its own element, so no lock is needed,
    // and the counts are read after all have been joined.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&, t] {
            // Every thread reads every key, each from another starting point.
            for (int n = 0; n < kKeys; ++n) {
                // The threads start 100 keys apart and wrap round: thread 1 begins at key 100 and
                // at n = 350 reads (350 + 100) % 400 = 50. They meet both values that nobody has
                // parsed and values another thread has.
                const int i = (n + t * kKeys / kThreads) % kKeys;
                if (store.object("key" + std::to_string(i)) != Json{{"n", i}}) ++wrong[t];
            }
        });
    }
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // Reading at the same time must not have lost or added a key in the store.
    EXPECT_EQ(store.dictionaryRepresentation().size(), static_cast<std::size_t>(kKeys));
}

}  // namespace
}  // namespace quorvale
