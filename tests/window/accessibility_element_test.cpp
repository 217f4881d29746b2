// Tests of reading and writing one window through the accessibility interface: flips, failures, sizes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"
#include "window/accessibility_element.h"
#include "window/window_errors.h"

namespace quorvale {
namespace {

using sim::SimDesktop;
using sim::SimWindow;
using ErrorCase = AccessibilityError::Case;

// Runs `call` and checks that it throws the given case (and code, when given).
void expectAccessibilityError(const std::function<void()>& call, ErrorCase kind,
                              std::optional<AXError> code = std::nullopt) {
    // Records a missing throw as a failure without ending the test, since ADD_FAILURE lets the
    // function run on. An exception of another type is not caught here and travels on to the
    // caller.
    try {
        call();
        ADD_FAILURE() << "no AccessibilityError thrown";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        // Leaving out `code` does not skip this check: it then demands an error that carries no
        // code at all.
        EXPECT_EQ(error.code(), code) << error.what();
    }
}

// Keeps the order of the writes and their repeats, so a test can check the sequence as well as the
// set of attributes.
std::vector<std::string> attributesWritten(const SimWindow& window) {
    std::vector<std::string> names;
    for (const auto& write : window.writes()) names.push_back(write.attribute);
    return names;
}

// A desktop whose primary screen is 900 points high, with a second screen
// above it (taller, so that the flip visibly uses the primary alone).
class AccessibilityElementTest : public ::testing::Test {
protected:
    // In screen space y grows upward, so the second screen starts at y 900, where the first one
    // ends. A flip that used its height of 1200, or the total of 2100, would miss the expected
    // values below.
    AccessibilityElementTest() {
        desk.addScreen(Rect(0, 0, 1440, 900));
        desk.addScreen(Rect(0, 900, 1920, 1200));
    }

    // Takes the frame in accessibility space, where y runs downward from the top of the primary
    // screen, while getFrame and setFrame of the element under test speak screen space.
    SimWindow& addWindow(const Rect& accessibilityFrame) {
        return desk.addApplication("org.example.Editor").addWindow(accessibilityFrame, "Notes");
    }

    // Printed lines from the element, the messages alone.
    std::vector<std::string> messages() const { return log.messages("AccessibilityElement"); }

    // The order of these three matters: `element` is built from `desk` and `log`, so both must be
    // declared before it, and they also outlive it.
    SimDesktop desk;
    testing::LogCapture log;
    AccessibilityElement element{desk, desk, log.service()};
};

TEST_F(AccessibilityElementTest, SetFrameWritesSizePositionSizeInAccessibilitySpace) {
    SimWindow& window = addWindow(Rect(100, 100, 400, 300));

    // Flipped as primary height - y - height: 900 - 0 - 600 = 300, the y expected in the position
    // write and in the window's final frame.
    element.setFrame(window.element(), Rect(0, 0, 800, 600));

    const auto writes = window.writes();
    // An ASSERT, because the lines below index three entries and must not run when fewer were
    // written.
    ASSERT_EQ(attributesWritten(window), (std::vector<std::string>{"AXSize", "AXPosition", "AXSize"}));
    // The default value stands in when the write holds no wrapped value, so an empty result is
    // compared and not dereferenced.
    EXPECT_EQ(writes[0].value.asWrapped() ? *writes[0].value.asWrapped() : AXWrappedValue{},
              AXWrappedValue(Size{800, 600}));
    EXPECT_EQ(writes[1].value.asWrapped() ? *writes[1].value.asWrapped() : AXWrappedValue{},
              AXWrappedValue(Point{0, 300}));
    EXPECT_EQ(writes[2].value.asWrapped() ? *writes[2].value.asWrapped() : AXWrappedValue{},
              AXWrappedValue(Size{800, 600}));
    EXPECT_EQ(window.frame(), Rect(0, 300, 800, 600));

    // The old frame is logged in screen space too: accessibility y 100 with height 300 gives 900 -
    // 100 - 300 = 500. Only the part after "AX:" is unflipped.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Setting window frame from (100.0, 500.0, 400.0, 300.0) to (0.0, 0.0, 800.0, 600.0) "
                              "(AX: 0.0, 300.0, 800.0, 600.0)",
                              "After setting frame, window is at: (0.0, 0.0, 800.0, 600.0)",
                          }));
}

TEST_F(AccessibilityElementTest, FramesFlipAgainstThePrimaryScreenBothWays) {
    struct FlipCase {
        const char* name;
        Rect accessibility;
        Rect screen;
    };
    // One formula serves both directions, as 900 - y - height is its own inverse. For the
    // fractional case, 900 - 20.25 - 200.5 = 679.25; for the screen above, 900 + 800 - 400 = 1300,
    // and back again 900 - 1300 - 400 = -800.
    const FlipCase cases[] = {
        {"bottom-left of the primary", Rect(0, 300, 800, 600), Rect(0, 0, 800, 600)},
        {"top-left of the primary", Rect(0, 0, 800, 600), Rect(0, 300, 800, 600)},
        {"fractional", Rect(10.5, 20.25, 300, 200.5), Rect(10.5, 679.25, 300, 200.5)},
        // On the screen above the primary the accessibility y is negative.
        {"screen above", Rect(100, -800, 600, 400), Rect(100, 1300, 600, 400)},
        {"straddling the edge", Rect(50, -100, 400, 300), Rect(50, 700, 400, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow& read = addWindow(c.accessibility);
        EXPECT_EQ(element.getFrame(read.element()), c.screen);
        // getPosition hands back the origin as the window reports it, in accessibility space; it
        // is not flipped as getFrame's result is.
        EXPECT_EQ(element.getPosition(read.element()), c.accessibility.origin);

        // Starts from a frame that matches none of the cases, so a setFrame that did nothing could
        // not pass.
        SimWindow& written = addWindow(Rect(700, 200, 300, 300));
        element.setFrame(written.element(), c.screen);
        EXPECT_EQ(written.frame(), c.accessibility);
    }
}

// Uses plain TEST because the fixture's constructor would add screens. With no primary height to
// flip against, y passes through both ways: 20 reads as 20, and 50 is written as 50.
TEST(AccessibilityElementNoScreenTest, WithoutAnyScreenYIsTakenOverUnconverted) {
    SimDesktop desk;
    testing::LogCapture log;
    AccessibilityElement element{desk, desk, log.service()};
    SimWindow& window = desk.addApplication("org.example.Editor").addWindow(Rect(10, 20, 300, 200));

    EXPECT_EQ(element.getFrame(window.element()), Rect(10, 20, 300, 200));
    element.setFrame(window.element(), Rect(40, 50, 320, 240));
    EXPECT_EQ(window.frame(), Rect(40, 50, 320, 240));
}

TEST_F(AccessibilityElementTest, RefusedPositionWriteKeepsTheNewSizeAndStops) {
    SimWindow& window = addWindow(Rect(100, 100, 400, 300));
    // Only the position write is refused, so the size write before it takes effect and the second
    // size write is never reached.
    window.faults().positionWriteError = AXError::cannotComplete;

    expectAccessibilityError([&] { element.setFrame(window.element(), Rect(0, 0, 800, 600)); },
                             ErrorCase::failedToSetAttribute, AXError::cannotComplete);

    EXPECT_EQ(attributesWritten(window), std::vector<std::string>{"AXSize"});
    // Nothing is rolled back: the origin stays at (100, 100) while the size is already 800 × 600.
    // The caller gets the error along with a half-changed window.
    EXPECT_EQ(window.frame(), Rect(100, 100, 800, 600));
    const auto logged = messages();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Setting window frame from ")) << logged[0];
}

TEST_F(AccessibilityElementTest, UnreadableWindowIsNotWritten) {
    SimWindow& window = addWindow(Rect(100, 100, 400, 300));
    // setFrame reads the current frame before it writes or logs, so a failed read surfaces as a
    // get error and leaves the window untouched.
    window.faults().readError = AXError::cannotComplete;

    expectAccessibilityError([&] { element.setFrame(window.element(), Rect(0, 0, 800, 600)); },
                             ErrorCase::failedToGetAttribute, AXError::cannotComplete);

    EXPECT_TRUE(window.writes().empty());
    EXPECT_TRUE(messages().empty());
}

// A list counts when its first two entries are numbers, and further entries are ignored. Otherwise
// each side of the current size is capped at 200 on its own: min(150, 200) = 150 and min(600, 200)
// = 200.
TEST_F(AccessibilityElementTest, MinimumSizeFromTheAttributeElseCappedCurrentSize) {
    struct MinimumCase {
        const char* name;
        std::optional<AXAttributeValue> reported;  // nothing: the window lacks the attribute
        Size expected;
    };
    // The window is 150 × 600, so the fallback is (150, 200).
    const MinimumCase cases[] = {
        {"list of two numbers", AXAttributeValue::List{320, 240}, Size{320, 240}},
        {"longer list", AXAttributeValue::List{320.5, 240, 7}, Size{320.5, 240}},
        {"list of one number", AXAttributeValue::List{320}, Size{150, 200}},
        {"list with a text", AXAttributeValue::List{320, "240"}, Size{150, 200}},
        {"wrapped size", AXAttributeValue(Size{320, 240}), Size{150, 200}},
        {"empty value", AXAttributeValue(), Size{150, 200}},
        {"not supported", std::nullopt, Size{150, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWindow& window = addWindow(Rect(0, 0, 150, 600));
        if (c.reported) window.setAttribute("AXMinimumSize", *c.reported);
        EXPECT_EQ(element.getMinimumSize(window.element()), c.expected);
    }
    // A missing or unusable attribute is an ordinary case and falls back silently; the next test
    // shows that failed reads are logged.
    EXPECT_TRUE(messages().empty());
}

TEST_F(AccessibilityElementTest, MinimumSizeOfAnUnreadableWindowIsTheFallback) {
    SimWindow& unreadable = addWindow(Rect(0, 0, 150, 600));
    // Fails both the minimum size read and the current size read behind the fallback.
    // getMinimumSize logs each one and does not throw, ending at 200 × 200.
    unreadable.faults().readError = AXError::cannotComplete;
    EXPECT_EQ(element.getMinimumSize(unreadable.element()), (Size{200, 200}));
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Failed to get minimum size attribute: Failed to get accessibility attribute: -25204",
                              "Failed to get current size: Failed to get accessibility attribute: -25204",
                          }));

    log.clear();
    SimWindow& oddSize = addWindow(Rect(0, 0, 150, 600));
    // Here the minimum size is merely absent, which is silent, so just the unusable current size
    // gets logged.
    oddSize.setAttribute("AXSize", "large");
    EXPECT_EQ(element.getMinimumSize(oddSize.element()), (Size{200, 200}));
    EXPECT_EQ(messages(), std::vector<std::string>{"Failed to get current size: Invalid accessibility value"});
}

TEST_F(AccessibilityElementTest, UnsupportedAttributeIsNothingButFullScreenFails) {
    SimWindow& window = addWindow(Rect(0, 0, 800, 600));
    window.setSupportsFullScreenAttribute(false);

    // getAttribute turns both an unsupported attribute and an empty value into nullopt, so callers
    // can't tell the two apart.
    EXPECT_EQ(element.getAttribute(window.element(), "AXFullScreen"), std::nullopt);
    EXPECT_EQ(element.getAttribute(window.element(), "AXDocument"), std::nullopt);
    window.setAttribute("AXDocument", AXAttributeValue());  // no value
    EXPECT_EQ(element.getAttribute(window.element(), "AXDocument"), std::nullopt);
    window.setAttribute("AXDocument", "file:///tmp/notes.txt");
    const auto document = element.getAttribute(window.element(), "AXDocument");
    ASSERT_TRUE(document && document->asString());
    EXPECT_EQ(*document->asString(), "file:///tmp/notes.txt");

    // The full-screen state is required, so the same missing attribute is an error here, and
    // getWindowInfo fails as a whole because it includes that state.
    expectAccessibilityError([&] { element.isFullScreen(window.element()); }, ErrorCase::failedToGetAttribute,
                             AXError::attributeUnsupported);
    expectAccessibilityError([&] { element.getWindowInfo(window.element()); }, ErrorCase::failedToGetAttribute,
                             AXError::attributeUnsupported);
    expectAccessibilityError([&] { element.setFullScreen(window.element(), true); }, ErrorCase::failedToSetAttribute,
                             AXError::attributeUnsupported);
}

TEST_F(AccessibilityElementTest, FullScreenStateReadsAndWrites) {
    SimWindow& window = addWindow(Rect(0, 0, 800, 600));
    EXPECT_FALSE(element.isFullScreen(window.element()));
    element.setFullScreen(window.element(), true);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(element.isFullScreen(window.element()));

    // A value of the wrong kind reads as false here and does not throw, unlike a position of the
    // wrong kind.
    window.setAttribute("AXFullScreen", "yes");  // not a boolean
    EXPECT_FALSE(element.isFullScreen(window.element()));
}

TEST_F(AccessibilityElementTest, WindowInfoIsTheLiveFrameAndState) {
    SimWindow& window = addWindow(Rect(0, 300, 800, 600));
    window.setFullScreen(true);

    WindowInfo expected;
    // Accessibility y 300 flips to 900 - 300 - 600 = 0, so the info carries the frame in screen
    // space.
    expected.frame = Rect(0, 0, 800, 600);
    expected.isFullscreen = true;
    EXPECT_EQ(element.getWindowInfo(window.element()), expected);
}

TEST_F(AccessibilityElementTest, ClosedWindowFailsWithInvalidElement) {
    SimWindow& window = addWindow(Rect(0, 0, 800, 600));
    window.close();

    expectAccessibilityError([&] { element.getWindowInfo(window.element()); }, ErrorCase::failedToGetAttribute,
                             AXError::invalidUIElement);
    // getAttribute gives nullopt for an unsupported attribute only; a dead element still throws.
    expectAccessibilityError([&] { element.getAttribute(window.element(), "AXDocument"); },
                             ErrorCase::failedToGetAttribute, AXError::invalidUIElement);
    expectAccessibilityError([&] { element.setSize(window.element(), Size{400, 300}); }, ErrorCase::failedToSetAttribute,
                             AXError::invalidUIElement);
}

TEST_F(AccessibilityElementTest, ValuesOfAnotherKindAreInvalid) {
    SimWindow& window = addWindow(Rect(0, 0, 800, 600));
    const AXElement e = window.element();

    // These errors come from checking the value or the requested kind, not from a failed call, so
    // no code is expected with them.
    expectAccessibilityError([&] { element.getValue(e, "AXSize", AXValueKind::point); }, ErrorCase::invalidValue);
    expectAccessibilityError([&] { element.getValue(e, "AXTitle", AXValueKind::size); }, ErrorCase::invalidValue);
    expectAccessibilityError([&] { element.getValue(e, "AXPosition", static_cast<AXValueKind>(5)); },
                             ErrorCase::invalidValue);
    window.setAttribute("AXPosition", Size{10, 20});
    expectAccessibilityError([&] { element.getPosition(e); }, ErrorCase::invalidValue);
    // getFrame needs both parts: a position of the wrong kind fails it even though the size is
    // still good.
    expectAccessibilityError([&] { element.getFrame(e); }, ErrorCase::invalidValue);

    // A value that disagrees with its stated kind and a kind forced by a cast give different
    // cases, but both are caught before anything reaches the window.
    expectAccessibilityError([&] { element.setValue(e, "AXSize", Point{1, 2}, AXValueKind::size); },
                             ErrorCase::failedToCreateValue);
    expectAccessibilityError([&] { element.setValue(e, "AXSize", Size{1, 2}, static_cast<AXValueKind>(0)); },
                             ErrorCase::invalidValue);
    // The setAttribute call on the simulated window above is test setup and does not count as a
    // write.
    EXPECT_TRUE(window.writes().empty());

    EXPECT_EQ(element.getValue(e, "AXSize", AXValueKind::size), AXWrappedValue(Size{800, 600}));
}

}  // namespace
}  // namespace quorvale
