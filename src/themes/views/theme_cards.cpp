// Painting the theme cards, their hover buttons and the hover look that fades between rest and pointer.
#include "themes/views/theme_cards.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "themes/views/theme_mockup_preview.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

constexpr double checkStrokeWidth = 1.8;
constexpr int nameFontSize = 13;
constexpr int rowHorizontalInset = 12;
constexpr int rowVerticalInset = 8;
constexpr int hoverButtonSpacing = 4;
constexpr double hoverOutlineOpacity = 0.45;
constexpr double activeOutlineWidth = 2;

// The grid card.
constexpr double gridRadius = 10;
constexpr int gridNameSpacing = 4;
constexpr int gridCheckSide = 12;
constexpr int gridButtonInset = 6;
constexpr int discSide = 20;
constexpr double discOpacity = 0.55;
constexpr int minimumGridWidth = 160;

// The compact card.
constexpr double compactRadius = 8;
constexpr int compactSpacing = 8;
constexpr double compactChipDiameter = 10;
constexpr double compactChipSpacing = 3;
constexpr int compactCheckSide = 11;
// Room for two bare glyphs and the gap between them: 11 + 4 + 11 = 26.
constexpr QSize trailingSlot{26, 11};
constexpr int bareGlyphSide = 11;
constexpr int minimumCompactWidth = 150;

constexpr int glyphPixelSize = 10;
constexpr double focusRingWidth = 1.5;
constexpr double focusWashOpacity = 0.3;

QFont nameFont(bool active) { return Styler::font(nameFontSize, active ? KitWeight::medium : KitWeight::regular); }

// Measured in the active card's heavier font whichever card asks, so a card's height does not
// depend on whether its theme is active.
int nameLineHeight() { return QFontMetrics(nameFont(true)).height(); }

// The kit's drawn check, its stroke filling `box`. The desktop's icon
// themes draw "Check" as a coloured box, which would not take the tint.
void paintCheckMark(QPainter& painter, const QRectF& box, const QColor& colour, double opacity) {
    if (opacity <= 0) return;
    // The drawn check spans the middle 0.44 of the box it is given.
    constexpr double strokeShare = 0.44;
    // Enlarges the box so that the 0.44 share in its middle comes out at the wanted size: a
    // 12-point box becomes about 27.3, and 0.44 of that is 12 again. The larger box is then
    // centred on the wanted one.
    const QRectF glyph(0, 0, box.width() / strokeShare, box.height() / strokeShare);
    painter.save();
    // Multiplied with the painter's present opacity, so a fade already set on the painter still
    // counts.
    painter.setOpacity(painter.opacity() * opacity);
    paintCheck(painter, glyph.translated(box.center() - glyph.center()), colour, checkStrokeWidth);
    painter.restore();
}

// The theme's name on one line, cut short with an ellipsis when too long.
void paintName(QPainter& painter, const QRect& box, const QString& name, bool active, const QColor& colour) {
    painter.setFont(nameFont(active));
    painter.setPen(colour);
    // Measured with the painter's font, so the font has to be set first; the active name is wider
    // and is cut sooner.
    const QString shown = painter.fontMetrics().elidedText(name, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace

// --- the hover buttons ---

ThemeCardGlyphButton::ThemeCardGlyphButton(const char* iconName, Look look, QColor glyphColor, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName), look_(look), glyphColor_(std::move(glyphColor)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // No layout manages these buttons. The card places them by their width and height, which must
    // therefore be right from the start.
    resize(sizeHint());
}

ThemeCardGlyphButton::~ThemeCardGlyphButton() = default;

void ThemeCardGlyphButton::setOpacity(double opacity) {
    // An unchanged value asks for no repaint, which spares the buttons when the share stays the
    // same.
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

QSize ThemeCardGlyphButton::sizeHint() const {
    return look_ == Look::onDisc ? QSize(discSide, discSide) : QSize(bareGlyphSide, bareGlyphSide);
}

void ThemeCardGlyphButton::paintEvent(QPaintEvent*) {
    // At zero the button is merely unpainted, not hidden, so Tab can still reach it; the focus it
    // then gets makes the card fade it in.
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF whole(rect());
    if (look_ == Look::onDisc) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(discOpacity)));
        painter.drawEllipse(whole);
        if (hasFocus()) {
            // Half the pen's width, 0.75, so that the whole 1.5 stroke stays inside the disc and
            // is not cut off at the widget's edge.
            const double inset = focusRingWidth / 2;
            painter.setPen(QPen(glyphColor_, focusRingWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(whole.adjusted(inset, inset, -inset, -inset));
        }
    } else if (hasFocus()) {
        // No room for a ring around a bare glyph: a wash of its colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(glyphColor_, focusWashOpacity));
        painter.drawRoundedRect(whole, 2, 2);
    }
    // A 10 px semibold glyph is about 11 px of artwork.
    const QSize glyph(bareGlyphSide, bareGlyphSide);
    // Centres the artwork: on the 20-point disc it starts at (20 − 11) / 2 = 4, and a bare button
    // of 11 is filled from 0.
    const QRect box(QPoint((width() - glyph.width()) / 2, (height() - glyph.height()) / 2), glyph);
    painter.drawPixmap(box, IconLoader::tinted(IconLoader::icon(iconName_), glyph, glyphColor_));
}

void ThemeCardGlyphButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void ThemeCardGlyphButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

// --- the shared card ---

ThemeCard::ThemeCard(Styler& styler, ThemeDefinition theme, bool isActive, ThemeCardActions actions,
                     ThemePreviewPalette palette, QWidget* parent)
    : QAbstractButton(parent),
      styler_(styler),
      theme_(std::move(theme)),
      isActive_(isActive),
      actions_(std::move(actions)),
      palette_(std::move(palette)),
      hover_(*this, [this] { showHover(); }) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The subclasses paint the name from text(), so this is what the card shows as well as the
    // button's own label.
    setText(qText(theme_.name));
    setAccessibleName(qText(theme_.name));
    setAccessibleDescription(isActive_ ? tr("Active") : QString());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A card without this action can still be pressed; the click then does nothing.
        if (actions_.onSelect) actions_.onSelect();
    });
}

ThemeCard::~ThemeCard() = default;

// Called from the subclasses' constructors, which choose the look and colour. An action that is
// not set gets no button, so `edit_` and `delete_` may be null and the code using them checks for
// that.
void ThemeCard::makeHoverButtons(ThemeCardGlyphButton::Look look, QColor glyphColor) {
    const auto make = [&](const char* icon, const char* help, const std::function<void()>& action) {
        auto* button = new ThemeCardGlyphButton(icon, look, glyphColor, this);
        button->setToolTip(tr(help));
        button->setAccessibleName(tr(help));
        // The card starts at rest, where clicks pass through to it; setHovering() turns this off
        // while the pointer is over the card.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Lets the card learn of focus moving into and out of the button, which does not reach its
        // own focus handlers.
        button->installEventFilter(this);
        // The lambda keeps its own copy of the action, as `action` is a reference that ends with
        // the call to `make`.
        connect(button, &QAbstractButton::clicked, this, [action] { action(); });
        return button;
    };
    if (actions_.onEdit) edit_ = make("Pencil", editHelp, actions_.onEdit);
    if (actions_.onDelete) delete_ = make("Trash", deleteHelp, actions_.onDelete);
    // Gives the new buttons the opacity of the present hover share, without waiting for the first
    // hover step.
    showHover();
}

// Works leftwards from `right`, so Delete stands outermost. With 11-point buttons Delete starts at
// right − 11 and Edit at right − 26. A missing button takes no room, and a lone Edit moves to the
// edge.
void ThemeCard::placeHoverButtons(int right, int centreY) {
    int x = right;
    for (ThemeCardGlyphButton* button : {delete_, edit_}) {
        if (!button) continue;
        x -= button->width();
        button->move(x, centreY - button->height() / 2);
        x -= hoverButtonSpacing;
    }
}

QRect ThemeCard::hoverButtonsRect() const {
    QRect group;
    for (ThemeCardGlyphButton* button : {edit_, delete_}) {
        // Uniting with a null rectangle gives the other one, so a single button yields its own
        // bounds and none yields an empty rectangle, which checkRect() tests for.
        if (button) group |= button->geometry();
    }
    return group;
}

QColor ThemeCard::outlineColor() const {
    const QColor accent = styler_.color(KitToken::accent);
    // The active card keeps the plain accent; hovering does not change its outline.
    if (isActive_) return accent;
    return blended(toQColor(palette_.border), withOpacity(accent, hoverOutlineOpacity), hover_.share());
}

double ThemeCard::outlineWidth() const { return isActive_ ? activeOutlineWidth : 1.0; }

void ThemeCard::paintOutline(QPainter& painter, const QRectF& shape, double radius) const {
    const double width = outlineWidth();
    QPen pen(outlineColor(), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The path moves in by half the line, and its radius shrinks as much, so the outer edge keeps
    // the card's shape: for an active grid card the path has radius 9 and its 2-point line reaches
    // out to 10.
    const double half = width / 2;
    painter.drawRoundedRect(shape.adjusted(half, half, -half, -half), radius - half, radius - half);
}

QPainterPath ThemeCard::roundedShape(double radius) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    return shape;
}

void ThemeCard::setHovering(bool hovering) {
    // Repeated reports of the same state must not start the fade again.
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    // Under the pointer the buttons take clicks; at rest a click there
    // selects, as anywhere on the card.
    for (ThemeCardGlyphButton* button : {edit_, delete_}) {
        if (button) button->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    }
    followHoverAndFocus();
}

bool ThemeCard::hasFocusWithin() const {
    return hasFocus() || (edit_ && edit_->hasFocus()) || (delete_ && delete_->hasFocus());
}

// The hover look follows the pointer or the keyboard focus, whichever is there, so the buttons
// also appear for someone using Tab and stay until both have left.
void ThemeCard::followHoverAndFocus() {
    hover_.hoverChanged(isHovering_ || hasFocusWithin(), styler_.reduceMotion());
    // Needed apart from the fade: when focus arrives on a card already under the pointer the hover
    // look stays the same, but the focus ring still has to be painted.
    update();
}

void ThemeCard::paintFocus(QPainter& painter, const QRectF& shape, double radius) const {
    if (!hasFocus()) return;
    // Inside the outline, apart from it, so that it reads as more than the
    // active card's edge.
    constexpr double gap = 3;
    // The radius shrinks with the gap to keep the corners concentric: 10 − 3 = 7 on the grid card,
    // 8 − 3 = 5 on the compact one.
    styler_.paintFocusRing(painter, shape.adjusted(gap, gap, -gap, -gap), radius - gap, false);
}

void ThemeCard::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    followHoverAndFocus();
}

void ThemeCard::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    followHoverAndFocus();
}

bool ThemeCard::eventFilter(QObject* watched, QEvent* event) {
    // Watches without consuming: the base class's answer is returned, so the buttons still get
    // their focus events.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) followHoverAndFocus();
    return QAbstractButton::eventFilter(watched, event);
}

void ThemeCard::showHover() {
    for (ThemeCardGlyphButton* button : {edit_, delete_}) {
        // The share is held within 0 to 1 because it is used directly as an opacity.
        if (button) button->setOpacity(std::clamp(hover_.share(), 0.0, 1.0));
    }
    // Runs at each step of the fade, before the repaint is asked for, so a subclass can follow the
    // share.
    hoverMoved();
    update();
}

void ThemeCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ThemeCard::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// --- the grid card ---

ThemePreviewCard::ThemePreviewCard(Styler& styler, ThemeDefinition theme, bool isActive, ThemeCardActions actions,
                                   ThemePreviewPalette palette, QWidget* parent)
    : ThemeCard(styler, std::move(theme), isActive, std::move(actions), std::move(palette), parent) {
    makeHoverButtons(ThemeCardGlyphButton::Look::onDisc, Qt::white);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height comes from sizeHint(): the mock-up, 8 points above and below the name, and one
    // line of text. Only the width is left to the layout.
    setFixedHeight(sizeHint().height());
}

QSize ThemePreviewCard::sizeHint() const {
    return {minimumGridWidth, ThemeMockupPreview::previewHeight + 2 * rowVerticalInset + nameLineHeight()};
}

// Half the preferred width, 80, lets a narrow grid squeeze the card; the name is cut with an
// ellipsis to fit.
QSize ThemePreviewCard::minimumSizeHint() const { return {minimumGridWidth / 2, sizeHint().height()}; }

void ThemePreviewCard::resizeEvent(QResizeEvent* event) {
    ThemeCard::resizeEvent(event);
    // The centre is at 6 + 20 / 2 = 16, which puts the top of a 20-point disc at 6, the same
    // distance as from the right edge.
    placeHoverButtons(width() - gridButtonInset, gridButtonInset + discSide / 2);
}

// The corners outside the rounded shape belong to the widget but not to the card, so a press there
// does not select.
bool ThemePreviewCard::hitButton(const QPoint& pos) const { return roundedShape(gridRadius).contains(QPointF(pos)); }

void ThemePreviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(rect());
    painter.save();
    painter.setClipPath(roundedShape(gridRadius));
    const QRectF mockup(0, 0, width(), ThemeMockupPreview::previewHeight);
    ThemeMockupPreview::paint(painter, mockup, palette_);
    const QRect row(0, ThemeMockupPreview::previewHeight, width(), height() - ThemeMockupPreview::previewHeight);
    painter.fillRect(row, toQColor(palette_.card));
    const QRect inner = row.adjusted(rowHorizontalInset, rowVerticalInset, -rowHorizontalInset, -rowVerticalInset);
    // QRect::right() is the last column inside, one less than the edge, hence the 1 added here and
    // for the check. At a width of 160 the name runs from 12 to 148; on an active card the check
    // starts at 136 and the name ends at 132.
    int nameRight = inner.right() + 1;
    if (isActive_) {
        const QRect check(inner.right() + 1 - gridCheckSide, inner.top() + (inner.height() - gridCheckSide) / 2,
                          gridCheckSide, gridCheckSide);
        paintCheckMark(painter, check, toQColor(palette_.accent), 1.0);
        nameRight = check.left() - gridNameSpacing;
    }
    paintName(painter, QRect(inner.left(), inner.top(), nameRight - inner.left(), inner.height()), text(), isActive_,
              toQColor(palette_.textPrimary));
    // The clip ends here, and the outline and focus ring go on top of the content so that neither
    // fill covers them.
    painter.restore();

    paintOutline(painter, whole, gridRadius);
    paintFocus(painter, whole, gridRadius);
}

// --- the compact card ---

CompactThemeCard::CompactThemeCard(Styler& styler, ThemeDefinition theme, bool isActive, ThemeCardActions actions,
                                   ThemePreviewPalette palette, QWidget* parent)
    : ThemeCard(styler, std::move(theme), isActive, std::move(actions), std::move(palette), parent) {
    // Bare glyphs lie on the previewed theme's window colour, so they take that theme's secondary
    // text colour and not the running theme's.
    makeHoverButtons(ThemeCardGlyphButton::Look::bare, toQColor(palette_.textSecondary));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QSize CompactThemeCard::sizeHint() const {
    // The row is as tall as the taller of the name and the 10-point chips.
    return {minimumCompactWidth, 2 * rowVerticalInset + std::max(nameLineHeight(), static_cast<int>(compactChipDiameter))};
}

QSize CompactThemeCard::minimumSizeHint() const { return {minimumCompactWidth / 2, sizeHint().height()}; }

double CompactThemeCard::checkOpacity() const {
    if (!isActive_) return 0.0;
    // A built-in theme has nothing to give way to.
    if (!editButton() && !deleteButton()) return 1.0;
    // The check gives its place to the buttons as they fade in: at a progress of 0.3 it is painted
    // at 0.7, and at 1 it is gone.
    return 1.0 - hoverProgress();
}

QRect CompactThemeCard::nameRect() const {
    const QRect inner = rect().adjusted(rowHorizontalInset, rowVerticalInset, -rowHorizontalInset, -rowVerticalInset);
    // The empty case is apart because size() is unsigned and size() − 1 would wrap round to a huge
    // number. Three chips take 3 × 10 + 2 × 3 = 36, so the name starts at 12 + 36 + 8 = 56.
    const int chipsWidth = palette_.chips.empty()
                               ? 0
                               : static_cast<int>(palette_.chips.size() * compactChipDiameter +
                                                  (palette_.chips.size() - 1) * compactChipSpacing);
    const int left = inner.left() + chipsWidth + compactSpacing;
    const bool editable = editButton() || deleteButton();
    // The trailing slot keeps its room for the buttons even while they are
    // invisible, so the name never runs under them.
    const int trailing = editable ? trailingSlot.width() : (isActive_ ? compactCheckSide : 0);
    // At a width of 150 the inner edge is at 138. With buttons the name ends at 138 − 26 − 8 =
    // 104, with a check alone at 138 − 11 − 8 = 119, and with neither at 138.
    const int right = inner.right() + 1 - (trailing > 0 ? trailing + compactSpacing : 0);
    // On a very narrow card `right` can fall left of `left`; the width is then 0 and not negative.
    return QRect(left, inner.top(), std::max(0, right - left), inner.height());
}

QRectF CompactThemeCard::checkRect() const {
    QRectF check(0, 0, compactCheckSide, compactCheckSide);
    // With buttons the check is centred on their group, so one fades out where the other fades in.
    // Without them it stands against the right inset, in the room nameRect() leaves for it.
    if (const QRect buttons = hoverButtonsRect(); !buttons.isEmpty()) {
        check.moveCenter(QRectF(buttons).center());
        return check;
    }
    check.moveTopLeft(QPointF(width() - rowHorizontalInset - compactCheckSide, (height() - compactCheckSide) / 2));
    return check;
}

void CompactThemeCard::resizeEvent(QResizeEvent* event) {
    ThemeCard::resizeEvent(event);
    // Uses the right inset that nameRect() counts from; the two must change together or the name
    // could run under the buttons.
    placeHoverButtons(width() - rowHorizontalInset, height() / 2);
}

void CompactThemeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(rect());
    painter.save();
    painter.setClipPath(roundedShape(compactRadius));
    painter.fillRect(rect(), toQColor(palette_.window));
    // Starts at the same inset and with the same diameter and spacing as nameRect() reckons with,
    // so the chips end 8 points before the name.
    paintColorChips(painter, QPointF(rowHorizontalInset, (height() - compactChipDiameter) / 2), palette_.chips,
                    compactChipDiameter, compactChipSpacing);
    paintName(painter, nameRect(), text(), isActive_, toQColor(palette_.textPrimary));
    // Called for inactive cards too: their opacity is 0, and paintCheckMark() then returns without
    // painting.
    paintCheckMark(painter, checkRect(), toQColor(palette_.accent), checkOpacity());
    painter.restore();

    paintOutline(painter, whole, compactRadius);
    paintFocus(painter, whole, compactRadius);
}

}  // namespace quorvale
