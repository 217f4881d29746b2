// The Themes page's cards: a preview card for the grid and a one-line card for the compact list.
#pragma once

#include <QAbstractButton>
#include <QPainterPath>

#include <functional>

#include "themes/theme_definition.h"
#include "themes/theme_preview_palette.h"
#include "ui/views/window_motion.h"

namespace quorvale {

class Styler;

// A round-free glyph button over a card: "Pencil" or "Trash", shown only
// while the pointer or the keyboard focus is on the card. Tab reaches it
// after its card, and draws a ring in the glyph's colour around it.
class ThemeCardGlyphButton final : public QAbstractButton {
public:
    enum class Look {
        // A white glyph on a 20 px black disc at 0.55.
        onDisc,
        // The glyph alone, in the card's secondary text colour.
        bare,
    };

    ThemeCardGlyphButton(const char* iconName, Look look, QColor glyphColor, QWidget* parent);
    ~ThemeCardGlyphButton() override;
    // Painted at this share of full strength.
    void setOpacity(double opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const char* iconName_;
    Look look_;
    QColor glyphColor_;
    double opacity_ = 0.0;
};

// What a card hands back to the page; an empty edit or delete action means
// the card has no such button (built-in themes).
struct ThemeCardActions {
    std::function<void()> onSelect;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
};

// The behaviour both cards share: a borderless button that selects its theme
// on a click or Space, paints in its own theme's palette and takes the focus
// from Tab (a click leaves it where it was), showing it as a ring inside its
// edge; while the pointer is over it the edit and delete buttons fade in (and
// only then take clicks, which then never select) and an inactive card's
// outline turns to the applied theme's accent at 0.45, as they do while the
// card or one of its buttons has the focus. The active card keeps its 2 px
// accent outline. Hover changes follow the kit's hover spring.
// The accent is read as the card paints: the page builds its cards anew at
// every restyle.
class ThemeCard : public QAbstractButton {
public:
    // The hover buttons' tooltips.
    static constexpr const char* editHelp = "Edit this imported theme";
    static constexpr const char* deleteHelp = "Remove this imported theme";

    ~ThemeCard() override;

    const ThemeDefinition& theme() const { return theme_; }
    bool isActive() const { return isActive_; }
    bool isHovering() const { return isHovering_; }
    const ThemePreviewPalette& previewPalette() const { return palette_; }
    // Null when the card has no such button.
    ThemeCardGlyphButton* editButton() const { return edit_; }
    ThemeCardGlyphButton* deleteButton() const { return delete_; }
    // How far the hover look has come, 0 at rest and 1 under the pointer.
    double hoverProgress() const { return hover_.share(); }
    // The outline drawn now: its colour and width.
    QColor outlineColor() const;
    double outlineWidth() const;

    // What the pointer's arrival and departure do.
    void setHovering(bool hovering);
    // The card or one of its buttons has the keyboard focus.
    bool hasFocusWithin() const;

protected:
    ThemeCard(Styler& styler, ThemeDefinition theme, bool isActive, ThemeCardActions actions,
              ThemePreviewPalette palette, QWidget* parent);

    // Makes the hover buttons of the actions given, in `look`.
    void makeHoverButtons(ThemeCardGlyphButton::Look look, QColor glyphColor);
    // The card's rectangle with rounded corners: its clip and outline.
    QPainterPath roundedShape(double radius) const;
    // The outline on `shape`'s rounded rectangle, inside its edge.
    void paintOutline(QPainter& painter, const QRectF& shape, double radius) const;
    // Lays the hover buttons out with their right edge at `right`, centred
    // on `centreY`, 4 px apart.
    void placeHoverButtons(int right, int centreY);
    // Where the hover buttons lie together; empty without any.
    QRect hoverButtonsRect() const;
    // Called as the hover look moves.
    virtual void hoverMoved() {}
    // The focus ring inside `shape`'s edge, while the card has the focus.
    void paintFocus(QPainter& painter, const QRectF& shape, double radius) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Styler& styler_;
    const ThemeDefinition theme_;
    const bool isActive_;
    const ThemeCardActions actions_;
    const ThemePreviewPalette palette_;

private:
    void showHover();
    // Shows the hover look while the pointer or the focus is on the card.
    void followHoverAndFocus();

    ThemeCardGlyphButton* edit_ = nullptr;
    ThemeCardGlyphButton* delete_ = nullptr;
    bool isHovering_ = false;
    HoverMotion hover_;
};

// One cell of the grid: the theme's mockup above its name row, clipped to a
// rounded rectangle of radius 10, which is also where it takes clicks; the
// check mark in the name row while active; the hover buttons on black discs
// in the top right corner.
class ThemePreviewCard final : public ThemeCard {
public:
    ThemePreviewCard(Styler& styler, ThemeDefinition theme, bool isActive, ThemeCardActions actions,
                     ThemePreviewPalette palette, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// One line of the compact list: the theme's colour chips, its name and, at
// the trailing end, the check mark while active or, for an imported theme,
// the place the hover buttons fade in (the check mark fading out there).
class CompactThemeCard final : public ThemeCard {
public:
    CompactThemeCard(Styler& styler, ThemeDefinition theme, bool isActive, ThemeCardActions actions,
                     ThemePreviewPalette palette, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The check mark's strength now (0 hidden): at rest on an active card; on
    // an imported one it gives way to the buttons under the pointer.
    double checkOpacity() const;
    // Where the name is drawn.
    QRect nameRect() const;
    // Where the check mark is drawn: at the trailing inset, or on an
    // imported theme centred where the hover buttons are, which it shares
    // with them.
    QRectF checkRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quorvale
