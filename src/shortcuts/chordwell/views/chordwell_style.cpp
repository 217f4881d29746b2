// The recorder's neutral look.
#include "shortcuts/chordwell/views/chordwell_style.h"

#include "ui/kit_banner.h"
#include "ui/theme_kit.h"
#include "ui/views/styler.h"

namespace quorvale::chordwell {

// Fills a style by value from the styler's palette and the kit's system colours, the text and
// error colours chosen by the styler's dark flag, and keeps no state between calls.
ChordwellStyle standardChordwellStyle(const Styler& styler) {
    const bool dark = styler.isDark();
    const QColor grey = toQColor(ThemeKit::systemGrey());
    // Corner radius, height and minimum width are not assigned below, so they keep the struct's
    // defaults: 8, 28 and 150.
    ChordwellStyle style;
    // The kit's accent is the desktop's own unless a theme chose one.
    style.accent = styler.palette().color(QPalette::Highlight);
    style.background = styler.palette().color(QPalette::Base);
    // Hover fill and border share one grey and differ only in opacity, 0.25 against 0.35.
    style.hoverBackground = withOpacity(grey, 0.25);
    style.border = withOpacity(grey, 0.35);
    style.text = toQColor(ThemeKit::systemPrimaryText(dark));
    style.secondaryText = toQColor(ThemeKit::systemSecondaryText(dark));
    style.error = toQColor(systemHueColor(SystemHue::red, dark));
    style.font = Styler::font(12, KitWeight::medium);
    style.shortcutFont = Styler::font(13, KitWeight::semibold);
    return style;
}

}  // namespace quorvale::chordwell
