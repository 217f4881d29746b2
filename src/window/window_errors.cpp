// The window errors' fixed descriptions, with the accessibility result code where there is one.
#include "window/window_errors.h"

namespace quorvale {

namespace {

// Gives each window error its fixed text. An accessibility error composes its text once, at
// construction, because the attribute cases append the result code's own text; what() then only
// hands out the stored string. Move and snap errors carry nothing but their case, so they pick a
// literal on each call. The named factories settle which accessibility errors have a code: the two
// attribute cases require one, the other four pass none.
std::string accessibilityDescription(AccessibilityError::Case kind, std::optional<AXError> code) {
    using Case = AccessibilityError::Case;
    switch (kind) {
        case Case::failedToGetAttribute:
            // Both attribute factories supply a code, so the fallback to the general failure only
            // matters if the constructor is called with none.
            return "Failed to get accessibility attribute: " + axErrorText(code.value_or(AXError::failure));
        case Case::failedToSetAttribute:
            return "Failed to set accessibility attribute: " + axErrorText(code.value_or(AXError::failure));
        case Case::invalidValue:
            return "Invalid accessibility value";
        case Case::failedToCreateValue:
            return "Failed to create accessibility value";
        case Case::permissionDenied:
            return "Accessibility permission denied";
        case Case::timeout:
            return "Operation timed out";
    }
    // Reached only when kind holds a value outside the enumerators; the description is then empty.
    return {};
}

}  // namespace

// The description is built from the parameters, not from the members, so it does not depend on the
// order in which the members are initialised.
AccessibilityError::AccessibilityError(Case kind, std::optional<AXError> code)
    : kind_(kind), code_(code), description_(accessibilityDescription(kind, code)) {}

AccessibilityError AccessibilityError::failedToGetAttribute(AXError code) {
    return AccessibilityError(Case::failedToGetAttribute, code);
}
AccessibilityError AccessibilityError::failedToSetAttribute(AXError code) {
    return AccessibilityError(Case::failedToSetAttribute, code);
}
AccessibilityError AccessibilityError::invalidValue() { return AccessibilityError(Case::invalidValue, std::nullopt); }
AccessibilityError AccessibilityError::failedToCreateValue() {
    return AccessibilityError(Case::failedToCreateValue, std::nullopt);
}
AccessibilityError AccessibilityError::permissionDenied() {
    return AccessibilityError(Case::permissionDenied, std::nullopt);
}
AccessibilityError AccessibilityError::timeout() { return AccessibilityError(Case::timeout, std::nullopt); }

// Returns string literals, which live as long as the program, so the pointer stays valid after the
// error object is gone and nothing here can throw.
const char* WindowMoveError::what() const noexcept {
    switch (kind_) {
        case Case::failedToGetWindowInfo: return "Failed to get window information";
        case Case::windowIsFullscreen: return "Window is in fullscreen mode";
        case Case::failedToSetPosition: return "Failed to set window position";
        case Case::verificationFailed: return "Failed to verify window position after move";
        case Case::noTargetScreen: return "No target screen found";
        case Case::invalidWindow: return "Invalid or inaccessible window";
    }
    // Keeps the result a valid C string even for a value outside the enumerators, since callers
    // may build a std::string from it.
    return "";
}

const char* WindowSnappingError::what() const noexcept {
    switch (kind_) {
        case Case::noFrontmostWindow: return "No window to snap: no window is active";
        case Case::noTargetScreen: return "No display to snap to: the window is on none of the displays";
        case Case::noWindowManager: return "No window to snap: no window manager is running";
    }
    return "";
}

}  // namespace quorvale
