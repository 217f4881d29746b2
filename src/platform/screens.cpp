// Finding the screen under the pointer.
#include "platform/screens.h"

namespace quorvale {

std::optional<ScreenInfo> screenUnderMouse(const Screens& screens) {
    const Point mouse = screens.mouseLocation();
    for (ScreenInfo& screen : screens.screens()) {
        if (screen.frame.contains(mouse)) return std::move(screen);
    }
    return screens.mainScreen();
}

}  // namespace quorvale
