// Painting the panel background: the card colour, blended into the material only where compositing runs.
#include "ui/views/vibrancy_panel.h"

#include "ui/views/styler.h"

namespace quorvale {

VibrancyPanel::VibrancyPanel(Styler& styler, QWidget* parent) : QWidget(parent) {
    // Only a window of its own can show the desktop; the attribute must be
    // set before it is first shown.
    if (isWindow() && styler.compositing()) setAttribute(Qt::WA_TranslucentBackground);
    styler.apply(this, KitStyle::panel);
}

}  // namespace quorvale
