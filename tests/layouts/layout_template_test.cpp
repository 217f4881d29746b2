// Tests of the built-in layouts and of the user layout record's JSON form.
#include "layouts/layout_template.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(LayoutTemplate, RawValuesMatchExactly) {
    EXPECT_EQ(layout_templates::fromRawValue("mainRight"), LayoutTemplate::mainRight);
    // Matching is exact: a change of case, a display name with a space and the empty string each
    // give no value instead of a nearest match.
    for (const char* text : {"mainright", "Main Right", ""}) {
        EXPECT_FALSE(layout_templates::fromRawValue(text)) << text;
    }
    EXPECT_EQ(layout_templates::allCases().front(), LayoutTemplate::full);
    EXPECT_EQ(layout_templates::allCases().back(), LayoutTemplate::mainRight);
}

TEST(LayoutTemplate, CopiesOfABuiltInDifferOnlyInTheirId) {
    const auto a = CustomLayoutTemplate::fromBuiltIn(LayoutTemplate::thirds);
    // Each call makes a new id, and the id takes part in equality, so two copies of one built-in
    // differ until the id is carried over.
    auto b = CustomLayoutTemplate::fromBuiltIn(LayoutTemplate::thirds);
    EXPECT_NE(a, b);
    b.id = a.id;
    EXPECT_EQ(a, b);
    // Compared without a tolerance: the pane edges must be the very doubles that these divisions
    // give, so a rounded constant such as 0.667 would fail.
    EXPECT_EQ(a.panes[2].x(), 2.0 / 3.0);
    EXPECT_EQ(a.panes[1].width(), 1.0 / 3.0);
    EXPECT_EQ(a.defaultTemplateKey, "thirds");
    EXPECT_EQ(CustomLayoutTemplate::fromBuiltIn(LayoutTemplate::fourths).templateDescription,
              "4 windows in a 2\u00d72 grid");
}

TEST(CustomLayoutRecord, GoldenJsonRoundTrip) {
    const std::string full =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Coding","templateDescription":"",)"
        R"("panes":[[[0.0,0.5],[0.5,0.5]],[[0.5,0.0],[0.5,1.0]]],"spaceId":"0A1B2C3D-0000-4000-8000-000000000001",)"
        R"("folder":"Work","shortcutKeyCode":18,"shortcutModifiers":1572864,"defaultTemplateKey":"halves",)"
        R"("applyToAllDisplays":true})";
    // A pane is stored as two pairs, origin then size: [[0.0,0.5],[0.5,0.5]] reads as x 0, y 0.5,
    // width 0.5, height 0.5. Writing the record again must give the same JSON, so a renamed key or
    // a changed nesting shows up here.
    const auto layout = jsoncodec::parseDocument(full).get<CustomLayoutTemplate>();
    EXPECT_EQ(layout.panes[0], Rect(0, 0.5, 0.5, 0.5));
    EXPECT_EQ(layout.folder, "Work");
    EXPECT_EQ(Json(layout), jsoncodec::parseDocument(full));

    const std::string bare =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Bare","templateDescription":"d","panes":[],)"
        R"("applyToAllDisplays":false})";
    const auto minimal = jsoncodec::parseDocument(bare).get<CustomLayoutTemplate>();
    EXPECT_EQ(Json(minimal).dump(), jsoncodec::parseDocument(bare).dump());
    // The five are the keys in the text above. Optional fields without a value are left out
    // entirely, not written as null.
    EXPECT_EQ(Json(minimal).size(), 5u);
}

TEST(CustomLayoutRecord, ReadingRules) {
    // Lower case on purpose: the id is accepted in either case, and the check below expects it
    // written back in upper case.
    const std::string id = R"("id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f")";
    struct Case {
        const char* name;
        std::string json;
        bool reads;
    };
    // Only applyToAllDisplays and the optional fields may be missing or null. An empty description
    // or pane list is fine, but the key must be there. Numbers are range-checked, not wrapped:
    // 70000 is over the 16-bit limit of 65535 and fails the whole record.
    const Case cases[] = {
        {"no applyToAllDisplays", "{" + id + R"(,"name":"A","templateDescription":"","panes":[]})", true},
        {"null applyToAllDisplays and spaceId",
         "{" + id + R"(,"name":"A","templateDescription":"","panes":[],"applyToAllDisplays":null,"spaceId":null})", true},
        {"no templateDescription", "{" + id + R"(,"name":"A","panes":[]})", false},
        {"no panes", "{" + id + R"(,"name":"A","templateDescription":""})", false},
        {"key code beyond 16 bits", "{" + id + R"(,"name":"A","templateDescription":"","panes":[],"shortcutKeyCode":70000})", false},
        {"negative modifiers", "{" + id + R"(,"name":"A","templateDescription":"","panes":[],"shortcutModifiers":-1})", false},
        {"bad UUID", R"({"id":"nope","name":"A","templateDescription":"","panes":[]})", false},
    };
    for (const Case& c : cases) {
        const Json j = jsoncodec::parseDocument(c.json);
        if (c.reads) {
            const auto layout = j.get<CustomLayoutTemplate>();
            EXPECT_FALSE(layout.applyToAllDisplays) << c.name;
            EXPECT_FALSE(layout.spaceId) << c.name;
            EXPECT_EQ(Json(layout)["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F") << c.name;
        } else {
            EXPECT_THROW(j.get<CustomLayoutTemplate>(), DecodingError) << c.name;
        }
    }
}

TEST(CustomLayoutRecord, EqualityIgnoresTheFolder) {
    auto a = CustomLayoutTemplate::fromBuiltIn(LayoutTemplate::halves);
    auto b = a;
    // Since equality skips the folder, comparing two records cannot show that a folder was lost or
    // changed; a test that cares must compare the field itself, as the round trip above does.
    b.folder = "Other";
    EXPECT_EQ(a, b);
    // JSON has no notation for infinity, so converting a record with a non-finite pane throws
    // instead of writing something that could not be read back.
    EXPECT_THROW(
        {
            a.panes.push_back(Rect(0, 0, std::numeric_limits<double>::infinity(), 1));
            Json j = a;
        },
        std::domain_error);
}

}  // namespace
}  // namespace quorvale
