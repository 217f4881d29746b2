// Tests of UUIDs: parsing, printing, random and name-based ones, JSON and hashing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <unordered_set>

#include "platform/json_codec.h"
#include "platform/uuid.h"

namespace quorvale {
namespace {

// The namespace for domain names that the UUID standard defines, so the results below can be
// compared with other implementations.
const Uuid kDnsNamespace = *Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");

TEST(UuidTest, ParsesEitherCaseAndWritesUpperCase) {
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), lower);
    EXPECT_EQ(Uuid::parse("e621E1f8-C36c-495A-93fC-0c247A3E6e5F"), lower);
    // The bytes follow the order of the text: the first pair of digits is byte 0 and the last pair
    // is byte 15.
    EXPECT_EQ(lower->bytes()[0], 0xE6);
    EXPECT_EQ(lower->bytes()[15], 0x5F);
}

TEST(UuidTest, RejectsOtherForms) {
    // Several entries have the correct 36 characters, so a check of the length alone would let
    // them through: the moved dash, the letter G, the plus sign, and the leading space before one
    // digit too few.
    for (const char* text : {
             "",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5",     // short
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",   // long
             "E621E1F8C36C495A93FC0C247A3E6E5F",        // no dashes
             "E621E1F8-C36C-495A-93FC0-C247A3E6E5F",    // dash moved
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",    // not hex
             "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",  // braces
             "E621E1F8-C36C-495A-93FC+0C247A3E6E5F",
             " E621E1F8-C36C-495A-93FC-0C247A3E6E5",
         }) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(UuidTest, RandomIsVersion4AndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid u = Uuid::random();
        // The version is the upper half of byte 6, and the variant is the top two bits of byte 8,
        // which must be 10. In the text the version digit stands at index 14, after eight digits,
        // a dash, four digits and another dash.
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(u.uuidString()[14], '4');
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidTest, NameBasedMatchesTheStandardVectorAndIsDeterministic) {
    EXPECT_EQ(Uuid::nameBased(kDnsNamespace, "www.example.com").uuidString(), "2ED6657D-E927-568B-95E1-2665A8AEA6A2");
    EXPECT_EQ(Uuid::nameBased(kDnsNamespace, "python.org").uuidString(), "886313E1-3B8A-5372-9B90-0C9AEE199E5D");
    EXPECT_EQ(Uuid::nameBased(kDnsNamespace, "a"), Uuid::nameBased(kDnsNamespace, "a"));
    EXPECT_NE(Uuid::nameBased(kDnsNamespace, "a"), Uuid::nameBased(kDnsNamespace, "b"));
    // The same name under another namespace, here the nil UUID, must give another result.
    EXPECT_NE(Uuid::nameBased(kDnsNamespace, "a"), Uuid::nameBased(Uuid(), "a"));
    // Around the hash's padding boundary (55 and 56 bytes with the namespace) and past one block.
    EXPECT_EQ(Uuid::nameBased(kDnsNamespace, std::string(39, 'x')).uuidString(), "2F80C0D1-1C62-579F-8D68-E61AD5592C9B");
    EXPECT_EQ(Uuid::nameBased(kDnsNamespace, std::string(40, 'x')).uuidString(), "E56FD57A-7633-5E1D-8F80-70E05AC413E5");
    // The namespace adds 16 bytes to each name. SHA-1 works on blocks of 64 bytes and appends at
    // least one marker byte and eight length bytes: 55 + 9 fills one block exactly, while 56 + 9
    // spills into a second. The 216 bytes hashed here go through more than three blocks.
    EXPECT_EQ(Uuid::nameBased(kDnsNamespace, std::string(200, 'x')).uuidString(), "DDCC691A-B8E2-53E5-B059-6A232874B2EB");
}

TEST(UuidTest, NilAndOrdering) {
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_EQ(Uuid().uuidString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(kDnsNamespace.isNil());
    // The nil UUID is all zeros, so it sorts before one whose first byte is 6B.
    EXPECT_LT(Uuid(), kDnsNamespace);
}

TEST(UuidTest, JsonIsUpperCaseTextAndRejectsOtherValues) {
    const Uuid u = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(nlohmann::json(u), nlohmann::json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(nlohmann::json("e621e1f8-c36c-495a-93fc-0c247a3e6e5f").get<Uuid>(), u);

    // A try block and not a plain check for a throw, because the kind of the error is examined as
    // well. The failure line is reached only when nothing was thrown.
    try {
        nlohmann::json(42).get<Uuid>();
        ADD_FAILURE() << "a number read as a UUID";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    }
    try {
        nlohmann::json("not-a-uuid").get<Uuid>();
        ADD_FAILURE() << "bad text read as a UUID";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    }
    // Under a record's key, the key joins the path.
    try {
        jsoncodec::require<Uuid>(nlohmann::json::parse(R"({"id": "nope"})"), "id");
        ADD_FAILURE() << "bad text read as a UUID";
    } catch (const DecodingError& e) {
        // The error names the key under which the bad text stood, so a caller can tell which field
        // of a record was wrong.
        EXPECT_EQ(e.codingPath(), std::vector<std::string>{"id"});
    }
}

TEST(UuidTest, HashesSpreadAndAgreeWithEquality) {
    const std::hash<Uuid> hash;
    const Uuid a = *Uuid::parse("00000000-0000-0000-0000-000000000001");
    // Has the same single one as the value above, but one byte further to the front. A hash that
    // merely added up or XORed the bytes would give both the same result.
    const Uuid b = *Uuid::parse("00000000-0000-0000-0000-000000000100");
    EXPECT_EQ(hash(a), hash(*Uuid::parse("00000000-0000-0000-0000-000000000001")));
    EXPECT_NE(hash(a), hash(b));
    std::unordered_set<Uuid> set;
    for (int i = 0; i < 100; ++i) set.insert(Uuid::random());
    EXPECT_EQ(set.size(), 100u);
}

}  // namespace
}  // namespace quorvale
