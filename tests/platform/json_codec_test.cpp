// Tests of the JSON codec: geometry, dates, checked field reads, key paths in errors, depth limits, reading an
// object's members as text and telling dump's own form.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// This has the name and signature the JSON library looks for in a type's namespace, which lets
// require<Pane> decode one. Errors raised here know only the keys inside the pane; the read around
// it puts its own key in front.
void from_json(const Json& j, Pane& p) {
    // The frame is fetched as plain JSON and then decoded by hand, because its form is nested
    // pairs and not an object with keys.
    p.frame = decodeRect(require<Json>(j, "frame"));
    p.name = require<std::string>(j, "name");
}

// Runs `f`, which must throw a DecodingError, and hands the error back.
template <class F>
DecodingError decodingErrorOf(F&& f) {
    // Only DecodingError is caught. An exception of another type passes through and fails the test
    // that called this, so a wrong error type is not mistaken for the expected one.
    try {
        f();
    } catch (const DecodingError& e) {
        return e;
    }
    ADD_FAILURE() << "no DecodingError thrown";
    // ADD_FAILURE records the failure but does not leave the function, and the fatal assertions
    // cannot be used in a function that returns a value. This placeholder lets the caller carry on
    // in a test that has already failed.
    return DecodingError::dataCorrupted("none");
}

TEST(JsonCodecTest, GeometryRoundTripsAndReadsIntegers) {
    const Rect r(10, -20.5, 800, 600.25);
    // A rectangle is written as two pairs, origin first and then size. JSON equality treats 10 and
    // 10.0 as equal, so this checks the values and the nesting but not how the numbers are
    // printed.
    EXPECT_EQ(encodeRect(r), Json::parse("[[10.0, -20.5], [800.0, 600.25]]"));
    EXPECT_EQ(decodeRect(encodeRect(r)), r);
    EXPECT_EQ(decodeRect(Json::parse("[[0, 0.5], [1, 1]]")), Rect(0, 0.5, 1, 1));
    EXPECT_EQ(decodePoint(Json::parse("[3, 4.5]")), (Point{3, 4.5}));
    EXPECT_EQ(decodeSize(Json::parse("[1920, 1080]")), (Size{1920, 1080}));
    EXPECT_EQ(encodePoint({1, 2}), Json::parse("[1.0, 2.0]"));
    EXPECT_EQ(encodeSize({3, 4}), Json::parse("[3.0, 4.0]"));
}

TEST(JsonCodecTest, GeometryOfAnotherShapeIsTypeMismatch) {
    // These cover a flat list of four, pairs that are too short, a third pair, text in place of a
    // number, an object, null, and nesting one level too deep. All give the same kind of error, so
    // a caller need not tell the shapes apart.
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

// JSON has no text for NaN or infinity, and the library would dump them as null, which could not
// be read back as a number. The encoders therefore throw, and they throw std::domain_error because
// the fault lies in the value being written, not in a document being read.
TEST(JsonCodecTest, NonFiniteNumbersAreNeverEncoded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeRect(Rect(0, 0, nan, 1)), std::domain_error);
    // Null is refused without a rule of its own, since it does not count as finite.
    EXPECT_THROW(encodeRect(Rect::null()), std::domain_error);
    EXPECT_THROW(encodePoint({-inf, 0}), std::domain_error);
    EXPECT_THROW(encodeSize({0, nan}), std::domain_error);
    EXPECT_THROW(encodeDate(Date{nan}), std::domain_error);
    EXPECT_THROW(encodeIso8601Date(Date{inf}), std::domain_error);
    EXPECT_THROW(requireFinite(inf, "width"), std::domain_error);
    // A finite value is handed back unchanged, so the check can stand inside an expression.
    EXPECT_EQ(requireFinite(-0.5, "width"), -0.5);
}

TEST(JsonCodecTest, DatesAsNumbersAndAsIsoText) {
    const Date d{763637213.25};
    EXPECT_EQ(encodeDate(d), Json(763637213.25));
    EXPECT_EQ(decodeDate(Json(763637213.25)), d);
    EXPECT_EQ(decodeDate(Json(100)), Date{100});
    // The ISO form holds whole seconds only: the .25 is lost here, while the number form above
    // keeps it.
    EXPECT_EQ(encodeIso8601Date(d), Json("2025-03-14T09:26:53Z"));
    EXPECT_EQ(decodeIso8601Date(Json("2025-03-14T11:26:53+02:00")), Date{763637213});

    // Each reader takes only its own form.
    EXPECT_EQ(decodingErrorOf([] { decodeDate(Json("2025-03-14T09:26:53Z")); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { decodeIso8601Date(Json(763637213)); }).kind(), Kind::typeMismatch);
    // "yesterday" has the right JSON type but unusable content, so the kind is dataCorrupted. The
    // two lines before it have the wrong type altogether and give typeMismatch.
    EXPECT_EQ(decodingErrorOf([] { decodeIso8601Date(Json("yesterday")); }).kind(), Kind::dataCorrupted);
}

TEST(JsonCodecTest, RequireReadsEachSupportedType) {
    const Json o = Json::parse(R"({"b": true, "i": -7, "big": 5000000000, "d": 2, "f": 0.25, "s": "hé",
                                   "j": {"x": [1]}, "whole": 3.0, "extra": "ignored"})");
    EXPECT_TRUE(require<bool>(o, "b"));
    EXPECT_EQ(require<int>(o, "i"), -7);
    // A float reads as an integer when nothing is lost, so 3.0 gives 3; 1.5 is refused in a later
    // test.
    EXPECT_EQ(require<int>(o, "whole"), 3);
    // 5000000000 does not fit in 32 bits, so this shows that the value does not pass through an
    // int on its way.
    EXPECT_EQ(require<std::int64_t>(o, "big"), 5000000000LL);
    EXPECT_EQ(require<double>(o, "d"), 2.0);
    EXPECT_EQ(require<double>(o, "f"), 0.25);
    EXPECT_EQ(require<std::string>(o, "s"), "hé");
    EXPECT_EQ(require<Json>(o, "j"), Json::parse(R"({"x": [1]})"));
}

TEST(JsonCodecTest, RequireAndOptionalOnAbsentNullAndWrongType) {
    const Json o = Json::parse(R"({"present": 1, "nothing": null, "text": "x"})");

    const auto absent = decodingErrorOf([&] { require<int>(o, "type"); });
    // An absent key has its own kind, and the message names it after that kind, without an "at"
    // part, because the path leads to the object that lacks the key.
    EXPECT_EQ(absent.kind(), Kind::keyNotFound);
    EXPECT_STREQ(absent.what(), "keyNotFound \"type\"");

    const auto null = decodingErrorOf([&] { require<int>(o, "nothing"); });
    // A key that is there but null differs from an absent one in both kind and path: here the path
    // includes the key itself.
    EXPECT_EQ(null.kind(), Kind::valueNotFound);
    EXPECT_EQ(null.codingPath(), std::vector<std::string>{"nothing"});
    // Read as Json, null is a value like any other, so require returns it where require<int>
    // throws.
    EXPECT_EQ(require<Json>(o, "nothing"), Json(nullptr));

    const auto wrong = decodingErrorOf([&] { require<int>(o, "text"); });
    EXPECT_EQ(wrong.kind(), Kind::typeMismatch);
    EXPECT_EQ(wrong.codingPath(), std::vector<std::string>{"text"});

    EXPECT_EQ(optional<int>(o, "present"), 1);
    EXPECT_EQ(optional<int>(o, "absent"), std::nullopt);
    EXPECT_EQ(optional<int>(o, "nothing"), std::nullopt);
    // optional<Json> goes the other way from require<Json> and reports null as no value, so the
    // two are not interchangeable for a field that may hold null.
    EXPECT_EQ(optional<Json>(o, "nothing"), std::nullopt);
    // Optional forgives only absence and null. A value of the wrong type still throws, so a
    // damaged field is not taken for a missing one.
    EXPECT_EQ(decodingErrorOf([&] { optional<bool>(o, "text"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { optional<std::string>(o, "present"); }).kind(), Kind::typeMismatch);

    // Reading a field of something that is not an object at all.
    EXPECT_EQ(decodingErrorOf([] { require<int>(Json::array(), "x"); }).kind(), Kind::typeMismatch);
    // Optional is just as strict about the container: a text has no fields, and the answer is an
    // error and not nullopt.
    EXPECT_EQ(decodingErrorOf([] { optional<int>(Json("x"), "x"); }).kind(), Kind::typeMismatch);
}

TEST(JsonCodecTest, ReferenceReadsAnswerAsRequireAndOptionalDoWithoutCopying) {
    const Json o = Json::parse(R"({"list": [1, 2], "nothing": null})");

    // Comparing addresses proves that no copy was made. The reference points into the document, so
    // it is good only as long as that document lives and keeps the member.
    EXPECT_EQ(&requireRef(o, "list"), &o.at("list"));
    EXPECT_EQ(requireRef(o, "nothing"), Json(nullptr));
    EXPECT_EQ(optionalRef(o, "list"), &o.at("list"));
    // The two calls part ways on null: requireRef above returns a reference to the null value,
    // while optionalRef returns a null pointer just as for an absent key.
    EXPECT_EQ(optionalRef(o, "nothing"), nullptr);
    EXPECT_EQ(optionalRef(o, "absent"), nullptr);

    const auto absent = decodingErrorOf([&] { requireRef(o, "absent"); });
    EXPECT_EQ(absent.kind(), Kind::keyNotFound);
    // The messages are compared with each other and not with a fixed text, so require and
    // requireRef have to change together.
    EXPECT_STREQ(absent.what(), decodingErrorOf([&] { require<Json>(o, "absent"); }).what());
    EXPECT_EQ(decodingErrorOf([] { requireRef(Json::array(), "x"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([] { optionalRef(Json("x"), "x"); }).kind(), Kind::typeMismatch);
}

TEST(JsonCodecTest, BoolAndNumbersDoNotStandInForEachOther) {
    const Json o = Json::parse(R"({"flag": 1, "number": true, "half": 1.5, "huge": 3000000000, "over": 1e300})");
    // Neither direction converts: 1 is not true, and true is not 1, although C++ itself would
    // accept both.
    EXPECT_EQ(decodingErrorOf([&] { require<bool>(o, "flag"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { require<int>(o, "number"); }).kind(), Kind::typeMismatch);
    EXPECT_EQ(decodingErrorOf([&] { require<double>(o, "number"); }).kind(), Kind::typeMismatch);
    // 1.5 and 3000000000 are numbers, so the type is right and the content is at fault: one has a
    // fraction, the other exceeds the largest 32-bit int, 2147483647.
    EXPECT_EQ(decodingErrorOf([&] { require<int>(o, "half"); }).kind(), Kind::dataCorrupted);
    EXPECT_EQ(decodingErrorOf([&] { require<int>(o, "huge"); }).kind(), Kind::dataCorrupted);
    EXPECT_EQ(require<std::int64_t>(o, "huge"), 3000000000LL);
    // Converting 1e300 to an integer type is undefined behaviour in C++, so the range has to be
    // checked before the cast and not after it.
    EXPECT_EQ(decodingErrorOf([&] { require<std::int64_t>(o, "over"); }).kind(), Kind::dataCorrupted);
    // The library keeps this value as an unsigned integer. A plain cast to a signed 64-bit integer
    // would turn it into -1, which would look like a valid result.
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
    // For a missing key the path stops at the object that lacks it, here "pane", and the key
    // appears only in the message. Code that wants to report the full place needs both.
    EXPECT_EQ(missing.codingPath(), std::vector<std::string>{"pane"});
    EXPECT_STREQ(missing.what(), "keyNotFound \"name\" at pane");

    const auto wrong = decodingErrorOf([] {
        // The outer optional does not swallow errors from inside: the pane is present, so its bad
        // name is thrown and not turned into an empty result.
        optional<Pane>(Json::parse(R"({"pane": {"frame": [[0, 0], [1, 1]], "name": 3}})"), "pane");
    });
    EXPECT_EQ(wrong.kind(), Kind::typeMismatch);
    // Here the offending value exists, so its own key ends the path. Keys run from the outermost
    // inward.
    EXPECT_EQ(wrong.codingPath(), (std::vector<std::string>{"pane", "name"}));
    // rfind with position 0 tests for a prefix, so the kind and the path are fixed while the
    // wording after the colon may change.
    EXPECT_EQ(std::string(wrong.what()).rfind("typeMismatch at pane.name: ", 0), 0u) << wrong.what();
}

TEST(JsonCodecTest, LibraryTypeErrorsBecomeTypeMismatch) {
    // A vector decodes through the JSON library's own converters.
    const Json o = Json::parse(R"({"names": ["a", 2]})");
    // The library throws its own exception type for the 2 in the list, and require has to turn
    // that into a DecodingError so that callers need to catch only one type.
    const auto e = decodingErrorOf([&] { require<std::vector<std::string>>(o, "names"); });
    EXPECT_EQ(e.kind(), Kind::typeMismatch);
    // The path ends at the field. The position within the list, index 1, is not part of it.
    EXPECT_EQ(e.codingPath(), std::vector<std::string>{"names"});
    // The library starts its messages with a tag such as "[json.exception.type_error.302]", which
    // must not reach the description.
    EXPECT_EQ(std::string(e.what()).find("[json.exception"), std::string::npos) << e.what();
}

TEST(JsonCodecTest, DescriptionsReadWellInLogs) {
    EXPECT_STREQ(DecodingError::dataCorrupted("Expected 4 values for rect", {"rect"}).what(),
                 "dataCorrupted at rect: Expected 4 values for rect");
    const auto e = DecodingError::typeMismatch("Rect", {"windows", "frame"});
    // debugDescription holds only the explanation; what() puts the kind and the path, joined by
    // dots, in front of it.
    EXPECT_EQ(e.debugDescription(), "Expected to decode Rect");
    EXPECT_STREQ(e.what(), "typeMismatch at windows.frame: Expected to decode Rect");
}

TEST(JsonCodecTest, PutOptionalOmitsEmptyValues) {
    Json o = Json::object();
    // An empty optional leaves the key out and does not write null. Both optional and optionalRef
    // read the two alike, but require<int> would report different kinds.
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
    // Whether the text lies within the limit. If not, both functions under test must refuse it.
    bool loads;
};

TEST(JsonCodecTest, ParseDocumentRefusesNestingBeyondTheLimitAndNothingBelow) {
    // The rows sit exactly at the limit and one past it, so an off-by-one error in the depth count
    // fails here whichever way it goes.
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
            // The library's own parser gives the expected value, and it is called only for rows
            // within the limit; the very deep ones go to the checked functions alone.
            EXPECT_EQ(jsoncodec::parseDocument(c.text), Json::parse(c.text));
            EXPECT_EQ(jsoncodec::documentType(c.text), Json::parse(c.text).type());
        } else {
            // Even though only the outermost type is wanted, the depth of the whole text is
            // checked, so documentType does not accept a document that parseDocument would refuse.
            EXPECT_THROW((void)jsoncodec::documentType(c.text), DecodingError);
            // A plain EXPECT_THROW could not look at the error's kind and description, so the
            // exception is caught by hand.
            try {
                (void)jsoncodec::parseDocument(c.text);
                ADD_FAILURE() << "a document nested too deep was accepted";
            } catch (const DecodingError& error) {
                EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
                // The limit is spelled out as 512 here, while the rows above follow the constant.
                // Changing maxNestingDepth means changing this text too.
                EXPECT_NE(error.debugDescription().find("nested deeper than 512"), std::string::npos)
                    << error.debugDescription();
            }
        }
    }
}

TEST(JsonCodecTest, ParseDocumentReportsSyntaxErrorsAsTheLibraryDoes) {
    // The rows are an unclosed array, an empty text and a second document after the first. The
    // last row shows the precedence: a syntax error wins over the depth error even when the excess
    // depth comes first, so reading must go on to the end.
    for (const std::string& broken : {std::string("[1, 2"), std::string(), std::string(R"({"a": 1} [])"),
                                      // Too deep and broken later on: the syntax error is what the library reports too.
                                      testing::nestedArrays(testing::crashingDepth) + ","}) {
        // Cut to 16 characters, since the last text is very long and would flood a failure report.
        SCOPED_TRACE(broken.substr(0, 16));
        EXPECT_THROW((void)jsoncodec::parseDocument(broken), Json::parse_error);
        EXPECT_THROW((void)jsoncodec::documentType(broken), Json::parse_error);
    }
    // In the library's brace lists, a list of pairs that each start with a text becomes an object
    // and any other list an array. So {"a", ...} is a member here, while {1, ...} is an array of
    // two.
    EXPECT_EQ(jsoncodec::parseDocument(R"({"a": [1, {"b": null}]})"), (Json{{"a", {1, {{"b", nullptr}}}}}));
}

TEST(JsonCodecTest, DocumentTypeIsTheTypeOfWhatParseDocumentBuilds) {
    // The library has separate types for signed, unsigned and floating numbers, so "-3", "3" and
    // "2.5" need three different answers. The last text checks that white space around the
    // document is skipped.
    for (const char* text : {R"({"a": [1]})", "[{}]", R"("text")", "-3", "3", "2.5", "true", "null", " [] "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jsoncodec::documentType(text), jsoncodec::parseDocument(text).type());
    }
}

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

// What parseDocument makes of `text` when it is an object; else nothing.
std::optional<Json> parsedObject(std::string_view text, std::size_t maxDepth) {
    // Syntax errors and numbers out of range arrive as the library's exceptions, excess depth as a
    // DecodingError. Both end in nullopt, because objectMembers also answers with nothing and
    // gives no reason.
    try {
        Json parsed = jsoncodec::parseDocument(text, maxDepth);
        // A valid document that is not an object, such as "[1, 2]", falls through to the same
        // nullopt.
        if (parsed.is_object()) return parsed;
    } catch (const Json::exception&) {
    } catch (const DecodingError&) {
    }
    return std::nullopt;
}

struct ScanCase {
    const char* what;
    std::string text;
    // The default lets most rows leave the limit out. The rows that set it use tiny limits, where
    // the expected depth can be counted by eye.
    std::size_t maxDepth = jsoncodec::maxNestingDepth;
};

// The rows carry no verdict: the test takes it from parseDocument, so a new row needs only a name
// and a text. Two spellings matter. A text with a NUL inside needs the s suffix, or it would end
// at the NUL; and a hex escape followed by letters such as "bc" has to be split into two literals,
// or the letters would be read as hex digits.
std::vector<ScanCase> scanCases() {
    using namespace std::string_literals;
    // The object around it takes the first level, so 511 arrays inside it reach the limit of 512
    // and one more exceeds it.
    const std::string atLimit = testing::nestedArrays(jsoncodec::maxNestingDepth - 1);
    const std::string pastLimit = testing::nestedArrays(jsoncodec::maxNestingDepth);
    return {
        // The object itself, white space and what may stand around it.
        {"empty object", "{}"},
        {"white space everywhere", " \t\r\n{ \n\"a\"\t:\r1 ,\n\"b\" : [ 1 , { } , [ ] ] } \n"},
        {"byte order mark", "\xEF\xBB\xBF{\"a\": 1}"},
        {"half a byte order mark", "\xEF\xBB{\"a\": 1}"},
        {"byte order mark after white space", " \xEF\xBB\xBF{\"a\": 1}"},
        {"a NUL ends the input", "{\"a\": 1}  \0 anything"s},
        {"a NUL inside", "{\"a\": \0 1}"s},
        {"form feed is no white space", "{\"a\": 1}\f"},
        {"no-break space is no white space", "{\xC2\xA0\"a\": 1}"},
        {"nothing", ""},
        {"white space only", " \n "},
        {"an array", "[1, 2]"},
        {"a text", "\"text\""},
        {"a number", "12"},
        {"null", "null"},
        {"trailing garbage", "{\"a\": 1} x"},
        {"two objects", "{}{}"},
        {"extra closer", "{\"a\": 1}}"},
        {"comment", "{\"a\": 1 /* one */}"},
        // Members.
        {"trailing comma", "{\"a\": 1,}"},
        {"trailing comma in an array", "{\"a\": [1, 2,]}"},
        {"trailing comma in a nested object", "{\"a\": {\"b\": 1,}}"},
        {"lone comma", "{,}"},
        {"key without value", "{\"a\"}"},
        {"colon without value", "{\"a\": }"},
        {"no colon", "{\"a\" 1}"},
        {"no comma", "{\"a\": 1 \"b\": 2}"},
        {"bare key", "{a: 1}"},
        {"single quotes", "{'a': 1}"},
        {"unclosed array", "{\"a\": [1, 2}"},
        {"unclosed object", "{\"a\": {\"b\": 1}"},
        {"unclosed text", "{\"a\": \"x}"},
        {"nested values", R"({"a": {"b": [1, {"c": null, "d": [true, false]}], "e": {}}, "f": []})"},
        {"duplicate keys", R"({"a": 1, "b": 2, "a": {"x": 3}})"},
        {"a key written plain and escaped", R"({"A": 1, "\u0041": 2})"},
        // Keys and texts with escapes.
        {"escaped keys", R"({"t\tk": 1, "q\"k": 2, "\ud83d\ude00": 3, "\u0000": 4, "s\/k": 5, "\u00e9": 6})"},
        {"every escape", R"({"a": "\"\\\/\b\f\n\r\t\u0041\u00e9\u20AC\ud83d\ude00"})"},
        {"unknown escape", R"({"a": "\x"})"},
        {"escaped single quote", R"({"a": "\'"})"},
        {"short code point", R"({"a": "\u12"})"},
        {"code point that is no hex", R"({"a": "\u12G4"})"},
        {"lone high surrogate", R"({"a": "\ud800"})"},
        {"high surrogate before a letter", R"({"a": "\ud800x"})"},
        {"high surrogate before another escape", R"({"a": "\ud800\n"})"},
        {"high surrogate before a letter's escape", R"({"a": "\ud800\u0041"})"},
        {"two high surrogates", R"({"a": "\ud800\ud800"})"},
        {"lone low surrogate", R"({"a": "\udc00"})"},
        {"surrogates the wrong way round", R"({"a": "\udc00\ud800"})"},
        {"lone surrogate in a key", R"({"\ud800": 1})"},
        // UTF-8 and control characters.
        {"UTF-8 of every length", "{\"\xC3\xA9\": \"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \x7F\"}"},
        {"continuation byte alone", "{\"a\": \"\x80\"}"},
        {"overlong two bytes", "{\"a\": \"\xC0\x80\"}"},
        {"overlong two bytes from C1", "{\"a\": \"\xC1\xBF\"}"},
        {"overlong three bytes", "{\"a\": \"\xE0\x80\x80\"}"},
        {"UTF-8 surrogate", "{\"a\": \"\xED\xA0\x80\"}"},
        {"past U+10FFFF", "{\"a\": \"\xF4\x90\x80\x80\"}"},
        {"lead byte F5", "{\"a\": \"\xF5\x80\x80\x80\"}"},
        {"lead byte FF", "{\"a\": \"\xFF\"}"},
        {"sequence cut by the quote", "{\"a\": \"\xE6\x97\"}"},
        {"sequence cut by the end", "{\"a\": \"\xE6\x97"},
        {"bad UTF-8 in a key", "{\"k\xC0\": 1}"},
        {"bad UTF-8 in a nested key", "{\"a\": {\"k\xED\xBF\xBF\": 1}}"},
        {"control character", "{\"a\": \"x\x01y\"}"},
        {"raw tab", "{\"a\": \"x\ty\"}"},
        {"raw line break", "{\"a\": \"x\ny\"}"},
        {"unit separator", "{\"a\": \"\x1F\"}"},
        {"control character in a key", "{\"k\x02\": 1}"},
        {"long plain texts", "{\"" + std::string(100, 'k') + "\": \"" + std::string(1000, 'v') + "\xC3\xA9" +
                                 std::string(37, 'w') + "\"}"},
        {"control character deep in a long text", "{\"a\": \"" + std::string(77, 'v') + "\x05" + "\"}"},
        // The last few bytes of a text are looked at eight at a time.
        {"control character near the end", "{\"a\": \"\x01" "bcdefghij\"}"},
        {"bad UTF-8 near the end", "{\"a\": \"\xFF" "bcdefghij\"}"},
        {"UTF-8 near the end", "{\"a\": \"\xC3\xA9" "bcdefghij\"}"},
        // Numbers.
        {"numbers the library reads", R"({"a": [0, -0, 1.5, -1.5e10, 1E+2, 1e-2, 0.000001, 9223372036854775807,
            -9223372036854775809, 18446744073709551616, 123456789012345678901234567890, 1e308,
            1.7976931348623157e308, 1e-400, -0.0]})"},
        {"leading zero", R"({"a": 01})"},
        {"negative leading zero", R"({"a": -01})"},
        {"point without digits", R"({"a": 1.})"},
        {"minus alone", R"({"a": -})"},
        {"exponent without digits", R"({"a": 1e})"},
        {"exponent sign without digits", R"({"a": 1e+})"},
        {"exponent without digits before a comma", R"({"a": [1E,2]})"},
        {"exponent sign without digits before a comma", R"({"a": [1e-,2]})"},
        {"point first", R"({"a": .5})"},
        {"plus first", R"({"a": +1})"},
        {"point before exponent", R"({"a": 1.e5})"},
        {"hex", R"({"a": 0x10})"},
        {"exponent past double", R"({"a": 1e400})"},
        {"negative exponent past double", R"({"a": -1e400})"},
        {"just past the largest double", R"({"a": 1.7976931348623159e308})"},
        {"integer past double", "{\"a\": 1" + std::string(400, '0') + "}"},
        {"fraction past double", "{\"a\": 1" + std::string(320, '0') + ".5}"},
        {"integer just within double", "{\"a\": 1" + std::string(307, '0') + "}"},
        {"not a number", R"({"a": NaN})"},
        {"infinity", R"({"a": -Infinity})"},
        // Literals.
        {"literals", R"({"a": true, "b": false, "c": null})"},
        {"short true", R"({"a": tru})"},
        {"short null", R"({"a": nul})"},
        {"short false at the end", R"({"a": fals)"},
        {"capital literal", R"({"a": True})"},
        {"literal run on", R"({"a": truex})"},
        {"two literals", R"({"a": true false})"},
        // Depth: the object is the first level, and an empty container counts.
        {"arrays to the limit", "{\"a\": " + atLimit + "}"},
        {"arrays past the limit", "{\"a\": " + pastLimit + "}"},
        {"objects to the limit", "{\"a\": " + testing::nestedObjects(jsoncodec::maxNestingDepth - 1) + "}"},
        {"objects past the limit", "{\"a\": " + testing::nestedObjects(jsoncodec::maxNestingDepth) + "}"},
        {"deep after shallow", "{\"a\": [1], \"b\": " + testing::nestedArrays(testing::crashingDepth) + "}"},
        {"three levels of three", R"({"a": [[1]], "b": {"c": {}}})", 3},
        {"four levels of three", R"({"a": [[[1]]]})", 3},
        {"empty fourth level of three", R"({"a": [{"b": []}]})", 3},
        {"object alone at a limit of one", R"({"a": 1})", 1},
        {"array at a limit of one", R"({"a": []})", 1},
        {"object at a limit of none", "{}", 0},
    };
}

TEST(JsonCodecTest, ObjectMembersAcceptWhatParseDocumentReadsAsAnObjectAndNothingElse) {
    int accepted = 0;
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.what);
        const std::optional<Json> parsed = parsedObject(c.text, c.maxDepth);
        const std::optional<jsoncodec::ObjectMembers> scanned = jsoncodec::objectMembers(c.text, c.maxDepth);
        // This has to be the fatal form, because scanned is dereferenced below. It ends the whole
        // test at the first disagreement, and the trace names the row.
        ASSERT_EQ(scanned.has_value(), parsed.has_value());
        if (!parsed) continue;
        ++accepted;
        // Each value reads as its own document as the library reads it in
        // place, under the key it unescapes; the last of a key wins.
        Json rebuilt = Json::object();
        // Assigning in the text's order lets a later duplicate overwrite an earlier one: {"a": 1,
        // "b": 2, "a": {"x": 3}} ends with the object under "a", as the library leaves it.
        for (const jsoncodec::ObjectMember& member : scanned->members) {
            // Each value is a view into the scanned text and not a copy, so that text must outlive
            // the members. The two comparisons check that the view does not reach outside it.
            EXPECT_TRUE(member.value.data() >= c.text.data() &&
                        member.value.data() + member.value.size() <= c.text.data() + c.text.size());
            // The value sat one level inside the object, so it may use one level less by itself.
            // At a limit of 1, the 1 in {"a": 1} is parsed with a limit of 0, which suffices
            // because a number takes no level.
            rebuilt[std::string(member.key)] = jsoncodec::parseDocument(member.value, c.maxDepth - 1);
        }
        // Compared as text: 1 and 1.0 are equal values.
        EXPECT_EQ(rebuilt.dump(), parsed->dump());
    }
    // A table that drifted to all failures would pass the loop.
    EXPECT_GE(accepted, 15);
}

TEST(JsonCodecTest, ObjectMembersKeepEveryMemberInTheTextsOrder) {
    // "b" appears twice, and one key is written as an escape, so this text covers both duplicates
    // and a key that cannot simply point into the text.
    const std::string text = R"({ "b" : [1, 2] , "a":"x" , "b":{"c" : null}, "\u0041": 2.50 })";
    auto scanned = jsoncodec::objectMembers(text);
    ASSERT_TRUE(scanned.has_value());
    // Moved, the keys it unescaped stay where the members point.
    const jsoncodec::ObjectMembers moved = std::move(*scanned);
    std::vector<std::pair<std::string, std::string>> members;
    // The views are copied into strings so that the lists can be compared. Values keep their
    // spelling, such as the space in {"c" : null} and the last zero of 2.50, but lose the white
    // space around them.
    for (const auto& member : moved.members) members.emplace_back(member.key, member.value);
    EXPECT_EQ(members, (std::vector<std::pair<std::string, std::string>>{
                           {"b", "[1, 2]"}, {"a", "\"x\""}, {"b", R"({"c" : null})"}, {"A", "2.50"}}));
}

TEST(JsonCodecTest, IsDumpedTextIsTrueOnlyForWhatDumpWrites) {
    // Dump's form one level into a document: each of its lines one step further in.
    const auto nested = [](const Json& value) {
        std::string text;
        // dump writes a line break inside a text as an escape, so each raw one found here belongs
        // to the layout and can safely take the extra indent. The first line gets none, as it
        // would follow a key on the same line.
        for (const char c : value.dump(4)) {
            text += c;
            if (c == '\n') text += "    ";
        }
        return text;
    };
    // Twenty pairs of brackets around a 1. This is dump's own form, yet the table expects it to go
    // unrecognised.
    std::string deep = "1";
    for (int i = 0; i < 20; ++i) deep = "[" + deep + "]";
    struct Case {
        const char* what;
        Json value;
        // This may be false for text that dump itself wrote: a control character, a key with an
        // escape and twenty levels are all turned down. So false means only "not recognised", and
        // a caller must not conclude that the text was written by other means.
        bool recognised;
    };
    const Case dumped[] = {
        {"shortcut", Json::parse(R"({"_modifiers": 786432, "keyCode": 45})"), true},
        {"nested", Json::parse(R"({"a": [1, {"b": [], "c": {}}, [true, null]], "b": "x", "c": -3})"), true},
        {"short escapes", Json("q\" b\\ \b\f\n\r\t / \x7F \xC3\xA9"), true},
        {"control character", Json("\x01"), false},
        {"numbers", Json::parse(R"([0, -1, 1.5, -2.25e-8, 1e+100, 18446744073709551615, -9223372036854775808])"),
         true},
        {"big integer", Json::parse("123456789012345678901234567890"), true},
        {"float of a whole number", Json(3.0), true},
        {"empty containers", Json::parse("[{}, []]"), true},
        {"keys in the map's order", Json::parse(R"({"B": 1, "a": 2, "\u00e9": 3, "": 4})"), true},
        {"key with an escape", Json::parse(R"({"a\"b": 1})"), false},
        {"twenty levels", Json::parse(deep), false},
    };
    // Each value is tried at the top level, one level further in and with a step of two, so
    // neither the step nor the starting level can be fixed inside the function.
    for (const Case& c : dumped) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jsoncodec::isDumpedText(c.value.dump(4), 4, 0), c.recognised);
        EXPECT_EQ(jsoncodec::isDumpedText(nested(c.value), 4, 1), c.recognised);
        EXPECT_EQ(jsoncodec::isDumpedText(c.value.dump(2), 2, 0), c.recognised);
    }
    // A wrong starting level is refused in both directions. This needs a value of several lines
    // like the first one, because a single number or text looks the same at every level.
    EXPECT_FALSE(jsoncodec::isDumpedText(nested(dumped[0].value), 4, 0));
    EXPECT_FALSE(jsoncodec::isDumpedText(dumped[0].value.dump(4), 4, 1));

    // Text that reads as the same value, written otherwise.
    const char* otherwise[] = {
        R"({"a": 1})", "{\n    \"b\": 1,\n    \"a\": 2\n}", "{\n    \"a\": 1,\n    \"a\": 2\n}",
        "{\n    \"a\":1\n}", "{\n    \"a\" : 1\n}", "{\n  \"a\": 1\n}", "{\n    \"a\": 1\n }", "{\n    \"a\": 1\n}\n",
        "{ }", "[\n]", "[\n    1 ,\n    2\n]", "[\n    1,\n    2,\n]", R"("a\/b")", R"("\u0041")", R"("\u001f")",
        "1.50", "1E2", "1e2", "-0", "0.10", "1.0e0", " 1", "1 ", "true ", "\"a\" ",
    };
    // The rows differ from dump's form in spacing, key order, a repeated key, needless escapes or
    // the spelling of a number. For instance, 1e2 would be dumped as 100.0 and 1.50 as 1.5, so
    // recognising either would let through a text that a fresh dump would change.
    for (const char* text : otherwise) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(jsoncodec::isDumpedText(text, 4, 0));
    }
}

}  // namespace
}  // namespace quorvale
