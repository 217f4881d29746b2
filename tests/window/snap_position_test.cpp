// Tests of snap positions and window directions: their texts, JSON, custom rectangles, bad input.
#include "window/snap_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quorvale {
namespace {

// Holds SnapPosition and WindowDirection, two closely related sets of names, to fixed lists of
// their texts and JSON. kSnapCases and kDirectionCases pair each named value with its text in the
// expected order and drive the round trips and the conversion from one type to the other. Bad
// input is described by DecodeFailure rows, which expectFailure decodes as the chosen type before
// it checks the error's kind, text and path. The remaining tests deal with custom rectangles,
// where the sign of a size has to survive although equality ignores it.
struct SnapCase {
    SnapPosition value;
    const char* text;
};

// The counterpart for directions. The loops unpack it into value and text by structured binding,
// so the order of the two fields matters.
struct DirectionCase {
    WindowDirection value;
    const char* text;
};

// The order must be that of SnapPosition::allNamedCases(), since the two are compared index by
// index. A new position needs its entry at the same place. custom is left out because it has no
// meaning without a rectangle.
const std::vector<SnapCase> kSnapCases = {
    {SnapPosition::leftHalf, "leftHalf"},
    {SnapPosition::rightHalf, "rightHalf"},
    {SnapPosition::topHalf, "topHalf"},
    {SnapPosition::bottomHalf, "bottomHalf"},
    {SnapPosition::fullscreen, "fullscreen"},
    {SnapPosition::center, "center"},
    {SnapPosition::leftThird, "leftThird"},
    {SnapPosition::centerThird, "centerThird"},
    {SnapPosition::rightThird, "rightThird"},
    {SnapPosition::topLeftQuarter, "topLeftQuarter"},
    {SnapPosition::topRightQuarter, "topRightQuarter"},
    {SnapPosition::bottomLeftQuarter, "bottomLeftQuarter"},
    {SnapPosition::bottomRightQuarter, "bottomRightQuarter"},
    {SnapPosition::leftTwoThirds, "leftTwoThirds"},
    {SnapPosition::centerTwoThirds, "centerTwoThirds"},
    {SnapPosition::rightTwoThirds, "rightTwoThirds"},
    {SnapPosition::topThird, "topThird"},
    {SnapPosition::centerVerticalThird, "centerVerticalThird"},
    {SnapPosition::bottomThird, "bottomThird"},
};

// The first 19 entries follow the positions one for one, with maximize in the place of fullscreen.
// The ten after them exist only as directions.
const std::vector<DirectionCase> kDirectionCases = {
    {WindowDirection::leftHalf, "leftHalf"},
    {WindowDirection::rightHalf, "rightHalf"},
    {WindowDirection::topHalf, "topHalf"},
    {WindowDirection::bottomHalf, "bottomHalf"},
    {WindowDirection::maximize, "maximize"},
    {WindowDirection::center, "center"},
    {WindowDirection::leftThird, "leftThird"},
    {WindowDirection::centerThird, "centerThird"},
    {WindowDirection::rightThird, "rightThird"},
    {WindowDirection::topLeftQuarter, "topLeftQuarter"},
    {WindowDirection::topRightQuarter, "topRightQuarter"},
    {WindowDirection::bottomLeftQuarter, "bottomLeftQuarter"},
    {WindowDirection::bottomRightQuarter, "bottomRightQuarter"},
    {WindowDirection::leftTwoThirds, "leftTwoThirds"},
    {WindowDirection::centerTwoThirds, "centerTwoThirds"},
    {WindowDirection::rightTwoThirds, "rightTwoThirds"},
    {WindowDirection::topThird, "topThird"},
    {WindowDirection::centerVerticalThird, "centerVerticalThird"},
    {WindowDirection::bottomThird, "bottomThird"},
    {WindowDirection::topLeft, "topLeft"},
    {WindowDirection::topRight, "topRight"},
    {WindowDirection::bottomLeft, "bottomLeft"},
    {WindowDirection::bottomRight, "bottomRight"},
    {WindowDirection::larger, "larger"},
    {WindowDirection::smaller, "smaller"},
    {WindowDirection::largerWidth, "largerWidth"},
    {WindowDirection::smallerWidth, "smallerWidth"},
    {WindowDirection::almostMaximize, "almostMaximize"},
    {WindowDirection::specified, "specified"},
};

// Writes each value to JSON text and reads it back, so the text form is tested and not just the
// object in memory.
TEST(SnapPositionTest, NamedCasesAreListedInOrderAndRoundTripThroughTheirText) {
    // Stops the test when the lengths differ, because the loop uses one index for both lists.
    ASSERT_EQ(SnapPosition::allNamedCases().size(), kSnapCases.size());
    for (std::size_t i = 0; i < kSnapCases.size(); ++i) {
        const auto& [value, text] = kSnapCases[i];
        SCOPED_TRACE(text);
        EXPECT_EQ(SnapPosition::allNamedCases()[i], value);
        EXPECT_EQ(value.typeText(), text);
        EXPECT_EQ(SnapPosition::fromTypeText(text), value);

        const Json encoded = value;
        // Comparing the whole object also shows that a named case writes no rect key.
        EXPECT_EQ(encoded, Json({{"type", text}}));
        EXPECT_EQ(Json::parse(encoded.dump()).get<SnapPosition>(), value);
    }
}

// The same round trip for directions, including those that no position has, such as larger and
// specified.
TEST(SnapPositionTest, DirectionCasesAreListedInOrderAndRoundTripThroughTheirText) {
    // As above, a difference in length must end the test before the shared index runs past one of
    // the lists.
    ASSERT_EQ(WindowDirection::allNamedCases().size(), kDirectionCases.size());
    for (std::size_t i = 0; i < kDirectionCases.size(); ++i) {
        const auto& [value, text] = kDirectionCases[i];
        SCOPED_TRACE(text);
        EXPECT_EQ(WindowDirection::allNamedCases()[i], value);
        EXPECT_EQ(value.typeText(), text);
        EXPECT_EQ(WindowDirection::fromTypeText(text), value);

        const Json encoded = value;
        EXPECT_EQ(encoded, Json({{"type", text}}));
        EXPECT_EQ(Json::parse(encoded.dump()).get<WindowDirection>(), value);
    }
}

// The rectangle is written as four plain numbers in the order x, y, width, height. The fractions
// .5 and .25 are exact in binary, so the values can be compared without a tolerance after the trip
// through text.
TEST(SnapPositionTest, CustomRoundTripsWithAFlatRectArray) {
    const std::vector<Rect> rects = {
        Rect(10, 20, 300, 400),
        Rect(0, 0, 0, 0),
        Rect(-1920.5, 37.25, -300, 200),  // negative width is kept as written, not standardised
    };
    for (const Rect& r : rects) {
        SCOPED_TRACE(r.description());
        const Json expected = {{"type", "custom"}, {"rect", {r.x(), r.y(), r.width(), r.height()}}};

        const SnapPosition position = SnapPosition::makeCustom(r);
        const Json encodedPosition = position;
        EXPECT_EQ(encodedPosition, expected);
        const auto decodedPosition = Json::parse(encodedPosition.dump()).get<SnapPosition>();
        EXPECT_EQ(decodedPosition.kind, SnapPosition::custom);
        // The fields are compared one by one, because rectangles are equal when they cover the
        // same area. A width of -300 turned into its standard form would pass such a comparison
        // unnoticed.
        EXPECT_EQ(decodedPosition.rect.x(), r.x());
        EXPECT_EQ(decodedPosition.rect.y(), r.y());
        EXPECT_EQ(decodedPosition.rect.width(), r.width());
        EXPECT_EQ(decodedPosition.rect.height(), r.height());

        const WindowDirection direction = WindowDirection::makeCustom(r);
        const Json encodedDirection = direction;
        EXPECT_EQ(encodedDirection, expected);
        // Equality is enough for the direction here, since the JSON above was already compared
        // number by number.
        EXPECT_EQ(Json::parse(encodedDirection.dump()).get<WindowDirection>(), direction);
    }
}

// JSON tells 10 from 10.0, and a hand-written file will often have the former, so whole numbers
// must be accepted as coordinates.
TEST(SnapPositionTest, CustomAcceptsIntegerNumbersInRect) {
    const auto decoded = Json::parse(R"({"type":"custom","rect":[10,20,300,400]})").get<SnapPosition>();
    EXPECT_EQ(decoded, SnapPosition::makeCustom(Rect(10, 20, 300, 400)));
}

// Only custom looks at rect. A rectangle of two numbers or a text would be an error there, but it
// is ignored beside a named type, wherever the keys stand.
TEST(SnapPositionTest, NamedCaseIgnoresEveryOtherKey) {
    EXPECT_EQ(Json::parse(R"({"type":"leftHalf","rect":[1,2]})").get<SnapPosition>(), SnapPosition::leftHalf);
    EXPECT_EQ(Json::parse(R"({"rect":"nonsense","type":"larger","extra":null})").get<WindowDirection>(),
              WindowDirection::larger);
}

// Reading one type's word as the other is an error and not a silent translation. Going from
// fullscreen to maximize is left to directionFor.
TEST(SnapPositionTest, FullscreenAndMaximizeBelongToOneVocabularyEach) {
    const Json fullscreen = {{"type", "fullscreen"}};
    const Json maximize = {{"type", "maximize"}};
    EXPECT_EQ(fullscreen.get<SnapPosition>(), SnapPosition::fullscreen);
    EXPECT_THROW((void)fullscreen.get<WindowDirection>(), DecodingError);
    EXPECT_EQ(maximize.get<WindowDirection>(), WindowDirection::maximize);
    EXPECT_THROW((void)maximize.get<SnapPosition>(), DecodingError);

    // Looking up a text reports an unknown name with an empty result, while decoding the same name
    // throws.
    EXPECT_EQ(SnapPosition::fromTypeText("maximize"), std::nullopt);
    EXPECT_EQ(WindowDirection::fromTypeText("fullscreen"), std::nullopt);
    // "custom" needs a rectangle, so it is not a named text.
    EXPECT_EQ(SnapPosition::fromTypeText("custom"), std::nullopt);
    EXPECT_EQ(SnapPosition::fromTypeText("LeftHalf"), std::nullopt);
}

// One piece of bad JSON and the error it must cause.
struct DecodeFailure {
    const char* json;
    DecodingError::Kind kind;
    // dataCorrupted: the exact debug description; other kinds: a key or type it must mention.
    const char* description;
    // The keys that lead to the bad value. It is empty when a key is missing, because the error
    // then belongs to the object that lacks it. A bad array element adds its position counted from
    // zero, as in "Index 2".
    std::vector<std::string> codingPath;
};

// Decodes the JSON as the chosen type and compares the error with the row. An exception of another
// type is not caught here and fails the test by itself.
void expectFailure(const DecodeFailure& c, bool asDirection) {
    SCOPED_TRACE(std::string(asDirection ? "WindowDirection " : "SnapPosition ") + c.json);
    const Json j = Json::parse(c.json);
    try {
        if (asDirection)
            (void)j.get<WindowDirection>();
        else
            (void)j.get<SnapPosition>();
        // Reached only when nothing was thrown. Without it, a decoder that accepts the bad input
        // would pass.
        ADD_FAILURE() << "decoded without error";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
        if (c.kind == DecodingError::Kind::dataCorrupted) {
            EXPECT_EQ(e.debugDescription(), c.description);
        } else {
            EXPECT_NE(e.debugDescription().find(c.description), std::string::npos) << e.debugDescription();
        }
        EXPECT_EQ(e.codingPath(), c.codingPath);
    }
}

// The type is read first, so an object with only a rect still complains about type. Null under a
// key is a missing value, while a number or list in place of a text is a wrong type. In rect, true
// does not count as a number. The length has its own error: 0, 3 and 5 numbers are all refused
// with the same text.
TEST(SnapPositionTest, DecodeFailuresOfSnapPosition) {
    using K = DecodingError::Kind;
    const std::vector<DecodeFailure> cases = {
        {R"({})", K::keyNotFound, "type", {}},
        {R"({"rect":[0,0,1,1]})", K::keyNotFound, "type", {}},
        {R"({"type":5})", K::typeMismatch, "String", {"type"}},
        {R"({"type":["leftHalf"]})", K::typeMismatch, "String", {"type"}},
        {R"({"type":null})", K::valueNotFound, "String", {"type"}},
        {R"({"type":"Left Half"})", K::dataCorrupted,
         "Cannot initialize SnapPosition from invalid String value Left Half", {"type"}},
        {R"({"type":"lefthalf"})", K::dataCorrupted,
         "Cannot initialize SnapPosition from invalid String value lefthalf", {"type"}},
        {R"({"type":"custom"})", K::keyNotFound, "rect", {}},
        {R"({"type":"custom","rect":"0,0,1,1"})", K::typeMismatch, "Array", {"rect"}},
        {R"({"type":"custom","rect":{"x":0}})", K::typeMismatch, "Array", {"rect"}},
        {R"({"type":"custom","rect":null})", K::valueNotFound, "Array", {"rect"}},
        {R"({"type":"custom","rect":[0,0,"1",1]})", K::typeMismatch, "Double", {"rect", "Index 2"}},
        {R"({"type":"custom","rect":[0,true,1,1]})", K::typeMismatch, "Double", {"rect", "Index 1"}},
        {R"({"type":"custom","rect":[0,0,100]})", K::dataCorrupted, "Expected 4 values for rect", {"rect"}},
        {R"({"type":"custom","rect":[0,0,100,100,5]})", K::dataCorrupted, "Expected 4 values for rect", {"rect"}},
        {R"({"type":"custom","rect":[]})", K::dataCorrupted, "Expected 4 values for rect", {"rect"}},
    };
    for (const auto& c : cases) expectFailure(c, false);
}

// A shorter list, there to show that the messages name WindowDirection and that fullscreen, a
// valid position, is refused as a direction.
TEST(SnapPositionTest, DecodeFailuresOfWindowDirection) {
    using K = DecodingError::Kind;
    const std::vector<DecodeFailure> cases = {
        {R"({})", K::keyNotFound, "type", {}},
        {R"({"type":"fullscreen"})", K::dataCorrupted,
         "Cannot initialize WindowDirection from invalid String value fullscreen", {"type"}},
        {R"({"type":"Maximize"})", K::dataCorrupted,
         "Cannot initialize WindowDirection from invalid String value Maximize", {"type"}},
        {R"({"type":"custom","rect":[1,2,3]})", K::dataCorrupted, "Expected 4 values for rect", {"rect"}},
    };
    for (const auto& c : cases) expectFailure(c, true);
}

// At the top level null is a wrong type like the other values here, unlike null under a key, which
// is reported as a value not found.
TEST(SnapPositionTest, NonObjectIsATypeMismatch) {
    for (const char* text : {R"("leftHalf")", "[]", "null", "3"}) {
        SCOPED_TRACE(text);
        try {
            (void)Json::parse(text).get<SnapPosition>();
            ADD_FAILURE() << "decoded without error";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
        }
    }
}

// JSON has no notation for NaN or infinity, so writing has to throw instead of producing a file
// that cannot be read back. The four rectangles put a bad number in each field in turn.
TEST(SnapPositionTest, NonFiniteRectIsNeverWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Rect& r : {Rect(nan, 0, 1, 1), Rect(0, inf, 1, 1), Rect(0, 0, -inf, 1), Rect(0, 0, 1, nan)}) {
        // Declared outside the macros, so that the assignment inside them triggers the conversion
        // that must throw.
        Json j;
        EXPECT_THROW(j = SnapPosition::makeCustom(r), std::domain_error);
        EXPECT_THROW(j = WindowDirection::makeCustom(r), std::domain_error);
    }
}

// Equality looks at the kind first and at the rectangle only for custom values. The rectangle
// starting at 310 with width -300 spans 10 to 310, just as r does, and so counts as equal to it.
TEST(SnapPositionTest, CustomEquality) {
    const Rect r(10, 20, 300, 400);
    EXPECT_EQ(SnapPosition::makeCustom(r), SnapPosition::makeCustom(Rect(10, 20, 300, 400)));
    EXPECT_NE(SnapPosition::makeCustom(r), SnapPosition::makeCustom(Rect(10, 20, 300, 401)));
    // Rectangles compare as areas: a negative width names the same rectangle as its standard form.
    EXPECT_EQ(SnapPosition::makeCustom(Rect(310, 20, -300, 400)), SnapPosition::makeCustom(r));
    // A custom value never equals a named case, not even with the zero rectangle.
    EXPECT_NE(SnapPosition::makeCustom(Rect()), SnapPosition(SnapPosition::leftHalf));
    // The same rule must hold for directions, which are a type of their own.
    EXPECT_NE(WindowDirection::makeCustom(Rect()), WindowDirection(WindowDirection::leftHalf));
    // A named case's rectangle means nothing.
    SnapPosition withStrayRect = SnapPosition::center;
    // The field is public and can be set on a named value, so equality has to ignore it there.
    withStrayRect.rect = r;
    EXPECT_EQ(withStrayRect, SnapPosition::center);
}

// Compares by text, so a position added without a direction of the same name is noticed here.
// fullscreen is the one pair whose names differ.
TEST(SnapPositionTest, EveryPositionConvertsToTheSameNamedDirectionExceptFullscreen) {
    for (const auto& [position, text] : kSnapCases) {
        SCOPED_TRACE(text);
        const WindowDirection direction = directionFor(position);
        if (position == SnapPosition::fullscreen) {
            EXPECT_EQ(direction, WindowDirection::maximize);
        } else {
            EXPECT_EQ(direction.typeText(), text);
        }
    }
}

// The negative height must arrive as -480. Comparing field by field shows this, whereas comparing
// rectangles would accept the standard form as well.
TEST(SnapPositionTest, CustomConvertsWithTheIdenticalRect) {
    const Rect r(-5, 7.5, 640, -480);
    const WindowDirection direction = directionFor(SnapPosition::makeCustom(r));
    EXPECT_EQ(direction.kind, WindowDirection::custom);
    EXPECT_EQ(direction.rect.x(), -5);
    EXPECT_EQ(direction.rect.y(), 7.5);
    EXPECT_EQ(direction.rect.width(), 640);
    EXPECT_EQ(direction.rect.height(), -480);
}

// A named value prints its bare text, while a custom one adds its rectangle with one decimal even
// for whole numbers. Failed checks show their values in this form.
TEST(SnapPositionTest, PrintsReadably) {
    std::ostringstream os;
    os << SnapPosition(SnapPosition::topThird) << ' ' << WindowDirection::makeCustom(Rect(1, 2, 3, 4));
    EXPECT_EQ(os.str(), "topThird custom((1.0, 2.0, 3.0, 4.0))");
}

}  // namespace
}  // namespace quorvale
