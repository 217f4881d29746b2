// Tests of a space's identity and its JSON.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>

#include "platform/json_codec.h"
#include "spaces/workspace_space.h"

namespace quorvale {
namespace {

// Checks that a space is identified by its id alone, that its JSON leaves out unset optional
// fields, and that decoding accepts or rejects whole objects. Two plain tests build spaces around
// the one id below; a table of JSON texts then drives a parameterised test, one run per row. Since
// equality looks at nothing but the id, the round trip has to compare field by field.
const char* const idText = "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11";

TEST(WorkspaceSpaceTest, IdentityIsTheIdAlone) {
    WorkspaceSpace a;
    a.id = *Uuid::parse(idText);
    a.name = "Work";
    a.shortcutKeyCode = 18;
    a.folder = "Clients";
    WorkspaceSpace b;
    b.id = a.id;
    b.name = "Home";
    WorkspaceSpace other = a;
    // A copy with a new id keeps the name, shortcut and folder, so only the id can make it unequal
    // to a.
    other.id = Uuid::random();

    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<WorkspaceSpace>{}(a), std::hash<WorkspaceSpace>{}(b));
    EXPECT_NE(a, other);
    std::unordered_set<WorkspaceSpace> set{a, b, other};
    // b is dropped as a duplicate of a, which leaves a and other.
    EXPECT_EQ(set.size(), 2u);
}

TEST(WorkspaceSpaceTest, WritesOnlyTheFieldsThatHaveValues) {
    WorkspaceSpace full;
    full.id = *Uuid::parse(idText);
    full.name = "Work";
    // This and the modifiers below are the largest values of 16 and 64 unsigned bits, so a
    // narrower or signed step on the way would show.
    full.shortcutKeyCode = 65535;
    full.shortcutModifiers = 18446744073709551615ULL;
    full.folder = "Clients";
    EXPECT_EQ(Json(full), Json::parse(R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "Work",
        "shortcutKeyCode": 65535, "shortcutModifiers": 18446744073709551615, "folder": "Clients"})"));

    WorkspaceSpace bare;
    bare.id = full.id;
    bare.name = "";
    // Compared as text, to show that unset optionals leave no key at all, not even a null, while
    // an empty name is still written.
    EXPECT_EQ(Json(bare).dump(), R"({"id":"6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11","name":""})");

    const WorkspaceSpace back = Json(full).get<WorkspaceSpace>();
    EXPECT_EQ(back.id, full.id);
    EXPECT_EQ(back.name, "Work");
    EXPECT_EQ(back.shortcutKeyCode, std::optional<std::uint16_t>(65535));
    EXPECT_EQ(back.shortcutModifiers, std::optional<std::uint64_t>(18446744073709551615ULL));
    EXPECT_EQ(back.folder, std::optional<std::string>("Clients"));
}

// One space object each; `reads` says whether it decodes.
struct DecodeCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* label;
    const char* json;
    bool reads;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class WorkspaceSpaceDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(WorkspaceSpaceDecodeTest, AcceptsOrRejects) {
    const DecodeCase& c = GetParam();
    // Parsed outside the expectations, so malformed text in a row fails the test instead of
    // passing as a rejection.
    const Json j = Json::parse(c.json);
    if (c.reads) {
        EXPECT_NO_THROW((void)j.get<WorkspaceSpace>()) << c.json;
    } else {
        EXPECT_THROW((void)j.get<WorkspaceSpace>(), DecodingError) << c.json;
    }
}

// Null counts as absent for the optional fields but is refused for id and name. The numeric rows
// catch silent conversion: cut to 16 bits, 70000 would become 4464, and -1 as unsigned 64 bits
// would become the largest value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceSpaceDecodeTest,
    ::testing::Values(
        DecodeCase{"lowerCaseId", R"({"id": "6f1c2a4e-0b7d-4c3a-9e51-2d8b7f0a1c11", "name": "A"})", true},
        DecodeCase{"nullOptionals",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "shortcutKeyCode": null,
                       "shortcutModifiers": null, "folder": null})",
                   true},
        DecodeCase{"unknownMember", R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "color": "red"})",
                   true},
        DecodeCase{"missingName", R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11"})", false},
        DecodeCase{"nullName", R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": null})", false},
        DecodeCase{"missingId", R"({"name": "A"})", false},
        DecodeCase{"nullId", R"({"id": null, "name": "A"})", false},
        DecodeCase{"idNotAUuid", R"({"id": "6F1C2A4E", "name": "A"})", false},
        DecodeCase{"keyCodeTooLarge",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "shortcutKeyCode": 70000})", false},
        DecodeCase{"keyCodeFraction",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "shortcutKeyCode": 3.5})", false},
        DecodeCase{"keyCodeAsText",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "shortcutKeyCode": "3"})", false},
        DecodeCase{"negativeModifiers",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "shortcutModifiers": -1})", false},
        DecodeCase{"modifiersBeyond64Bits",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A",
                       "shortcutModifiers": 18446744073709551616})",
                   false},
        DecodeCase{"folderNotText",
                   R"({"id": "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11", "name": "A", "folder": 7})", false}),
    [](const ::testing::TestParamInfo<DecodeCase>& caseInfo) { return std::string(caseInfo.param.label); });

}  // namespace
}  // namespace quorvale
