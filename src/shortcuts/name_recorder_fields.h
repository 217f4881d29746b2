// What an item form's opening section shows and writes: the name, the hint line under it (a refusal in red, else the caption), the name field's focus requests and the recorder's guard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/published.h"

namespace quorvale {

class RecorderConflictGuard;

struct NameRecorderHint {
    std::string text;
    bool isError = false;

    friend bool operator==(const NameRecorderHint&, const NameRecorderHint&) = default;
};

// The name's error, else the other refusal (a clashing recording, say),
// else the caption.
inline NameRecorderHint nameRecorderHint(const std::optional<std::string>& nameError,
                                         const std::optional<std::string>& notice, const std::string& caption) {
    if (nameError) return {*nameError, true};
    if (notice) return {*notice, true};
    return {caption, false};
}

// A form's state as its opening section binds to it. Every reference must
// outlive the section.
struct NameRecorderFields {
    // The name as typed; the section's field writes it at each keystroke.
    Published<std::string>& name;
    // The hint line's sources (see nameRecorderHint).
    Published<std::optional<std::string>>& nameError;
    Published<std::optional<std::string>>& notice;
    std::string caption;
    // Moves each time the name field should take the keyboard focus.
    Published<std::uint64_t>& nameFocusRequests;
    RecorderConflictGuard& recorder;
};

}  // namespace quorvale
