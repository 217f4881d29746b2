// Why an accessibility call, a window move or a snap failed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/ax_error.h"
#include "platform/error.h"

namespace quorvale {

// A failed call into the accessibility interface. The two attribute cases
// carry the result code the interface returned; a missing permission arrives
// that way too, so `permissionDenied` and `timeout` are vocabulary only.
class AccessibilityError : public QuorvaleError {
public:
    enum class Case {
        failedToGetAttribute,
        failedToSetAttribute,
        invalidValue,
        failedToCreateValue,
        permissionDenied,
        timeout,
    };

    static AccessibilityError failedToGetAttribute(AXError code);
    static AccessibilityError failedToSetAttribute(AXError code);
    static AccessibilityError invalidValue();
    static AccessibilityError failedToCreateValue();
    static AccessibilityError permissionDenied();
    static AccessibilityError timeout();

    Case kind() const { return kind_; }
    // Present for the two attribute cases only.
    std::optional<AXError> code() const { return code_; }

    const char* what() const noexcept override { return description_.c_str(); }
    std::string errorDomain() const override { return "Quorvale.AccessibilityError"; }
    int errorCode() const noexcept override { return static_cast<int>(kind_); }

private:
    AccessibilityError(Case kind, std::optional<AXError> code);

    Case kind_;
    std::optional<AXError> code_;
    std::string description_;
};

// Why a window could not be moved. Equal when the case is the same.
class WindowMoveError : public QuorvaleError {
public:
    enum class Case {
        failedToGetWindowInfo,
        windowIsFullscreen,
        failedToSetPosition,
        verificationFailed,
        noTargetScreen,
        invalidWindow,
    };

    explicit WindowMoveError(Case kind) : kind_(kind) {}

    Case kind() const { return kind_; }

    const char* what() const noexcept override;
    std::string errorDomain() const override { return "Quorvale.WindowMoveError"; }
    int errorCode() const noexcept override { return static_cast<int>(kind_); }

    friend bool operator==(const WindowMoveError& a, const WindowMoveError& b) { return a.kind_ == b.kind_; }

private:
    Case kind_;
};

// Why the snapping service found nothing to act on. Equal when the case is
// the same; never equal to a WindowMoveError, whatever the description says.
// The codes are the bridge's: a case keeps its position.
class WindowSnappingError : public QuorvaleError {
public:
    enum class Case {
        noFrontmostWindow,
        noTargetScreen,
        // No application is active because nothing manages windows (the
        // platform's accessibility interface is not open to this program).
        noWindowManager,
    };

    explicit WindowSnappingError(Case kind) : kind_(kind) {}

    Case kind() const { return kind_; }

    const char* what() const noexcept override;
    std::string errorDomain() const override { return "Quorvale.WindowSnappingError"; }
    int errorCode() const noexcept override { return static_cast<int>(kind_); }

    friend bool operator==(const WindowSnappingError& a, const WindowSnappingError& b) { return a.kind_ == b.kind_; }

private:
    Case kind_;
};

}  // namespace quorvale

template <>
struct std::hash<quorvale::WindowMoveError> {
    std::size_t operator()(const quorvale::WindowMoveError& e) const noexcept {
        return std::hash<int>{}(static_cast<int>(e.kind()));
    }
};

template <>
struct std::hash<quorvale::WindowSnappingError> {
    std::size_t operator()(const quorvale::WindowSnappingError& e) const noexcept {
        return std::hash<int>{}(static_cast<int>(e.kind()));
    }
};
