// How long ago the user last pressed a key, a mouse button or turned the scroll wheel, per kind of event.
#pragma once

namespace quorvale {

// The kinds of user input whose last time the desktop tells.
enum class InputEventKind { keyDown, leftMouseDown, rightMouseDown, otherMouseDown, scrollWheel };

// The seconds since the last event of a kind anywhere in the session, as
// the system's combined event state knows it. Work that would move windows
// behind the user's back asks it to leave them alone once the user acts.
// Safe from any thread.
class InputIdleTimes {
public:
    // Returned for a kind no event of which was ever seen.
    static constexpr double never = 1e9;

    virtual ~InputIdleTimes() = default;
    virtual double secondsSinceLastEvent(InputEventKind kind) const = 0;
};

}  // namespace quorvale
