// Cutting a window to the rounded outline it draws, for desktops where nothing can be seen through a window.
#pragma once

class QRectF;
class QWidget;

namespace quorvale {

// Cuts `window` (a top-level widget) to the rounded rectangle `outline` (in
// the window's own coordinates, corner radius `radius`): pixels outside it
// neither show nor take the pointer. Without a compositing manager a window
// has no see-through pixels, so a panel that draws rounded corners on a
// transparent background would show them as the server's black; cut to its
// outline, the desktop shows there instead. The edge is whole pixels, not
// blended. Call again whenever the outline changes (a resize).
void setRoundedMask(QWidget& window, const QRectF& outline, double radius);

}  // namespace quorvale
