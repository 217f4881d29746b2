// The accessibility interface's result codes, with the platform's own numbers, and their log text.
#pragma once

#include <ostream>
#include <string>

namespace quorvale {

// Result codes of the accessibility interface. The numbers are the
// interface's own, so they can be logged and compared with what the
// operating system documents.
enum class AXError : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// The code as its number ("-25204"): what the platform prints for it, and
// unambiguous even for a code this list does not name.
inline std::string axErrorText(AXError code) { return std::to_string(static_cast<int>(code)); }

inline std::ostream& operator<<(std::ostream& os, AXError code) { return os << axErrorText(code); }

}  // namespace quorvale
