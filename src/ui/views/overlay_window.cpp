// The window flags and attributes every overlay shares.
#include "ui/views/overlay_window.h"

#include <QWidget>

namespace quorvale {

void makeOverlayWindow(QWidget* window, OverlayOptions options) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    if (options.staysOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (options.clickThrough) flags |= Qt::WindowTransparentForInput;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setFocusPolicy(Qt::NoFocus);
    // Must be set before the native window exists.
    window->setAttribute(Qt::WA_TranslucentBackground, options.translucent);
    if (!options.translucent) window->setAttribute(Qt::WA_NoSystemBackground, false);
}

}  // namespace quorvale
