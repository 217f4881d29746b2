// Tests of display fingerprints: identifiers, equality and hashing, JSON in both date forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "displays/display_fingerprint.h"

namespace quorvale {
namespace {

// Leaves name, UUID, serial and EDID unset, so the identifier falls through to the smart suffix
// unless a test adds something better.
DisplayFingerprint external(double width, double height) {
    DisplayFingerprint f;
    f.resolution = {width, height};
    f.scaleFactor = 1.0;
    return f;
}

// Sets each field that the JSON form carries, so one that gets lost shows up in the round trip.
// The halves in 302.5 and -960.5 are exact in binary and compare equal after reading.
DisplayFingerprint fullFingerprint() {
    DisplayFingerprint f;
    f.resolution = {1512, 982};
    f.physicalSize = Size{302.5, 196};
    f.scaleFactor = 2.0;
    f.colorSpace = "Color LCD";
    f.isBuiltIn = true;
    f.relativePosition = {-960.5, 540};
    f.name = "Built-in Retina Display";
    f.persistentUUID = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
    f.hardwareSerial = "12345";
    f.edidFingerprint = "5f63dbd1";
    return f;
}

// The arrangement fingerprint is a short text that is not computed from the displays, since
// equality and JSON take it as given.
DisplayArrangementInfo fullArrangement() {
    DisplayArrangementInfo a;
    a.createdAt = Date::fromUnixSeconds(1741944413.0);
    a.displayFingerprints = {fullFingerprint(), external(2560, 1440)};
    a.mainDisplayFingerprint = fullFingerprint();
    a.arrangementFingerprint = "2:A:A|B";
    a.monitorDisplayHeights = std::map<std::string, double>{{"37D8832A-2D66-02CA-B9F7-8F30A301B230", 982},
                                                            {"00000002-0000-4000-A000-000000020000", 1440.5}};
    return a;
}

TEST(DisplayFingerprintIdentifier, Table) {
    struct Case {
        const char* what;
        DisplayFingerprint fingerprint;
        std::string expected;
    };
    // Takes the fingerprint by value, so plain stays unchanged from case to case.
    auto with = [](DisplayFingerprint f, auto change) {
        change(f);
        return f;
    };
    const DisplayFingerprint plain = external(1920, 1080);
    // The suffix comes from the first of UUID, serial, EDID and size with position that is present
    // and not empty; UUID and EDID are cut to eight characters. 1.25 is exact in binary and the
    // tie goes to the even digit, 1.2, while 1.35 is stored slightly above and becomes 1.4. An
    // absent name reads unknown, an empty one leaves two underscores in a row, and -0.3 rounds to
    // -0.
    const Case cases[] = {
        {"built-in with UUID",
         with(external(1512, 982),
              [](auto& f) {
                  f.isBuiltIn = true;
                  f.scaleFactor = 2;
                  f.name = "Built-in Retina Display";
                  f.persistentUUID = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
              }),
         "1512x982_2.0_builtin_built-inretinadisplay_uuid_37D8832A"},
        {"external with serial",
         with(external(2560, 1440),
              [](auto& f) {
                  f.name = "Office Monitor";
                  f.hardwareSerial = "12345";
              }),
         "2560x1440_1.0_external_officemonitor_serial_12345"},
        {"nothing to go by",
         with(plain,
              [](auto& f) {
                  f.relativePosition = {960, -540};
              }),
         "1920x1080_1.0_external_unknown_smart_1920x1080_960_-540"},
        {"empty UUID falls to serial",
         with(plain,
              [](auto& f) {
                  f.persistentUUID = "";
                  f.hardwareSerial = "77";
                  f.edidFingerprint = "abcdef12";
              }),
         "1920x1080_1.0_external_unknown_serial_77"},
        {"empty serial falls to EDID",
         with(plain,
              [](auto& f) {
                  f.hardwareSerial = "";
                  f.edidFingerprint = "abcdef1234";
              }),
         "1920x1080_1.0_external_unknown_edid_abcdef12"},
        {"scale 1.25: tie to even", with(plain, [](auto& f) { f.scaleFactor = 1.25; }),
         "1920x1080_1.2_external_unknown_smart_1920x1080_0_0"},
        {"scale 1.35: stored above", with(plain, [](auto& f) { f.scaleFactor = 1.35; }),
         "1920x1080_1.4_external_unknown_smart_1920x1080_0_0"},
        {"width 1512.5 rounds to even", with(external(1512.5, 982), [](auto&) {}),
         "1512x982_1.0_external_unknown_smart_1512x982_0_0"},
        {"negative position keeps its sign",
         with(plain,
              [](auto& f) {
                  f.relativePosition = {-0.3, 0};
              }),
         "1920x1080_1.0_external_unknown_smart_1920x1080_-0_0"},
        {"empty name", with(plain, [](auto& f) { f.name = ""; }), "1920x1080_1.0_external__smart_1920x1080_0_0"},
        {"only U+0020 is removed", with(plain, [](auto& f) { f.name = "Studio Display\tÄ"; }),
         "1920x1080_1.0_external_studiodisplay\tä_smart_1920x1080_0_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fingerprint.stableIdentifier(), c.expected);
    }
    // The suffix comes without the smart_ prefix that stableIdentifier puts in front of it.
    EXPECT_EQ(with(plain,
                   [](auto& f) {
                       f.relativePosition = {960, -540};
                   })
                  .smartIdentifierSuffix(),
              "1920x1080_960_-540");
}

// Equal fingerprints must hash alike, or hashed containers would fail to find them. The reverse is
// not required of a hash in general; the EXPECT_NE checks on hashes show that the position, and
// whether a text is absent or empty, enter into it.
TEST(DisplayFingerprintEquality, AllFieldsCountAndEqualFingerprintsHashAlike) {
    const DisplayFingerprint a = fullFingerprint();
    DisplayFingerprint b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<DisplayFingerprint>{}(a), std::hash<DisplayFingerprint>{}(b));

    b.relativePosition.x += 1;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<DisplayFingerprint>{}(a), std::hash<DisplayFingerprint>{}(b));

    // Absent and empty are different values.
    DisplayFingerprint c = a;
    c.colorSpace = "";
    DisplayFingerprint d = a;
    d.colorSpace.reset();
    EXPECT_NE(c, d);
    EXPECT_NE(std::hash<DisplayFingerprint>{}(c), std::hash<DisplayFingerprint>{}(d));

    // 0 and -0 are the same number.
    DisplayFingerprint zero = external(1920, 1080);
    DisplayFingerprint negativeZero = zero;
    // -0.0 equals 0.0 but has another bit pattern, so a hash over the raw bits would tell two
    // equal fingerprints apart.
    negativeZero.relativePosition = {-0.0, -0.0};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<DisplayFingerprint>{}(zero), std::hash<DisplayFingerprint>{}(negativeZero));
}

// b takes just the fingerprint text from a; its displays are left at their default and its date is
// an hour later. Tests that care about the other fields therefore have to compare them one by one.
TEST(DisplayArrangementEquality, OnlyTheArrangementFingerprintCounts) {
    DisplayArrangementInfo a = fullArrangement();
    DisplayArrangementInfo b;
    b.arrangementFingerprint = a.arrangementFingerprint;
    b.createdAt = a.createdAt.addingSeconds(3600);
    EXPECT_EQ(a, b);
    b.arrangementFingerprint = "2:B:A|B";
    EXPECT_NE(a, b);
}

TEST(DisplayFingerprintJson, RoundTripsWithOptionalKeysOmitted) {
    const DisplayFingerprint full = fullFingerprint();
    const Json j = full;
    // Sizes and points are written as arrays of two numbers, with the width or x first.
    EXPECT_EQ(j, Json::parse(R"({
        "resolution": [1512.0, 982.0], "physicalSize": [302.5, 196.0], "scaleFactor": 2.0,
        "colorSpace": "Color LCD", "isBuiltIn": true, "relativePosition": [-960.5, 540.0],
        "name": "Built-in Retina Display", "persistentUUID": "37D8832A-2D66-02CA-B9F7-8F30A301B230",
        "hardwareSerial": "12345", "edidFingerprint": "5f63dbd1"})"));
    EXPECT_EQ(j.get<DisplayFingerprint>(), full);

    const DisplayFingerprint bare = external(1920, 1080);
    const Json minimal = bare;
    // An absent optional leaves out its key rather than writing null.
    EXPECT_EQ(minimal, Json::parse(R"({"resolution": [1920.0, 1080.0], "scaleFactor": 1.0, "isBuiltIn": false,
                                      "relativePosition": [0.0, 0.0]})"));
    EXPECT_EQ(minimal.get<DisplayFingerprint>(), bare);

    // Null optionals read as absent; unknown keys are ignored.
    Json withNulls = minimal;
    withNulls["name"] = nullptr;
    withNulls["physicalSize"] = nullptr;
    withNulls["somethingNew"] = 1;
    EXPECT_EQ(withNulls.get<DisplayFingerprint>(), bare);
}

TEST(DisplayFingerprintJson, MalformedFingerprintsAreDecodingErrors) {
    const Json good = external(1920, 1080);
    struct Case {
        const char* what;
        Json value;
    };
    // Both helpers start from a copy of good, so each case made with them has one thing wrong and
    // a failure points straight to it.
    auto with = [&](const char* key, Json value) {
        Json j = good;
        j[key] = std::move(value);
        return j;
    };
    auto without = [&](const char* key) {
        Json j = good;
        j.erase(key);
        return j;
    };
    // Null is an error for a required key, though it means absent for an optional one. An optional
    // key of the wrong type, such as physicalSize as an object, is an error too and is not read as
    // absent.
    const Case cases[] = {
        {"resolution absent", without("resolution")},
        {"scaleFactor absent", without("scaleFactor")},
        {"isBuiltIn absent", without("isBuiltIn")},
        {"relativePosition absent", without("relativePosition")},
        {"resolution null", with("resolution", nullptr)},
        {"relativePosition null", with("relativePosition", nullptr)},
        {"resolution of one number", with("resolution", Json::array({1920.0}))},
        {"physicalSize as object", with("physicalSize", Json::object())},
        {"scaleFactor as text", with("scaleFactor", "2")},
        {"name as number", with("name", 3)},
        {"not an object", Json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another exception type would fail this check, so callers can rely on catching
        // DecodingError for each of these inputs.
        EXPECT_THROW(c.value.get<DisplayFingerprint>(), DecodingError);
    }
}

TEST(DisplayArrangementJson, RoundTripsInBothDateForms) {
    const DisplayArrangementInfo a = fullArrangement();

    const Json number = a;
    // The Unix time 1741944413 less 978307200, the seconds from 1970 to 2001, gives 763637213.
    EXPECT_EQ(number["createdAt"], Json(763637213.0));  // seconds since 2001
    // A plain conversion uses the numeric form; the text form has to be asked for.
    EXPECT_EQ(number, toJson(a, DateForm::referenceSeconds));
    const Json iso = toJson(a, DateForm::iso8601);
    EXPECT_EQ(iso["createdAt"], Json("2025-03-14T09:26:53Z"));

    for (const auto& [form, json] :
         {std::pair{DateForm::referenceSeconds, number}, std::pair{DateForm::iso8601, iso}}) {
        SCOPED_TRACE(json.dump());
        const DisplayArrangementInfo back = arrangementFromJson(json, form);
        // Compared field by field because equality of arrangements looks at the fingerprint text
        // alone and would hide a lost field.
        EXPECT_EQ(back.createdAt, a.createdAt);
        EXPECT_EQ(back.displayFingerprints, a.displayFingerprints);
        EXPECT_EQ(back.mainDisplayFingerprint, a.mainDisplayFingerprint);
        EXPECT_EQ(back.arrangementFingerprint, a.arrangementFingerprint);
        EXPECT_EQ(back.monitorDisplayHeights, a.monitorDisplayHeights);
    }
    EXPECT_EQ(number.get<DisplayArrangementInfo>().createdAt, a.createdAt);

    // The store's numeric date comes out as text in the backup's form.
    EXPECT_EQ(toJson(arrangementFromJson(number, DateForm::referenceSeconds), DateForm::iso8601), iso);
    // A reader accepts only the form it expects.
    EXPECT_THROW(arrangementFromJson(number, DateForm::iso8601), DecodingError);
    EXPECT_THROW(arrangementFromJson(iso, DateForm::referenceSeconds), DecodingError);
}

TEST(DisplayArrangementJson, OptionalKeysAreOmittedAndRequiredOnesEnforced) {
    DisplayArrangementInfo a = fullArrangement();
    a.mainDisplayFingerprint.reset();
    a.monitorDisplayHeights.reset();
    const Json j = a;
    EXPECT_FALSE(j.contains("mainDisplayFingerprint"));
    EXPECT_FALSE(j.contains("monitorDisplayHeights"));
    const DisplayArrangementInfo back = j.get<DisplayArrangementInfo>();
    EXPECT_FALSE(back.mainDisplayFingerprint);
    EXPECT_FALSE(back.monitorDisplayHeights);
    // Writing the result out again and comparing the JSON also covers the fields that arrangement
    // equality ignores.
    EXPECT_EQ(Json(back), j);

    // An empty height map is a value, not an absence.
    a.monitorDisplayHeights.emplace();
    EXPECT_EQ(Json(a)["monitorDisplayHeights"], Json::object());

    // mainDisplayFingerprint and monitorDisplayHeights are not in this list because they may be
    // absent. For these three, null is refused just like a key that is not there.
    for (const char* key : {"createdAt", "displayFingerprints", "arrangementFingerprint"}) {
        SCOPED_TRACE(key);
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(missing.get<DisplayArrangementInfo>(), DecodingError);
        Json null = j;
        null[key] = nullptr;
        EXPECT_THROW(null.get<DisplayArrangementInfo>(), DecodingError);
    }

    // A fingerprint that cannot be read makes the arrangement unreadable.
    Json badFingerprint = j;
    // The second entry is broken while the first stays readable, so a reader that skipped bad
    // entries would be caught here.
    badFingerprint["displayFingerprints"][1].erase("isBuiltIn");
    EXPECT_THROW(badFingerprint.get<DisplayArrangementInfo>(), DecodingError);
    Json badHeight = j;
    // One height given as text is enough to refuse the whole arrangement, although the map itself
    // is optional.
    badHeight["monitorDisplayHeights"] = Json{{"X", "tall"}};
    EXPECT_THROW(badHeight.get<DisplayArrangementInfo>(), DecodingError);
}

TEST(DisplayArrangementJson, NumbersThatAreNotFiniteAreNeverWritten) {
    DisplayArrangementInfo a = fullArrangement();
    (*a.monitorDisplayHeights)["X"] = std::numeric_limits<double>::infinity();
    // JSON has no number for infinity or NaN. The error comes while the value is being converted,
    // before any text is produced, so no null can end up where a number belongs.
    EXPECT_THROW(Json{a}, std::domain_error);
    DisplayFingerprint f = external(1920, 1080);
    f.scaleFactor = std::nan("");
    EXPECT_THROW(Json{f}, std::domain_error);
}

}  // namespace
}  // namespace quorvale
