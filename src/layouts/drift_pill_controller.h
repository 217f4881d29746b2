// The drift pill: a small panel at the bottom centre of the screen under the pointer offering "Reset" and "Untile".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/geometry.h"
#include "platform/published.h"

namespace quorvale {

class Screens;

// The presenter of the drift pill. It knows nothing of windows: Layout Lock
// shows it with the two actions and hides it (both actions hide it too, so
// the pill never hides itself after a click). Main thread only.
class DriftPillController {
public:
    static constexpr double bottomOffset = 32.0;
    static constexpr double fadeInSeconds = 0.16;
    static constexpr const char* resetTitle = "Reset";
    static constexpr const char* resetHelp = "Put the windows back in the original layout";
    static constexpr const char* untileTitle = "Untile";
    static constexpr const char* untileHelp = "Stop Layout Lock and leave the windows as they are";

    struct State {
        bool shown = false;
        // Bumped by every show: the view puts the pill back at `anchor`
        // (where the user may have dragged it away from).
        std::uint64_t placement = 0;
        // Screen space: the middle of the panel's lower edge. Absent when no
        // screen was found; the panel then stays where it is.
        std::optional<Point> anchor;
        // Whether this show made the pill appear (and so fades it in).
        bool appeared = false;
        friend bool operator==(const State&, const State&) = default;
    };

    explicit DriftPillController(const Screens& screens);

    // Shows the pill with its actions; while shown only moves it back to
    // the bottom centre of the screen under the pointer, keeping the actions
    // it was shown with.
    void show(std::function<void()> onReset, std::function<void()> onUntile);
    void hide();

    // The buttons.
    void reset();
    void untile();

    // Where a panel of `size` goes for the current state (screen space):
    // centred on the anchor, its lower edge on it.
    std::optional<Rect> frameFor(Size size) const;

    Published<State> state;

private:
    std::optional<Point> anchorUnderPointer() const;

    const Screens& screens_;
    std::function<void()> onReset_;
    std::function<void()> onUntile_;
};

}  // namespace quorvale
