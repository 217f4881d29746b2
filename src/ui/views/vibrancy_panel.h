// The background of panels and floating windows: the card colour, over the
// desktop when it can be seen through, else opaque.
#pragma once

#include <QWidget>

namespace quorvale {

class Styler;

// A rounded card (radius 16, 1 px borderPanel border) that its content sits
// on. When a compositing manager runs and the theme asks for vibrancy, the
// card lies at (1 - translucency) opacity over a translucent material, and a
// panel that is a window of its own lets the desktop show through; otherwise
// the card is opaque. The content is not clipped to the rounded corners: give
// it margins of at least the corner radius's share it needs.
class VibrancyPanel final : public QWidget {
public:
    explicit VibrancyPanel(Styler& styler, QWidget* parent = nullptr);
};

}  // namespace quorvale
