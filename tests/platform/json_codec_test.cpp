// Tests of the JSON codec: geometry, dates, checked field reads, key paths in errors, depth limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/json_codec.h"
#include "support/deep_json.h"

namespace quorvale {
namespace {

using Kind = DecodingError::Kind;
using namespace jsoncodec;

// A record of its own, to see errors from inside a field's decoder come out
// under the field's key.
struct Pane {
    Rect frame;
    std::string name;
};

void from_json(const Json& j, Pane& p) {
    p.frame = decodeRect(require<Json>(j, "frame"));
    p.name = require<std::string>(j, "name");
}

// Runs `f`, which must throw a DecodingError, and hands the error back.
template <class F>
DecodingError decodingErrorOf(F&& f) {
    try {
        f();
    } catch (const DecodingError& e) {
        return e;
    }
    ADD_FAILURE() << "no DecodingError thrown";
    return DecodingError::dataCorrupted("none");
}

TEST(JsonCodecTest, GeometryRoundTripsAndReadsIntegers) {
    const Rect r(10, -20.5, 800, 600.25);
    EXPECT_EQ(encodeRect(r), Json::parse("[[10.0, -20.5], [800.0, 600.25]]"));
    EXPECT_EQ(decodeRect(encodeRect(r)), r);
    EXPECT_EQ(decodeRect(Json::parse("[[0, 0.5], [1, 1]]")), Rect(0, 0.5, 1, 1));
    EXPECT_EQ(decodePoint(Json::parse("[3, 4.5]")), (Point{3, 4.5}));
    EXPECT_EQ(decodeSize(Json::parse("[1920, 1080]")), (Size{1920, 1080}));
    EXPECT_EQ(encodePoint({1, 2}), Json::parse("[1.0, 2.0]"));
    EXPECT_EQ(encodeSize({3, 4}), Json::parse("[3.0, 4.0]"));
}

TEST(JsonCodecTest, GeometryOfAnotherShapeIsTypeMismatch) {
    const char* badRects[] = {"[0, 0, 10, 10]", "[[0, 0], [10]]", "[[0, 0], [10, 10], [1, 1]]", "[[0, \"0\"], [1, 1]]",
                              "{\"x\": 0}", "null", "[[0, 0], null]", "[[[0], 0], [1, 1]]"};
    for (const char* text : badRects) {
        EXPECT_EQ(decodingErrorOf([&] { decodeRect(Json::parse(text)); }).kind(), Kind::typeMismatch) << text;
    }
    const char* badPairs[] = {"[1]", "[1, 2, 3]", "[1, true]", "\"1,2\"", "[]", "[[1, 2]]"};
    for (const char* text : badPairs) {
        EXPECT_EQ(decodingErrorOf([&] { decodePoint(Json::parse(text)); }).kind(), Kind::typeMismatch) << text;
        EXPECT_EQ(decodingErrorOf([&] { decodeSize(Json::parse(text)); }).kind(), Kind::typeMismatch) << text;
    }
}

TEST(JsonCodecTest, NonFiniteNumbersAreNeverEncoded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeRect(Rect(0, 0, nan, 1)), std::domain_error);
    EXPECT_THROW(encodeRect(Rect::null()), std::domain_error);
    EXPECT_THROW(encodePoint({-inf, 0}), std::domain_error);
    EXPECT_THROW(encodeSize({0, nan}), std::domain_error);
    EXPECT_THROW(encodeDate(Date{nan}), std::domain_error);
    EXPECT_THROW(encodeIso8601Date(Date{inf}), std::domain_error);
    EXPECT_THROW(requireFinite(inf, "width"), std::domain_error);
    EXPECT_EQ(requireFinite(-0.5, "width"), -0.5);
}

TEST(JsonCodecTest, DatesAsNumbersAndAsIsoText) {
    const Date d{763637213.25};
    EXPECT_EQ(encodeDate(d), Json(763637213.25));
    EXPECT_EQ(decodeDate(Json(763637213.25)), d);
    EXPECT_EQ(decodeDate(Json(100)), Date{100});
    EXPECT_EQ(encodeIso8601Date(d), Json("2025-03-14T09:26:53Z"));
    EXPECT_EQ(decodeIso8601Date(Json("2025-03-14T11:26:53+02:00")), Date{763637213});

    // Each reader takes only its own form.
    EXPECT_EQ(decodingErrorOf([] { decodeDate(Json("2025-03-14T09:26:53Z")); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { decodeIso8601Date(Json(763637213)); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { decodeIso8601Date(Json("yesterday")); }).kind(), Kind::dataCorrupted);
}

TEST(JsonCodecTest, RequireReadsEachSupportedType) {
    const Json o = Json::parse(R"({"b": true, "i": -7, "big": 5000000000, "d": 2, "f": 0.25, "s": "hé",
                                   "j": {"x": [1]}, "whole": 3.0, "extra": "ignored"})");
    EXPECT_TRUE(require<bool>(o, "b"));
    EXPECT_EQ(require<int>(o, "i"), -7);
    EXPECT_EQ(require<int>(o, "whole"), 3);
    EXPECT_EQ(require<std::int64_t>(o, "big"), 5000000000LL);
    EXPECT_EQ(require<double>(o, "d"), 2.0);
    EXPECT_EQ(require<double>(o, "f"), 0.25);
    EXPECT_EQ(require<std::string>(o, "s"), "hé");
    EXPECT_EQ(require<Json>(o, "j"), Json::parse(R"({"x": [1]})"));
}

TEST(JsonCodecTest, RequireAndOptionalOnAbsentNullAndWrongType) {
    const Json o = Json::parse(R"({"present": 1, "nothing": null, "text": "x"})");

    const auto absent = decodingErrorOf([&] { require<int>(o, "type"); });
    EXPECT_EQ(absent.kind(), Kind::keyNotFound);
    EXPECT_STREQ(absent.what(), "keyNotFound \"type\"");

    const auto null = decodingErrorOf([&] { require<int>(o, "nothing"); });
    EXPECT_EQ(null.kind(), Kind::valueNotFound);
    EXPECT_EQ(null.codingPath(), std::vector<std::string>{"nothing"});
    EXPECT_EQ(require<Json>(o, "nothing"), Json(nullptr));

    const auto wrong = decodingErrorOf([&] { require<int>(o, "text"); });
    EXPECT_EQ(wrong.kind(), Kind::typeMismatch);
    EXPECT_EQ(wrong.codingPath(), std::vector<std::string>{"text"});

    EXPECT_EQ(optional<int>(o, "present"), 1);
    EXPECT_EQ(optional<int>(o, "absent"), std::nullopt);
    EXPECT_EQ(optional<int>(o, "nothing"), std::nullopt);
    EXPECT_EQ(optional<Json>(o, "nothing"), std::nullopt);
    EXPECT_EQ(decodingErrorOf([&] { optional<bool>(o, "text"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { optional<std::string>(o, "present"); }).kind(), Kind::typeMismatch);

    // Reading a field of something that is not an object at all.
    EXPECT_EQ(decodingErrorOf([] { require<int>(Json::array(), "x"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { optional<int>(Json("x"), "x"); }).kind(), Kind::typeMismatch);
}

TEST(JsonCodecTest, ReferenceReadsAnswerAsRequireAndOptionalDoWithoutCopying) {
    const Json o = Json::parse(R"({"list": [1, 2], "nothing": null})");

    EXPECT_EQ(&requireRef(o, "list"), &o.at("list"));
    EXPECT_EQ(requireRef(o, "nothing"), Json(nullptr));
    EXPECT_EQ(optionalRef(o, "list"), &o.at("list"));
    EXPECT_EQ(optionalRef(o, "nothing"), nullptr);
    EXPECT_EQ(optionalRef(o, "absent"), nullptr);

    const auto absent = decodingErrorOf([&] { requireRef(o, "absent"); });
    EXPECT_EQ(absent.kind(), Kind::keyNotFound);
    EXPECT_STREQ(absent.what(), decodingErrorOf([&] { require<Json>(o, "absent"); }).what());
    EXPECT_EQ(decodingErrorOf([] { requireRef(Json::array(), "x"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { optionalRef(Json("x"), "x"); }).kind(), Kind::typeMismatch);
}

TEST(JsonCodecTest, BoolAndNumbersDoNotStandInForEachOther) {
    const Json o = Json::parse(R"({"flag": 1, "number": true, "half": 1.5, "huge": 3000000000, "over": 1e300})");
    EXPECT_EQ(decodingErrorOf([&] { require<bool>(o, "flag"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { require<int>(o, "number"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { require<double>(o, "number"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { require<int>(o, "half"); }).kind(), Kind::dataCorrupted);
    EXPECT_EQ(decodingErrorOf([&] { require<int>(o, "huge"); }).kind(), Kind::dataCorrupted);
    EXPECT_EQ(require<std::int64_t>(o, "huge"), 3000000000LL);
    EXPECT_EQ(decodingErrorOf([&] { require<std::int64_t>(o, "over"); }).kind(), Kind::dataCorrupted);
    const Json maxUnsigned = {{"n", std::numeric_limits<std::uint64_t>::max()}};
    EXPECT_EQ(decodingErrorOf([&] { require<std::int64_t>(maxUnsigned, "n"); }).kind(), Kind::dataCorrupted);
}

TEST(JsonCodecTest, NestedErrorsCarryTheKeyPath) {
    const Json good = Json::parse(R"({"pane": {"frame": [[0, 0], [0.5, 1]], "name": "left"}})");
    const Pane pane = require<Pane>(good, "pane");
    EXPECT_EQ(pane.frame, Rect(0, 0, 0.5, 1));
    EXPECT_EQ(pane.name, "left");

    const auto missing = decodingErrorOf([] {
        require<Pane>(Json::parse(R"({"pane": {"frame": [[0, 0], [1, 1]]}})"), "pane");
    });
    EXPECT_EQ(missing.kind(), Kind::keyNotFound);
    EXPECT_EQ(missing.codingPath(), std::vector<std::string>{"pane"});
    EXPECT_STREQ(missing.what(), "keyNotFound \"name\" at pane");

    const auto wrong = decodingErrorOf([] {
        optional<Pane>(Json::parse(R"({"pane": {"frame": [[0, 0], [1, 1]], "name": 3}})"), "pane");
    });
    EXPECT_EQ(wrong.kind(), Kind::typeMismatch);
    EXPECT_EQ(wrong.codingPath(), (std::vector<std::string>{"pane", "name"}));
    EXPECT_EQ(std::string(wrong.what()).rfind("typeMismatch at pane.name: ", 0), 0u) << wrong.what();
}

TEST(JsonCodecTest, LibraryTypeErrorsBecomeTypeMismatch) {
    // A vector decodes through the JSON library's own converters.
    const Json o = Json::parse(R"({"names": ["a", 2]})");
    const auto e = decodingErrorOf([&] { require<std::vector<std::string>>(o, "names"); });
    EXPECT_EQ(e.kind(), Kind::typeMismatch);
    EXPECT_EQ(e.codingPath(), std::vector<std::string>{"names"});
    EXPECT_EQ(std::string(e.what()).find("[json.exception"), std::string::npos) << e.what();
}

TEST(JsonCodecTest, DescriptionsReadWellInLogs) {
    EXPECT_STREQ(DecodingError::dataCorrupted("Expected 4 values for rect", {"rect"}).what(),
                 "dataCorrupted at rect: Expected 4 values for rect");
    const auto e = DecodingError::typeMismatch("Rect", {"windows", "frame"});
    EXPECT_EQ(e.debugDescription(), "Expected to decode Rect");
    EXPECT_STREQ(e.what(), "typeMismatch at windows.frame: Expected to decode Rect");
}

TEST(JsonCodecTest, PutOptionalOmitsEmptyValues) {
    Json o = Json::object();
    putOptional(o, "absent", std::optional<int>{});
    putOptional(o, "present", std::optional<std::string>{"x"});
    EXPECT_EQ(o, Json::parse(R"({"present": "x"})"));
}

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

struct DepthCase {
    const char* what;
    std::string text;
    bool loads;
};

TEST(JsonCodecTest, ParseDocumentRefusesNestingBeyondTheLimitAndNothingBelow) {
    constexpr std::size_t limit = jsoncodec::maxNestingDepth;
    const DepthCase cases[] = {
        {"arrays at the limit", testing::nestedArrays(limit), true},
        {"objects at the limit", testing::nestedObjects(limit), true},
        {"arrays one past the limit", testing::nestedArrays(limit + 1), false},
        {"objects one past the limit", testing::nestedObjects(limit + 1), false},
        {"a deep member after a shallow one",
         R"({"shallow": [1, 2], "deep": )" + testing::nestedArrays(testing::crashingDepth) + "}", false},
        {"arrays far past the limit", testing::nestedArrays(testing::crashingDepth), false},
        {"objects far past the limit", testing::nestedObjects(testing::crashingDepth), false},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.loads) {
            EXPECT_EQ(jsoncodec::parseDocument(c.text), Json::parse(c.text));
            EXPECT_EQ(jsoncodec::documentType(c.text), Json::parse(c.text).type());
        } else {
            EXPECT_THROW((void)jsoncodec::documentType(c.text), DecodingError);
            try {
                (void)jsoncodec::parseDocument(c.text);
                ADD_FAILURE() << "a document nested too deep was accepted";
            } catch (const DecodingError& error) {
                EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
                EXPECT_NE(error.debugDescription().find("nested deeper than 512"), std::string::npos)
                    << error.debugDescription();
            }
        }
    }
}

TEST(JsonCodecTest, ParseDocumentReportsSyntaxErrorsAsTheLibraryDoes) {
    for (const std::string& broken : {std::string("[1, 2"), std::string(), std::string(R"({"a": 1} [])"),
                                      // Too deep and broken later on: the syntax error is what the library reports too.
                                      testing::nestedArrays(testing::crashingDepth) + ","}) {
        SCOPED_TRACE(broken.substr(0, 16));
        EXPECT_THROW((void)jsoncodec::parseDocument(broken), Json::parse_error);
        EXPECT_THROW((void)jsoncodec::documentType(broken), Json::parse_error);
    }
    EXPECT_EQ(jsoncodec::parseDocument(R"({"a": [1, {"b": null}]})"), (Json{{"a", {1, {{"b", nullptr}}}}}));
}

TEST(JsonCodecTest, DocumentTypeIsTheTypeOfWhatParseDocumentBuilds) {
    for (const char* text : {R"({"a": [1]})", "[{}]", R"("text")", "-3", "3", "2.5", "true", "null", " [] "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jsoncodec::documentType(text), jsoncodec::parseDocument(text).type());
    }
}

}  // namespace
}  // namespace quorvale
