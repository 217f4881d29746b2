// The background of panels and floating windows: the card colour, blended
// into the material where the desktop could be seen through, always opaque.
#pragma once

#include <QWidget>

namespace quorvale {

class Styler;

// A rounded card (radius 16, 1 px borderPanel border) that its content sits
// on. When a compositing manager runs and the theme asks for vibrancy, the
// card lies at (1 - translucency) opacity over the material, the window
// colour; otherwise the card alone. Either way nothing behind shows through
// it: without the blur the desktop would put under it, whatever lies behind
// would compete with the panel's text. A panel that is a window of its own is
// see-through only outside its rounded corners, where a compositing manager
// runs. The content is not clipped to the rounded corners: give it margins of
// at least the corner radius's share it needs.
class VibrancyPanel final : public QWidget {
public:
    explicit VibrancyPanel(Styler& styler, QWidget* parent = nullptr);
};

}  // namespace quorvale
