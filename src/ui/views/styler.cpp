// The kit palette and style sheet built from the tokens, and restyling open windows when the look changes.
#include "ui/views/styler.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QVariant>
#include <QWidget>

#include <algorithm>

#include "platform/appearance.h"
#include "platform/notification_names.h"
#include "themes/color_arithmetic.h"
#include "themes/theme_manager.h"

namespace quorvale {

namespace {

// Turns the theme's tokens into Qt colours, fonts, a palette and the application's style sheet,
// and keeps the open windows in step with them. Theme and colour changes lead to restyle(), which
// raises a generation count, renews the sheet if its text differs and styles every top-level
// widget. Windows shown later are caught by the application-wide event filter, which compares the
// generation stamped on them with the current one. apply() records a widget's KitStyle as a
// property, by which styleWindow() finds the widget again and repeats applyNow(). Code that keeps
// colours of its own listens through subscribeRestyle().
constexpr const char* generationPropertyName = "quorvaleStyleGeneration";

// How much a preview's material hides of what lies behind it.
constexpr double previewMaterialOpacity = 0.55;

// A scroll bar's width across, the room around its handle and the handle's
// least length, in logical pixels.
constexpr int scrollBarThickness = 10;
// Taken off both sides: 10 - 2 * 2 leaves a handle 6 pixels across, and styleSheet() halves that
// to a radius of 3, which rounds its ends fully.
constexpr int scrollBarHandleInset = 2;
// In a very long list the handle would otherwise shrink to a sliver too small to grab.
constexpr int scrollBarHandleLeast = 24;

double clamped(double value) { return std::clamp(value, 0.0, 1.0); }

// Sets three roles because labels, text fields and buttons each read a different one. Without a
// group, setColor covers all three groups, so a disabled widget keeps this colour too.
void setForeground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// Paints the panel background under a widget's own painting.
class PanelPainter final : public QObject {
public:
    PanelPainter(const Styler& styler, QObject* parent) : QObject(parent), styler_(styler) {}

protected:
    // Returning false lets the paint event go on to the widget, which then draws its own content
    // over the panel.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Must end with this block: the widget opens its own painter next, and a widget can
            // have only one active at a time.
            QPainter painter(widget);
            styler_.paintPanel(painter, QRectF(widget->rect()));
        }
        return false;
    }

private:
    const Styler& styler_;
};

// The weight's number is handed straight to QFont, so KitWeight values must lie on QFont's scale.
QFont sizedAndWeighted(QFont font, int pixelSize, KitWeight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(static_cast<int>(weight)));
    return font;
}

}  // namespace

// Multiplies the alpha the colour already has: a colour at 0.5 with an opacity of 0.5 ends at
// 0.25.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QColor blended(const QColor& from, const QColor& to, double share) {
    const auto between = [share](float a, float b) { return static_cast<float>(a + (b - a) * share); };
    return QColor::fromRgbF(between(from.redF(), to.redF()), between(from.greenF(), to.greenF()),
                            between(from.blueF(), to.blueF()), between(from.alphaF(), to.alphaF()));
}

// The channels are held to 0 to 1 first, since QColor does not accept an alpha outside that range:
// 1.2 becomes 1.
QColor toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(clamped(color.red)), static_cast<float>(clamped(color.green)),
                            static_cast<float>(clamped(color.blue)), static_cast<float>(clamped(color.alpha)));
}

// Needs the QApplication to exist already, as the event filter and the style sheet are set on it.
Styler::Styler(ThemeManager& themes, Appearance& appearance, NotificationCenter& notifications,
               StylerOptions options)
    : themes_(themes),
      appearance_(appearance),
      kit_(themes, appearance),
      options_(options),
      panelPainter_(new PanelPainter(*this, this)) {
    for (const char* name : {notification_names::interfaceThemeChanged, notification_names::colorPreferencesChanged,
                             notification_names::systemColorsDidChange}) {
        observers_.push_back(notifications.addObserver(name, [this](const Notification&) { restyle(); }));
    }
    // A change may arrive by more than one route; a second restyle() then finds the sheet's text
    // unchanged and does not set it again.
    themeChanges_ = themes_.subscribeChanges([this] { restyle(); });
    // On the application the filter sees the events of every widget, including windows made long
    // after the styler.
    qApp->installEventFilter(this);
    // Without this, the style sheet's polish gives every widget a palette of
    // its own, and a window's palette no longer reaches its children.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
    qApp->setStyleSheet(styleSheet());
}

Styler::~Styler() {
    // The application may be destroyed first, and then there is neither a filter nor a sheet left
    // to take back.
    if (!qApp) return;
    qApp->removeEventFilter(this);
    qApp->setStyleSheet(QString());
}

QColor Styler::color(KitToken token) const { return toQColor(kit_.color(token)); }

QColor Styler::accentForeground() const { return toQColor(foregroundOnFill(kit_.color(KitToken::accent))); }

bool Styler::reduceMotion() const { return appearance_.reduceMotion(); }

bool Styler::isDark() const { return appearance_.isDark(); }

QString Styler::cssColor(const QColor& color) {
    // Integer channels only: no locale ever sees a decimal point here.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Starts from the application's font, so the family stays the one in use there and only size and
// weight are the kit's.
QFont Styler::font(int pixelSize, KitWeight weight) { return sizedAndWeighted(QApplication::font(), pixelSize, weight); }

QFont Styler::monospaceFont(int pixelSize, KitWeight weight) {
    return sizedAndWeighted(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize, weight);
}

QPalette Styler::palette() const {
    const QColor window = color(KitToken::backgroundWindow);
    const QColor card = color(KitToken::backgroundCard);
    const QColor text = color(KitToken::textPrimary);
    const QColor secondary = color(KitToken::textSecondary);
    const QColor accent = color(KitToken::accent);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);

    QPalette palette;
    // Active and inactive get the same colours, so a window does not change its look when it loses
    // the focus; only disabled text differs, in the secondary colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::Base, card);
        palette.setColor(group, QPalette::AlternateBase, blended(card, window, 0.5));
        palette.setColor(group, QPalette::Button, card);
        palette.setColor(group, QPalette::WindowText, disabled ? secondary : text);
        palette.setColor(group, QPalette::Text, disabled ? secondary : text);
        palette.setColor(group, QPalette::ButtonText, disabled ? secondary : text);
        palette.setColor(group, QPalette::BrightText, white);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, accentForeground());
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent);
        palette.setColor(group, QPalette::ToolTipBase, card);
        palette.setColor(group, QPalette::ToolTipText, text);
        // The bevel shades style engines draw frames and separators with.
        palette.setColor(group, QPalette::Light, blended(card, white, 0.5));
        // Half as far towards white as Light, so the two bevel shades keep their order.
        palette.setColor(group, QPalette::Midlight, blended(card, white, 0.25));
        // Mixed towards the text and not black: on a dark card with light text it comes out
        // lighter than the card and stays visible.
        palette.setColor(group, QPalette::Mid, blended(card, text, 0.3));
        palette.setColor(group, QPalette::Dark, blended(card, black, 0.35));
        palette.setColor(group, QPalette::Shadow, blended(card, black, 0.7));
    }
    return palette;
}

// The colours are written into the text itself, so a changed colour changes the string, which is
// what restyle() compares.
QString Styler::styleSheet() const {
    const QString accent = cssColor(color(KitToken::accent));
    const QString onAccent = cssColor(accentForeground());
    const QColor secondary = color(KitToken::textSecondary);
    // The style's own scroll bars paint greys of its own, whatever the
    // palette: the theme draws them instead, a thin handle on no track,
    // over whatever background the list or page has.
    const QString scrollBars =
        QStringLiteral(
            "QScrollBar { background: transparent; border: none; margin: 0; }\n"
            "QScrollBar:vertical { width: %1px; }\n"
            "QScrollBar:horizontal { height: %1px; }\n"
            "QScrollBar::handle { background: %2; border-radius: %3px; margin: %4px; }\n"
            "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %5; }\n"
            "QScrollBar::handle:vertical { min-height: %6px; }\n"
            "QScrollBar::handle:horizontal { min-width: %6px; }\n"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
            .arg(scrollBarThickness)
            .arg(cssColor(withOpacity(secondary, 0.5)))
            .arg((scrollBarThickness - 2 * scrollBarHandleInset) / 2)
            .arg(scrollBarHandleInset)
            .arg(cssColor(withOpacity(secondary, 0.8)))
            .arg(scrollBarHandleLeast);
    // The object name set by makeDivider() selects the divider rule, so other frames keep their
    // look. The scroll bar rules are appended after arg(), as their own place marks are already
    // filled.
    return QStringLiteral(
               "QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 4px; }\n"
               "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox, QAbstractItemView "
               "{ selection-background-color: %4; selection-color: %5; }\n"
               "QFrame#%6 { border: none; background-color: %3; min-height: 1px; max-height: 1px; }\n"
               // A menu taller than its monitor scrolls within it, rather
               // than spreading into columns past the monitor's edge.
               "QMenu { menu-scrollable: 1; }\n")
               .arg(cssColor(color(KitToken::textPrimary)), cssColor(color(KitToken::backgroundCard)),
                    cssColor(color(KitToken::borderCard)), accent, onAccent, QLatin1String(dividerObjectName)) +
           scrollBars;
}

void Styler::apply(QWidget* widget, KitStyle style) {
    // Asked before the property is written, since afterwards every widget would look as if it had
    // been styled before.
    const bool first = !widget->property(stylePropertyName).isValid();
    widget->setProperty(stylePropertyName, static_cast<int>(style));
    if (style == KitStyle::panel && first) widget->installEventFilter(panelPainter_);
    applyNow(widget, style);
}

// Sets absolute values and never builds on earlier ones, so it can run again at each restyle with
// the same result.
void Styler::applyNow(QWidget* widget, KitStyle style) const {
    switch (style) {
        case KitStyle::sectionTitle:
            widget->setFont(font(15, kit::mediumWeight));
            setForeground(widget, color(KitToken::textPrimary));
            widget->setContentsMargins(0, 8, 0, 0);
            break;
        case KitStyle::groupHeader: {
            QFont header = font(11, KitWeight::semibold);
            // Capitals are a matter of the font only; the widget's text stays as it was written.
            header.setCapitalization(QFont::AllUppercase);
            widget->setFont(header);
            setForeground(widget, color(KitToken::textSecondary));
            widget->setContentsMargins(0, 4, 0, 0);
            break;
        }
        case KitStyle::row: widget->setContentsMargins(12, 8, 12, 8); break;
        case KitStyle::caption:
            widget->setFont(font(11, kit::regularWeight));
            setForeground(widget, color(KitToken::textSecondary));
            widget->setMaximumWidth(captionMaximumWidth);
            // Minimum makes the height hint a lower bound, so a layout short of room does not
            // squeeze the wrapped lines.
            widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                label->setWordWrap(true);
                // Leading and not left, so that the text starts at the right in a right-to-left
                // layout.
                label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
            }
            break;
        // A panel stores no colours: PanelPainter asks the styler at each paint, so a repaint is
        // enough.
        case KitStyle::panel: widget->update(); break;
    }
}

void adoptParentPalette(QWidget* widget) {
    // Polished first, because a polish that came later would hand the widget a palette again and
    // undo the reset below.
    widget->ensurePolished();
    // No role of its own: every role from its parent, and down to its children.
    widget->setPalette(QPalette());
}

void Styler::styleWindow(QWidget* window) {
    // Comes before the recorded styles, as setForeground() starts from the palette a widget has at
    // that moment and changes only its text roles.
    window->setPalette(palette());
    // Stored one up, so that 0 (no property) means never styled.
    window->setProperty(generationPropertyName, QVariant::fromValue<qulonglong>(generation_.get() + 1));
    std::vector<QWidget*> styled;
    // findChildren() returns descendants only, so a window that has a style itself is added by
    // hand.
    if (window->property(stylePropertyName).isValid()) styled.push_back(window);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->property(stylePropertyName).isValid()) styled.push_back(child);
    }
    for (QWidget* widget : styled) {
        applyNow(widget, static_cast<KitStyle>(widget->property(stylePropertyName).toInt()));
    }
    window->update();
}

void Styler::restyle() {
    // Raised before any window is styled, because styleWindow() stamps the count. Going from 4 to
    // 5, the windows are stamped 6, which eventFilter() later matches against 5 + 1.
    generation_.set(generation_.get() + 1);
    // Setting a style sheet on the application polishes every widget again, so it is done only
    // when the text differs, and before the windows get their palettes.
    if (const QString sheet = styleSheet(); qApp->styleSheet() != sheet) qApp->setStyleSheet(sheet);
    // Hidden top-level widgets are in this list too, so they are already up to date when shown.
    for (QWidget* window : QApplication::topLevelWidgets()) styleWindow(window);
}

// Handlers are not given the count; they ask the styler for the colours they need.
Subscription Styler::subscribeRestyle(std::function<void()> handler) {
    return generation_.subscribe([handler = std::move(handler)](std::uint64_t) { handler(); });
}

void Styler::setCompositing(bool running) {
    // A restyle walks through every window, so a report of the same state stops here.
    if (options_.compositing == running) return;
    options_.compositing = running;
    restyle();
}

bool Styler::panelsShowMaterial() const { return options_.compositing && themes_.current->useVibrancy; }

void Styler::paintFocusRing(QPainter& painter, const QRectF& rect, double cornerRadius, bool onAccent) const {
    constexpr double ringWidth = 1.5;
    // The pen's middle half its width inside, so that the whole ring lies within `rect`.
    const double inset = ringWidth / 2;
    const QRectF ring = rect.adjusted(inset, inset, -inset, -inset);
    // The pen's line runs 0.75 inside `rect`, so a corner radius of 8 becomes 7.25 and the curves
    // stay parallel. Square corners stop at 0 instead of going negative.
    const double radius = std::max(0.0, cornerRadius - inset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(onAccent ? accentForeground() : color(KitToken::accent), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

// Paints from the back to the front: the material where it is shown, the card over it, and the
// border last so that neither fill covers it.
void Styler::paintPanel(QPainter& painter, const QRectF& rect, double cornerRadius, PanelUse use) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    QColor card = color(KitToken::backgroundCard);
    if (panelsShowMaterial()) {
        // The stand-in for the desktop's blurred material. Under text it is
        // opaque: no compositing manager here blurs what lies behind a
        // window, and unblurred, what lies there competes with the panel's
        // own text (a page of text stayed legible through a dark panel that
        // let even 3 % of it through).
        QColor material = color(KitToken::backgroundWindow);
        if (use == PanelUse::preview) material.setAlphaF(static_cast<float>(previewMaterialOpacity));
        painter.fillPath(shape, material);
        // The more translucency, the thinner the card: 0.3 gives it an alpha of 0.7 over the
        // material. This replaces the token's own alpha, which counts only when no material is
        // shown.
        card.setAlphaF(static_cast<float>(clamped(1.0 - themes_.vibrancyTranslucency().get())));
    }
    painter.fillPath(shape, card);
    // The border lies inside the edge: its centre line is half a pixel in.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(color(KitToken::borderPanel), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel less, matching the inset: a radius of 10 is drawn at 9.5, so the border follows
    // the fill's corner.
    painter.drawRoundedRect(inner, cornerRadius - 0.5, cornerRadius - 0.5);
    painter.restore();
}

// Runs before the window handles its own Show event, so a window new or out of date is styled
// before its first paint. Child widgets are passed over, as styleWindow() reaches them through
// their window.
bool Styler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // A window never styled reads 0, which cannot equal the count plus one, so it is styled
        // even while the count is still 0.
        if (widget->isWindow() && widget->property(generationPropertyName).toULongLong() != generation_.get() + 1) {
            styleWindow(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvale
