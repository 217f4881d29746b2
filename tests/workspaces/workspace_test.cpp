// Tests of a workspace's JSON against a golden record, its normal form, and identity by id.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "workspaces/workspace.h"

namespace quorvale {
namespace {

// A workspace with every field set, as the store writes it (dates as seconds
// since 2001). Its second window carries only the required keys plus the
// two that are always written.
constexpr const char* kGoldenWorkspace = R"json({
  "id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301",
  "name": "Morning",
  "windowInfos": [
    {
      "frame": [[0, 0], [0.5, 1]],
      "monitorID": "37D8832A-2D66-02CA-B9F7-8F30A301B230",
      "appBundleIdentifier": "com.apple.Safari",
      "isFullscreen": false,
      "zOrder": 0,
      "windowTitle": "Start – Page",
      "windowIndex": 0,
      "newWindowMenuName": "File",
      "newWindowItemTitle": "New Window"
    },
    {
      "frame": [[-1200.25, 35.5], [800, 600]],
      "isFullscreen": true,
      "zOrder": 7,
      "windowIndex": 2
    }
  ],
  "shortcutKeyCode": 45,
  "shortcutModifiers": 1179648,
  "displayArrangement": {
    "createdAt": 762624000.25,
    "displayFingerprints": [
      {
        "resolution": [1512, 982],
        "physicalSize": [302.5, 196],
        "scaleFactor": 2,
        "colorSpace": "Color LCD",
        "isBuiltIn": true,
        "relativePosition": [-960.5, 540],
        "name": "Built-in Retina Display",
        "persistentUUID": "37D8832A-2D66-02CA-B9F7-8F30A301B230"
      }
    ],
    "mainDisplayFingerprint": {
      "resolution": [1512, 982],
      "scaleFactor": 2,
      "isBuiltIn": true,
      "relativePosition": [0, 0]
    },
    "arrangementFingerprint": "1:1512x982_2.0_builtin_built-inretinadisplay_uuid_37D8832A:1512x982_2.0_builtin_built-inretinadisplay_uuid_37D8832A",
    "monitorDisplayHeights": {"37D8832A-2D66-02CA-B9F7-8F30A301B230": 982}
  },
  "customLayout": {
    "id": "9B2C3D4E-5F60-4718-8293-A4B5C6D7E8F9",
    "name": "Quarter",
    "layout": [[[0, 0], [756, 491]]]
  },
  "closeNonWorkspaceWindows": false,
  "skipLaunchMissingApps": true,
  "spaceId": "A1B2C3D4-E5F6-4789-8ABC-DEF012345678",
  "folder": "Daily",
  "appDeeplinks": {"com.apple.Safari|0": "https://example.com/start?a=1|2"}
})json";

// Reads with the default date form, in which createdAt is a number of seconds; text in that place
// makes it throw DecodingError. The tests compare the JSON of encode rather than two workspaces,
// because equality of workspaces looks at the id alone and would miss a lost field.
Workspace decode(const Json& j) { return j.get<Workspace>(); }
Json encode(const Workspace& w) { return Json(w); }

// The comparison is between parsed JSON values, so spacing and the order of keys do not count, but
// a missing or an extra key fails. The field checks in between catch a value that was read into
// the wrong member and would still be written back to its old key.
TEST(WorkspaceJson, GoldenFixtureReadsEveryFieldAndRoundTrips) {
    const Json golden = Json::parse(kGoldenWorkspace);
    const Workspace w = decode(golden);

    EXPECT_EQ(w.id, Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
    EXPECT_EQ(w.name, "Morning");
    ASSERT_EQ(w.windowInfos.size(), 2u);
    const WindowInfo& first = w.windowInfos[0];
    EXPECT_EQ(first.frame, (Rect{Point{0, 0}, Size{0.5, 1}}));
    EXPECT_EQ(first.monitorID, Uuid::parse("37D8832A-2D66-02CA-B9F7-8F30A301B230"));
    EXPECT_EQ(first.windowTitle, "Start – Page");
    EXPECT_EQ(first.newWindowItemTitle, "New Window");
    const WindowInfo& second = w.windowInfos[1];
    // The fractions here and in createdAt are halves and quarters, which a double holds exactly,
    // so plain equality works without a tolerance. The negative x also shows that a frame left of
    // the origin is kept.
    EXPECT_EQ(second.frame, (Rect{Point{-1200.25, 35.5}, Size{800, 600}}));
    EXPECT_TRUE(second.isFullscreen);
    EXPECT_EQ(second.zOrder, 7);
    EXPECT_EQ(second.windowIndex, 2);
    // The second window lacks these keys in the JSON; they must read as absent, not as an empty id
    // or an empty string, or the writer would add keys the golden record does not have.
    EXPECT_FALSE(second.monitorID.has_value());
    EXPECT_FALSE(second.appBundleIdentifier.has_value());
    EXPECT_EQ(w.shortcutKeyCode, 45);
    // 0x120000 is the 1179648 of the golden record.
    EXPECT_EQ(w.shortcutModifiers, 0x120000u);
    ASSERT_TRUE(w.displayArrangement.has_value());
    EXPECT_EQ(w.displayArrangement->createdAt.secondsSinceReferenceDate, 762624000.25);
    ASSERT_TRUE(w.customLayout.has_value());
    EXPECT_EQ(w.customLayout->layout, (std::vector<Rect>{Rect{Point{0, 0}, Size{756, 491}}}));
    // An empty optional does not equal false, so this also proves that the key was read and not
    // just left at nothing.
    EXPECT_EQ(w.closeNonWorkspaceWindows, false);
    EXPECT_EQ(w.skipLaunchMissingApps, true);
    EXPECT_EQ(w.spaceId, Uuid::parse("A1B2C3D4-E5F6-4789-8ABC-DEF012345678"));
    EXPECT_EQ(w.folder, "Daily");
    // The link contains a bar of its own, as the key does, and both must come through whole.
    EXPECT_EQ(w.appDeeplinks, (std::map<std::string, std::string>{{"com.apple.Safari|0",
                                                                   "https://example.com/start?a=1|2"}}));

    // Written back, it means exactly what was read; and again after a
    // second trip.
    EXPECT_EQ(encode(w), golden);
    // The second trip reads the writer's own output, so a form that the writer produces but the
    // reader changes would show here.
    EXPECT_EQ(encode(decode(encode(w))), golden);
}

// Only some members are set. Those left empty must leave no key behind, while isFullscreen, zOrder
// and windowIndex appear with false, 0 and 0 although nobody set them. The id goes in as
// lower-case text and comes out in upper case.
TEST(WorkspaceJson, TheWorkedExampleWritesOnlyWhatItHas) {
    Workspace w;
    w.id = Uuid::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    w.name = "Morning";
    WindowInfo window;
    window.frame = Rect{Point{0, 0}, Size{0.5, 1}};
    window.monitorID = Uuid::parse("37D8832A-2D66-02CA-B9F7-8F30A301B230");
    window.appBundleIdentifier = "com.apple.Safari";
    window.windowTitle = "Start";
    w.windowInfos = {window};
    w.appDeeplinks = std::map<std::string, std::string>{{"com.apple.Safari|0", "https://example.com"}};

    EXPECT_EQ(encode(w), Json::parse(R"({
        "id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301",
        "name": "Morning",
        "windowInfos": [{"frame": [[0, 0], [0.5, 1]], "monitorID": "37D8832A-2D66-02CA-B9F7-8F30A301B230",
                         "appBundleIdentifier": "com.apple.Safari", "isFullscreen": false, "zOrder": 0,
                         "windowTitle": "Start", "windowIndex": 0}],
        "appDeeplinks": {"com.apple.Safari|0": "https://example.com"}
    })"));
}

// What reading and writing again makes of forms the writer never produces.
TEST(WorkspaceJson, ReadingNormalisesToTheWrittenForm) {
    // One row of the table: what names the rule in a failure message, input is the JSON to read,
    // and written is the JSON expected after reading and writing it once.
    struct Case {
        const char* what;
        const char* input;
        const char* written;
    };
    // Some rows change on the way, such as a null that disappears. Others have equal input and
    // output and check that nothing is lost: an empty map must not turn into an absent one, nor
    // false into a missing key. The last row uses 18446744073709551615, which is 2^64 - 1; passing
    // through a double would round it up to 2^64, so it has to stay an unsigned 64-bit integer
    // throughout.
    const Case cases[] = {
        {"zOrder and windowIndex absent read as 0 and are written",
         R"({"name": "A", "windowInfos": [{"frame": [[0, 0], [1, 1]], "isFullscreen": false}]})",
         R"({"name": "A", "windowInfos": [{"frame": [[0, 0], [1, 1]], "isFullscreen": false, "zOrder": 0,
             "windowIndex": 0}]})"},
        {"null optionals read as absent",
         R"({"id": null, "name": "A", "windowInfos": [{"frame": [[0, 0], [1, 1]], "isFullscreen": false,
             "zOrder": null, "windowTitle": null}], "folder": null, "spaceId": null, "appDeeplinks": null})",
         R"({"name": "A", "windowInfos": [{"frame": [[0, 0], [1, 1]], "isFullscreen": false, "zOrder": 0,
             "windowIndex": 0}]})"},
        {"unknown keys are dropped",
         R"({"name": "A", "windowInfos": [], "colour": "blue", "version": 2})", R"({"name": "A", "windowInfos": []})"},
        {"lower-case UUIDs come back upper-case",
         R"({"id": "3f2504e0-4f89-41d3-9a0c-0305e82c3301", "name": "A", "windowInfos": [],
             "spaceId": "a1b2c3d4-e5f6-4789-8abc-def012345678"})",
         R"({"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "name": "A", "windowInfos": [],
             "spaceId": "A1B2C3D4-E5F6-4789-8ABC-DEF012345678"})"},
        {"an empty deeplink map stays an empty object",
         R"({"name": "A", "windowInfos": [], "appDeeplinks": {}})",
         R"({"name": "A", "windowInfos": [], "appDeeplinks": {}})"},
        {"options that hold false are written as false",
         R"({"name": "A", "windowInfos": [], "closeNonWorkspaceWindows": false, "skipLaunchMissingApps": false})",
         R"({"name": "A", "windowInfos": [], "closeNonWorkspaceWindows": false, "skipLaunchMissingApps": false})"},
        {"integral numbers written as decimals are integers",
         R"({"name": "A", "windowInfos": [], "shortcutKeyCode": 45.0, "shortcutModifiers": 1048576.0})",
         R"({"name": "A", "windowInfos": [], "shortcutKeyCode": 45, "shortcutModifiers": 1048576})"},
        {"the largest modifier flags are kept whole",
         R"({"name": "A", "windowInfos": [], "shortcutKeyCode": 65535, "shortcutModifiers": 18446744073709551615})",
         R"({"name": "A", "windowInfos": [], "shortcutKeyCode": 65535, "shortcutModifiers": 18446744073709551615})"},
    };
    for (const auto& c : cases) {
        // Adds the row's description to a failure, which would otherwise point at the same line
        // for each row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encode(decode(Json::parse(c.input))), Json::parse(c.written));
    }
}

// Text dates carry whole seconds, so the fraction is cut off: 762624000.25 comes back as
// 762624000, hence the floor in the comparison. The form is not detected while reading. Caller and
// data must agree on it, and a mismatch throws in both directions instead of giving a wrong date.
TEST(WorkspaceJson, TheSetupFileFormWritesTheArrangementDateAsText) {
    const Workspace w = decode(Json::parse(kGoldenWorkspace));
    const Json iso = toJson(w, DateForm::iso8601);
    EXPECT_TRUE(iso["displayArrangement"]["createdAt"].is_string());
    EXPECT_EQ(workspaceFromJson(iso, DateForm::iso8601).displayArrangement->createdAt.secondsSinceReferenceDate,
              std::floor(w.displayArrangement->createdAt.secondsSinceReferenceDate));
    // Each reader accepts only its own form.
    EXPECT_THROW(decode(iso), DecodingError);
    EXPECT_THROW(workspaceFromJson(Json::parse(kGoldenWorkspace), DateForm::iso8601), DecodingError);
}

// JSON has no notation for NaN or infinity, so writing one has to fail with std::domain_error
// rather than produce a record that cannot be read back as it was.
TEST(WorkspaceJson, NumbersThatAreNotFiniteAreNeverWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each function spoils one number in a different part of the workspace. They index and
    // dereference without checks, so the golden record must keep its two windows, its arrangement
    // with a fingerprint and a height, and its custom layout.
    const std::function<void(Workspace&)> breakers[] = {
        [&](Workspace& w) { w.windowInfos[0].frame.size.width = nan; },
        [&](Workspace& w) { w.windowInfos[1].frame.origin.y = -inf; },
        [&](Workspace& w) { w.displayArrangement->createdAt.secondsSinceReferenceDate = inf; },
        [&](Workspace& w) { w.displayArrangement->displayFingerprints[0].scaleFactor = nan; },
        [&](Workspace& w) { (*w.displayArrangement->monitorDisplayHeights).begin()->second = inf; },
        [&](Workspace& w) { w.customLayout->layout[0].size.height = nan; },
    };
    for (std::size_t i = 0; i < std::size(breakers); ++i) {
        SCOPED_TRACE(i);
        // A fresh copy for each round, so the exception can come only from the number spoiled in
        // that round.
        Workspace w = decode(Json::parse(kGoldenWorkspace));
        breakers[i](w);
        EXPECT_THROW(encode(w), std::domain_error);
    }
}

// Two workspaces with the same id are equal whatever else differs, and two without an id are equal
// to each other too. Code that needs to know whether a field changed must therefore compare that
// field.
TEST(WorkspaceIdentity, EqualityAndHashFollowTheIdAlone) {
    const Uuid id = Uuid::random();
    Workspace a;
    a.id = id;
    a.name = "A";
    Workspace b;
    b.id = id;
    b.name = "B";
    b.folder = "Other";
    Workspace noId1;
    noId1.name = "x";
    Workspace noId2;
    noId2.name = "y";
    // Copies everything from a and then changes the id, so the inequality below can only come from
    // the id.
    Workspace other = a;
    other.id = Uuid::random();

    EXPECT_EQ(a, b);
    // Equal values must have equal hashes, or an unordered set could hold both.
    EXPECT_EQ(std::hash<Workspace>{}(a), std::hash<Workspace>{}(b));
    EXPECT_EQ(noId1, noId2);
    EXPECT_EQ(std::hash<Workspace>{}(noId1), std::hash<Workspace>{}(noId2));
    EXPECT_NE(a, noId1);
    EXPECT_NE(a, other);
    const std::unordered_set<Workspace> set{a, b, noId1, noId2, other};
    // Five go in and three stay: one for a and b, one for the two without an id, and other.
    EXPECT_EQ(set.size(), 3u);

    // Custom layouts follow the same rule: a different name and different frames do not matter
    // under one id, while the same name and frames under another id do.
    CustomLayout l1{id, "one", {}};
    CustomLayout l2{id, "two", {Rect{Point{0, 0}, Size{1, 1}}}};
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(std::hash<CustomLayout>{}(l1), std::hash<CustomLayout>{}(l2));
    EXPECT_NE(l1, (CustomLayout{Uuid::random(), "one", {}}));
}

}  // namespace
}  // namespace quorvale
