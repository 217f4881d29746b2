// Making a widget an overlay: a frameless top-level window that floats above the others and never takes the focus.
#pragma once

class QWidget;

namespace quorvale {

struct OverlayOptions {
    // Clicks and hovering go to the windows below.
    bool clickThrough = false;
    // Whether a compositing manager runs: only then may the window let the
    // desktop show through it.
    bool translucent = false;
    // Whether it floats above every window. Off for an overlay that belongs
    // to other windows and is stacked among them by the program itself.
    bool staysOnTop = true;
};

// Makes `window` (a widget without parent, not yet shown) an overlay:
// frameless, above ordinary windows, on every desktop, never activated and
// never given the keyboard focus, left out of task bars and switchers.
//
// On X11 the window bypasses the window manager (override-redirect), so
// that it lands exactly where it is put, is not decorated or re-placed, and
// shows on every virtual desktop; unless told otherwise, it is then stacked
// above the managed windows each time it is shown.
void makeOverlayWindow(QWidget* window, OverlayOptions options);

}  // namespace quorvale
