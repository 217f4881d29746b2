// Every colour, size and font of the recorder's pill, and the recorder's own neutral look.
#pragma once

#include <QColor>
#include <QFont>

#include <functional>

namespace quorvale {

class Styler;

namespace chordwell {

// What the pill draws with. Built anew for every drawing from the styler, so
// that a change of theme or of light and dark recolours a pill in place.
struct ChordwellStyle {
    QColor accent;
    QColor background;
    QColor hoverBackground;
    QColor border;
    QColor text;
    QColor secondaryText;
    QColor error;
    double cornerRadius = 8;
    double height = 28;
    double minWidth = 150;
    QFont font;
    QFont shortcutFont;
};

// The recorder's own look, in the desktop's neutral colours, for the
// appearance the styler draws in now.
ChordwellStyle standardChordwellStyle(const Styler& styler);

// How a recorder finds its style at each drawing: what a window installs for
// the recorders inside it.
using ChordwellStyleSource = std::function<ChordwellStyle(const Styler&)>;

}  // namespace chordwell
}  // namespace quorvale
