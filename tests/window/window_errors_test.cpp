// Tests of the window errors' texts, result codes, equality and common base.
#include "window/window_errors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace quorvale {
namespace {

// Checks the window error types from outside: the text, domain and number each case reports, and
// how the errors compare, hash and are caught. The first test puts errors of three concrete types
// into one table of base pointers and runs the same checks on each row. The later tests build
// their errors on the spot and look at what a table can't show, such as the result code an error
// carries or which handler catches it. The tests share no state, so they can run in any order.
struct DescribedError {
    std::string name;
    // Not owned: it points at a local of the test, which must outlive the table. The base type
    // lets errors of different classes share one table.
    const QuorvaleError* error;
    std::string description;
    std::string domain;
    int code;
};

TEST(WindowErrorsTest, EveryCaseDescribesItselfWithItsFixedText) {
    // The two attribute errors get different result codes, so a text built from the wrong one
    // would show.
    const auto getFailed = AccessibilityError::failedToGetAttribute(AXError::cannotComplete);
    const auto setFailed = AccessibilityError::failedToSetAttribute(AXError::apiDisabled);
    const auto invalidValue = AccessibilityError::invalidValue();
    const auto createFailed = AccessibilityError::failedToCreateValue();
    const auto denied = AccessibilityError::permissionDenied();
    const auto timeout = AccessibilityError::timeout();
    using M = WindowMoveError::Case;
    // The order matters: rows below refer to these by index, and the expected code equals the
    // index, so moveErrors[3] is verificationFailed with code 3.
    const WindowMoveError moveErrors[] = {
        WindowMoveError(M::failedToGetWindowInfo), WindowMoveError(M::windowIsFullscreen),
        WindowMoveError(M::failedToSetPosition),   WindowMoveError(M::verificationFailed),
        WindowMoveError(M::noTargetScreen),        WindowMoveError(M::invalidWindow),
    };
    const WindowSnappingError noWindow(WindowSnappingError::Case::noFrontmostWindow);
    const WindowSnappingError noScreen(WindowSnappingError::Case::noTargetScreen);
    const WindowSnappingError noManager(WindowSnappingError::Case::noWindowManager);

    // Numbering restarts at 0 in each domain, so a code identifies an error only together with its
    // domain: 0 occurs three times in the table.
    const std::string ax = "Quorvale.AccessibilityError";
    const std::string move = "Quorvale.WindowMoveError";
    const std::string snap = "Quorvale.WindowSnappingError";
    const std::vector<DescribedError> table = {
        {"failedToGetAttribute", &getFailed, "Failed to get accessibility attribute: -25204", ax, 0},
        {"failedToSetAttribute", &setFailed, "Failed to set accessibility attribute: -25211", ax, 1},
        {"invalidValue", &invalidValue, "Invalid accessibility value", ax, 2},
        {"failedToCreateValue", &createFailed, "Failed to create accessibility value", ax, 3},
        {"permissionDenied", &denied, "Accessibility permission denied", ax, 4},
        {"timeout", &timeout, "Operation timed out", ax, 5},
        {"failedToGetWindowInfo", &moveErrors[0], "Failed to get window information", move, 0},
        {"windowIsFullscreen", &moveErrors[1], "Window is in fullscreen mode", move, 1},
        {"failedToSetPosition", &moveErrors[2], "Failed to set window position", move, 2},
        {"verificationFailed", &moveErrors[3], "Failed to verify window position after move", move, 3},
        {"noTargetScreen (move)", &moveErrors[4], "No target screen found", move, 4},
        {"invalidWindow", &moveErrors[5], "Invalid or inaccessible window", move, 5},
        {"noFrontmostWindow", &noWindow, "No window to snap: no window is active", snap, 0},
        {"noTargetScreen (snapping)", &noScreen, "No display to snap to: the window is on none of the displays", snap,
         1},
        {"noWindowManager", &noManager, "No window to snap: no window manager is running", snap, 2},
    };
    for (const auto& row : table) {
        // A failed EXPECT doesn't end the loop, so the trace tells which row it came from.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(row.error->what()), row.description);
        EXPECT_EQ(row.error->description(), row.description);
        std::ostringstream os;
        os << *row.error;
        EXPECT_EQ(os.str(), row.description);
        EXPECT_EQ(row.error->errorDomain(), row.domain);
        // This is the number of the case, not the accessibility result: getFailed carries -25204
        // but reports 0.
        EXPECT_EQ(row.error->errorCode(), row.code);
    }
}

TEST(WindowErrorsTest, AttributeFailuresCarryTheResultCode) {
    const auto e = AccessibilityError::failedToGetAttribute(AXError::attributeUnsupported);
    EXPECT_EQ(e.kind(), AccessibilityError::Case::failedToGetAttribute);
    EXPECT_EQ(e.code(), AXError::attributeUnsupported);
    // Cases without a result code give an empty optional, which stays distinct from success, whose
    // number is 0.
    EXPECT_EQ(AccessibilityError::invalidValue().code(), std::nullopt);
    // A code outside the named list still prints as its number.
    EXPECT_STREQ(AccessibilityError::failedToSetAttribute(static_cast<AXError>(-1)).what(),
                 "Failed to set accessibility attribute: -1");
}

TEST(WindowErrorsTest, ResultCodesAreTheInterfaceNumbers) {
    // The numbers are spelled out as literals, so renumbering an enumerator fails here.
    EXPECT_EQ(axErrorText(AXError::success), "0");
    EXPECT_EQ(axErrorText(AXError::failure), "-25200");
    EXPECT_EQ(axErrorText(AXError::cannotComplete), "-25204");
    EXPECT_EQ(axErrorText(AXError::apiDisabled), "-25211");
    EXPECT_EQ(axErrorText(AXError::notEnoughPrecision), "-25214");
}

TEST(WindowErrorsTest, BothNoTargetScreenErrorsAreDistinct) {
    static_assert(!std::is_same_v<WindowMoveError, WindowSnappingError>);
    const WindowMoveError move(WindowMoveError::Case::noTargetScreen);
    const WindowSnappingError snapping(WindowSnappingError::Case::noTargetScreen);
    EXPECT_NE(move.errorDomain(), snapping.errorDomain());

    // A handler for one kind must not catch the other.
    bool caughtAsMoveError = false;
    // The handler for move errors comes first, so it would take the exception if a snapping error
    // were derived from a move error.
    try {
        throw snapping;
    } catch (const WindowMoveError&) {
        caughtAsMoveError = true;
    } catch (const WindowSnappingError& e) {
        // The caught object is a copy of the thrown one, so this compares by value, not identity.
        EXPECT_EQ(e, snapping);
    }
    EXPECT_FALSE(caughtAsMoveError);
}

TEST(WindowErrorsTest, MoveAndSnappingErrorsCompareAndHashByCase) {
    using M = WindowMoveError::Case;
    EXPECT_EQ(WindowMoveError(M::verificationFailed), WindowMoveError(M::verificationFailed));
    EXPECT_NE(WindowMoveError(M::verificationFailed), WindowMoveError(M::invalidWindow));
    EXPECT_NE(WindowSnappingError(WindowSnappingError::Case::noFrontmostWindow),
              WindowSnappingError(WindowSnappingError::Case::noTargetScreen));

    // The set needs a hash that agrees with equality: equal cases with different hashes could both
    // be kept.
    std::unordered_set<WindowMoveError> seen;
    seen.insert(WindowMoveError(M::verificationFailed));
    seen.insert(WindowMoveError(M::verificationFailed));
    seen.insert(WindowMoveError(M::noTargetScreen));
    // Three inserts, one of them a duplicate, leave two elements.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(WindowMoveError(M::verificationFailed)));
    EXPECT_FALSE(seen.contains(WindowMoveError(M::invalidWindow)));

    std::unordered_set<WindowSnappingError> snapping = {WindowSnappingError(WindowSnappingError::Case::noTargetScreen)};
    EXPECT_TRUE(snapping.contains(WindowSnappingError(WindowSnappingError::Case::noTargetScreen)));
}

TEST(WindowErrorsTest, ErrorsAreCaughtThroughTheCommonBase) {
    try {
        throw AccessibilityError::failedToGetAttribute(AXError::noValue);
    } catch (const QuorvaleError& e) {
        // Catching by reference keeps the derived object whole, so its own text arrives through
        // the base.
        EXPECT_STREQ(e.what(), "Failed to get accessibility attribute: -25212");
        EXPECT_EQ(e.errorCode(), 0);
    }
}

}  // namespace
}  // namespace quorvale
