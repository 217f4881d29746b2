// One toast and its presentation styles.
#pragma once

#include <optional>
#include <string>

#include "platform/uuid.h"

namespace quorvale::pipbloom {

// How a toast presents itself; the order is the order settings and tests walk.
enum class ToastStyle { success, info, error, loading };

// The system symbol a style stands for; the loading style has none (it is
// drawn as a spinner). The toast view draws its own icons and does not need
// these; they are kept for callers that show a style elsewhere.
inline std::optional<std::string> symbolName(ToastStyle style) {
    switch (style) {
        case ToastStyle::success: return "checkmark.circle.fill";
        case ToastStyle::info: return "info.circle.fill";
        case ToastStyle::error: return "exclamationmark.triangle.fill";
        case ToastStyle::loading: return std::nullopt;
    }
    return std::nullopt;
}

// One toast. Every toast the manager makes gets a fresh id, so two toasts
// with the same text are still told apart (a late timer of the first must
// not hide the second).
struct ToastData {
    Uuid id;
    std::string message;
    ToastStyle style = ToastStyle::info;
    // Seconds on screen; 0 or less keeps the toast until it is replaced or
    // dismissed.
    double duration = 0;

    friend bool operator==(const ToastData&, const ToastData&) = default;
};

}  // namespace quorvale::pipbloom
