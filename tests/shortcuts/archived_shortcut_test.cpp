// Tests of the older shortcut store's stored form: what is written, and that nothing else is read.
#include <gtest/gtest.h>

#include <string>

#include "shortcuts/archived_shortcut.h"

namespace quorvale {
namespace {

TEST(ArchivedShortcut, WritesTheVersionedObjectAndReadsItBack) {
    const ArchivedShortcut record{123, 0xc0000 | 0x100};
    const Json stored = archiveShortcut(record);
    // The flags are stored as one decimal number: 0xc0000 is 786432, plus 0x100, which is 256,
    // gives 786688.
    EXPECT_EQ(stored, Json::parse(R"({"version": 1, "keyCode": 123, "_modifiers": 786688})"));

    // In memory as written, and as read back from a file.
    for (const Json& form : {stored, Json::parse(stored.dump())}) {
        // The second form has been through text, where the parser picks the number types afresh,
        // so reading must not depend on the type the writer used.
        const auto read = unarchiveShortcut(form);
        ASSERT_TRUE(read.shortcut.has_value()) << read.problem;
        EXPECT_EQ(*read.shortcut, record);
        EXPECT_TRUE(read.problem.empty());
    }
    // Both ends of the key-code range.
    for (const std::int64_t code : {std::int64_t{0}, std::int64_t{65535}}) {
        // 0 and 65535 are both accepted; their neighbours -1 and 65536 are refused in the next
        // test.
        EXPECT_EQ(unarchiveShortcut(archiveShortcut({code, 0})).shortcut, (ArchivedShortcut{code, 0}));
    }
}

// The reasons show the order of the checks: object, version, number of keys, then the fields. Two
// keys without a version give "no version", not "unexpected keys". With a version, four keys or
// two give "unexpected keys", while three keys with one misspelt, such as "modifiers", pass the
// count and fail on the missing field.
TEST(ArchivedShortcut, AnythingElseIsNoRecordWithAReason) {
    struct Case {
        Json stored;
        const char* problem;
    };
    const Case cases[] = {
        {Json(), "expected an object, found null"},
        {Json(false), "expected an object, found boolean"},
        {Json("⌃⌥S"), "expected an object, found string"},
        {Json::array({123, 786432}), "expected an object, found array"},
        {Json::binary({0x62, 0x70, 0x6c, 0x69, 0x73, 0x74}), "expected an object, found data"},
        // The registry's own form, without a version.
        {Json::parse(R"({"keyCode": 1, "_modifiers": 786432})"), "no version"},
        {Json::parse(R"({"version": "1", "keyCode": 1, "_modifiers": 786432})"), "no version"},
        {Json::parse(R"({"version": 2, "keyCode": 1, "_modifiers": 786432})"), "unknown version"},
        {Json::parse(R"({"version": 1, "keyCode": 1, "_modifiers": 786432, "extra": 0})"), "unexpected keys"},
        {Json::parse(R"({"version": 1, "keyCode": 1})"), "unexpected keys"},
        {Json::parse(R"({"version": 1, "keyCode": 1, "modifiers": 786432})"), "no unsigned modifier flags"},
        {Json::parse(R"({"version": 1, "code": 1, "_modifiers": 786432})"), "no integer key code"},
        {Json::parse(R"({"version": 1, "keyCode": 1.5, "_modifiers": 786432})"), "no integer key code"},
        {Json::parse(R"({"version": 1, "keyCode": "S", "_modifiers": 786432})"), "no integer key code"},
        {Json::parse(R"({"version": 1, "keyCode": -1, "_modifiers": 786432})"), "key code out of range"},
        {Json::parse(R"({"version": 1, "keyCode": 65536, "_modifiers": 786432})"), "key code out of range"},
        // Would wrap to a small number if read as signed.
        {Json::parse(R"({"version": 1, "keyCode": 18446744073709551615, "_modifiers": 0})"),
         "key code out of range"},
        {Json::parse(R"({"version": 1, "keyCode": 1, "_modifiers": -786432})"), "no unsigned modifier flags"},
        {Json::parse(R"({"version": 1, "keyCode": 1, "_modifiers": null})"), "no unsigned modifier flags"},
    };
    for (const auto& c : cases) {
        const auto read = unarchiveShortcut(c.stored);
        EXPECT_FALSE(read.shortcut.has_value()) << c.stored.dump();
        // Compared in full, so a reason that names the wrong check fails even though the value was
        // refused.
        EXPECT_EQ(read.problem, c.problem) << c.stored.dump();
    }
}

TEST(ArchivedShortcut, AHugeValueIsRefusedWithoutQuotingIt) {
    Json huge = Json::object();
    // Without a valid version the object would be refused one check earlier, and its keys would
    // not be looked at.
    huge["version"] = 1;
    // Ten thousand values of 100 characters make about a million, which a reason that quoted the
    // value would drag along.
    for (int i = 0; i < 10000; ++i) huge["k" + std::to_string(i)] = std::string(100, 'x');
    const auto read = unarchiveShortcut(huge);
    EXPECT_FALSE(read.shortcut.has_value());
    EXPECT_EQ(read.problem, "unexpected keys");

    const auto text = unarchiveShortcut(Json(std::string(1 << 20, 'x')));
    EXPECT_FALSE(text.shortcut.has_value());
    // The reason for a string is 32 characters long; the bound leaves room for other wording but
    // none for the text of 1,048,576 characters.
    EXPECT_LT(text.problem.size(), 64u);
}

}  // namespace
}  // namespace quorvale
