// The one place theme colours reach widgets: kit tokens as a QPalette and an
// application style sheet, the kit's text and panel styles, and restyling
// of every open window when the theme, the appearance or the accent changes.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/color.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "ui/theme_kit.h"

class QPainter;
class QRectF;
class QWidget;

namespace quorvale {

class Appearance;
class ThemeManager;

// The kit's styles a widget can be given (see Styler::apply).
enum class KitStyle {
    // 15 px medium, primary text, 8 px above.
    sectionTitle,
    // 11 px semibold upper case, secondary text, 4 px above.
    groupHeader,
    // 8 px above and below, 12 px left and right.
    row,
    // 11 px regular, secondary text, wraps within 350 px, as tall as it needs.
    caption,
    // The panel background (see VibrancyPanel) with a 1 px border in
    // borderPanel, corner radius 16.
    panel,
};

// What a panel is for, which decides whether the desktop may show through
// its material.
enum class PanelUse {
    // Text and controls: nothing behind shows through.
    content,
    // A place shown over the windows (a footprint, a ghost card): what lies
    // there shows through, dimmed.
    preview,
};

QColor toQColor(const Color& color);

// The colour with its alpha multiplied by `opacity`, kept within 0...1.
QColor withOpacity(QColor color, double opacity);
// `share` of the way from one colour to the other, alpha included, each
// channel straight (not premultiplied).
QColor blended(const QColor& from, const QColor& to, double share);

// For `widget`, made under a window that is on screen already: the style
// sheet's polish would give it the application's palette rather than its
// parent's (in a dark look, black text on a dark page). Polished now and
// resolved again, it takes its parent's palette as the widgets made before
// the window showed did, and follows the window's restyles from then on.
void adoptParentPalette(QWidget* widget);

struct StylerOptions {
    // Whether a compositing manager runs, so that a window can show the
    // desktop through it. Without one, panels are always opaque.
    bool compositing = false;
};

// Kit widgets and views take every colour from here:
//   styler.color(KitToken::textSecondary)   a token for the current appearance
//   styler.apply(label, KitStyle::caption)  a style, kept up to date
//   styler.subscribeRestyle(fn)             redraw own painting after a change
//
// The program's windows get the palette as their own palette (the
// application palette stays the desktop's, which the appearance reads), and
// the style sheet is the application's. Windows shown after a change pick it
// up when they are shown; open ones are restyled at once.
//
// Main thread only. Create after the theme store, so that on an appearance
// change the store has resolved its colours before the styler reads them.
class Styler final : public QObject {
public:
    static constexpr const char* stylePropertyName = "quorvaleKitStyle";
    // A plain QFrame line with this object name is drawn as a 1 px separator
    // in borderCard instead of the text colour.
    static constexpr const char* dividerObjectName = "quorvaleDivider";
    static constexpr int panelCornerRadius = 16;
    static constexpr int captionMaximumWidth = 350;

    Styler(ThemeManager& themes, Appearance& appearance, NotificationCenter& notifications,
           StylerOptions options = {});
    ~Styler() override;
    Styler(const Styler&) = delete;
    Styler& operator=(const Styler&) = delete;

    QColor color(KitToken token) const;
    // Text and marks on an accent-coloured fill.
    QColor accentForeground() const;
    bool isDark() const;
    // Whether the desktop asks for animations to be left out, read now.
    bool reduceMotion() const;
    const ThemeKit& kit() const { return kit_; }
    ThemeManager& themes() const { return themes_; }

    QPalette palette() const;
    QString styleSheet() const;
    // The system font at a pixel size and kit weight.
    static QFont font(int pixelSize, KitWeight weight);
    // The system's fixed-width font at a pixel size and kit weight.
    static QFont monospaceFont(int pixelSize, KitWeight weight);
    // A colour as style sheet text, "rgba(r, g, b, a)" with 0-255 channels.
    static QString cssColor(const QColor& color);

    // Gives `widget` a kit style now and again at every restyle.
    void apply(QWidget* widget, KitStyle style);
    // Gives a window the palette and re-applies the kit styles inside it.
    void styleWindow(QWidget* window);
    // Restyles every open window and tells the subscribers.
    void restyle();
    [[nodiscard]] Subscription subscribeRestyle(std::function<void()> handler);

    bool compositing() const { return options_.compositing; }
    void setCompositing(bool running);
    // Whether panels lie on the material (see VibrancyPanel): compositing
    // runs and the theme asks for vibrancy.
    bool panelsShowMaterial() const;
    // Paints a panel background into `rect` (see KitStyle::panel); floating
    // panels of their own shape give their own corner radius.
    void paintPanel(QPainter& painter, const QRectF& rect, double cornerRadius = panelCornerRadius,
                    PanelUse use = PanelUse::content) const;
    // The keyboard focus mark of a control that paints itself: a ring in
    // the accent just inside `rect`, following its corners. Over an accent
    // fill (`onAccent`) it is drawn in the accent's foreground, so that it
    // still shows.
    void paintFocusRing(QPainter& painter, const QRectF& rect, double cornerRadius, bool onAccent = false) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyNow(QWidget* widget, KitStyle style) const;

    ThemeManager& themes_;
    Appearance& appearance_;
    ThemeKit kit_;
    StylerOptions options_;
    QObject* panelPainter_;
    Published<std::uint64_t> generation_{0};
    std::vector<ObserverToken> observers_;
    Subscription themeChanges_;
};

}  // namespace quorvale
