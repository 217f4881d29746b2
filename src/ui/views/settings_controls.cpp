// The settings controls as widgets.
#include "ui/views/settings_controls.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

#include "platform/hot_keys.h"
#include "themes/color_arithmetic.h"
#include "ui/kit_banner.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Holds a subscription for as long as the widget it is attached to lives.
class SubscriptionHolder final : public QObject {
public:
    // Builds and paints the small controls of settings pages and ties them to the theme and to
    // published values. Widgets that paint themselves keep a restyle subscription as a member and
    // repaint with fresh colours, while buttons styled by a style sheet carry theirs in a child
    // object. In the search bar and the switch row, user input goes through a presenter, and
    // changes of the published value come back by subscription; comparing before writing keeps the
    // two directions from chasing each other. The free functions build or paint the pieces that
    // several controls have in common.
    SubscriptionHolder(QObject* owner, Subscription subscription)
        : QObject(owner), subscription_(std::move(subscription)) {}

private:
    Subscription subscription_;
};


}  // namespace

// Translates one modifier at a time and joins the bits, so Ctrl with Shift gives modifier::control
// | modifier::shift. Qt modifiers without a line here, such as the keypad flag, are dropped, and
// no modifiers give 0.
std::uint64_t heldModifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= modifier::shift;
    if (modifiers & Qt::ControlModifier) flags |= modifier::control;
    if (modifiers & Qt::AltModifier) flags |= modifier::option;
    if (modifiers & Qt::MetaModifier) flags |= modifier::command;
    return flags;
}

bool performIfCommandHeld(const std::function<void()>& action) {
    // queryKeyboardModifiers() asks for the keys as they are now, where keyboardModifiers() would
    // give the state of the last event Qt handled. The overload with explicit flags makes the
    // decision, and its answer is passed on.
    return performIfCommandHeld(action, heldModifierFlags(QGuiApplication::queryKeyboardModifiers()));
}

SettingsSearchBar::SettingsSearchBar(Styler& styler, const std::string& placeholder, Published<std::string>& text,
                                     QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      presenter_(text),
      icon_(new QLabel(this)),
      field_(new QLineEdit(this)),
      clear_(new KitCloseButton(styler, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(icon_);
    field_->setPlaceholderText(QString::fromStdString(placeholder));
    field_->setAccessibleName(QString::fromStdString(placeholder));
    field_->setFrame(false);
    field_->setFont(Styler::font(13, KitWeight::regular));
    // The field takes the current text before any signal is connected, so a bar made while a
    // filter is set opens with that filter shown.
    field_->setText(QString::fromStdString(presenter_.text()));
    field_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    row->addWidget(field_, 1);
    clear_->setAccessibleName(tr("Clear Search"));
    clear_->setGlyphPixelSize(6);
    clear_->setPadding(3);
    clear_->setOpacities(1.0, 1.0, 0.0, 0.0);
    row->addWidget(clear_);
    clear_->setVisible(presenter_.showsClear());
    // Giving the bar the focus puts the cursor in the field, so callers need not reach for
    // field().
    setFocusProxy(field_);

    // textEdited comes only from the user's typing, not from setText(), so text set by the
    // subscription below is not sent to the presenter as a new edit.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& edited) { presenter_.edit(edited.toStdString()); });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        presenter_.clear();
        // The click may have taken the focus from the field; handing it back lets the user type
        // the next search at once.
        field_->setFocus();
    });
    textChanges_ = text.subscribe([this](const std::string& value) {
        const QString shown = QString::fromStdString(value);
        // Typed text comes back here through the published value. Setting it again would move the
        // cursor to the end and drop the undo history, so the field is written only when the text
        // differs, as after a clear or a change from elsewhere.
        if (field_->text() != shown) field_->setText(shown);
        clear_->setVisible(presenter_.showsClear());
    });
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    // The icon has no picture and the field no theme colours until restyle() has run, so it is
    // also run once here.
    restyle();
}

SettingsSearchBar::~SettingsSearchBar() = default;

// The tint is baked into the icon's pixmap and the field's colours sit in its palette, so a
// repaint alone would keep the old theme; both are made anew before update() redraws the card
// behind them.
void SettingsSearchBar::restyle() {
    icon_->setPixmap(
        IconLoader::tinted(IconLoader::icon("Search"), QSize(15, 15), styler_.color(KitToken::textSecondary)));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, styler_.color(KitToken::textPrimary));
    palette.setColor(QPalette::PlaceholderText, styler_.color(KitToken::textSecondary));
    field_->setPalette(palette);
    update();
}

void SettingsSearchBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The field's own background is transparent and it has no frame, so this rounded card is what
    // the user sees as the search field.
    painter.setBrush(styler_.color(KitToken::backgroundCard));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

PlayCircleButton::PlayCircleButton(Styler& styler, std::function<void()> action, bool disabled,
                                   const std::string& helpText, QWidget* parent)
    : QAbstractButton(parent), styler_(styler), presenter_(std::move(action), disabled, helpText) {
    setFixedSize(18, 18);
    setToolTip(QString::fromStdString(helpText));
    setAccessibleName(QString::fromStdString(helpText));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setEnabled(!disabled);
    connect(this, &QAbstractButton::clicked, this, [this] { presenter_.press(); });
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

PlayCircleButton::~PlayCircleButton() = default;

// The presenter and the widget each hold the disabled state and must change together: the
// presenter supplies the opacity for painting, while Qt's enabled flag stops clicks and focus.
void PlayCircleButton::setDisabled(bool disabled) {
    presenter_.setDisabled(disabled);
    setEnabled(!disabled);
    update();
}

void PlayCircleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presenter_.opacity());
    painter.setPen(hasFocus() ? QPen(styler_.color(KitToken::textPrimary), 1.0) : QPen(Qt::NoPen));
    painter.setBrush(styler_.color(KitToken::accent));
    // The half-pixel inset keeps the 1 px focus outline whole: in the 18 px widget the circle runs
    // from 0.5 to 17.5, and the line around it covers 0 to 18.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The play mark, nudged right so it looks centred.
    const QPointF c = QRectF(rect()).center() + QPointF(0.5, 0);
    // With the centre at (9, 9), the nudge makes c (9.5, 9), and the triangle's corners fall on
    // (7, 5.5), (13, 9) and (7, 12.5).
    QPainterPath mark;
    mark.moveTo(c + QPointF(-2.5, -3.5));
    mark.lineTo(c + QPointF(3.5, 0));
    mark.lineTo(c + QPointF(-2.5, 3.5));
    mark.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler_.accentForeground());
    painter.drawPath(mark);
}

EllipsisMenuLabel::EllipsisMenuLabel(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
    setFixedSize(30, 30);
    setAccessibleName(tr("More Actions"));
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

EllipsisMenuLabel::~EllipsisMenuLabel() = default;

// Focus events may repeat a state already shown; returning early saves a repaint.
void EllipsisMenuLabel::setFocusShown(bool shown) {
    if (shown == focusShown_) return;
    focusShown_ = shown;
    update();
}

void EllipsisMenuLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(toQColor(ThemeKit::systemGrey()), 0.1));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    painter.setPen(styler_.color(KitToken::textSecondary));
    painter.setFont(Styler::font(18, KitWeight::semibold));
    painter.drawText(rect(), Qt::AlignCenter, tr("\u22EE"));
    if (focusShown_) styler_.paintFocusRing(painter, QRectF(rect()), 4, false);
}

EllipsisMenuButton::EllipsisMenuButton(Styler& styler, QWidget* parent)
    : QToolButton(parent), menu_(new QMenu(this)), dots_(new EllipsisMenuLabel(styler, this)) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(30, 30);
    setPopupMode(QToolButton::InstantPopup);
    // The dots are the whole look of the button, so the sheet removes Qt's border and the small
    // arrow it would draw for a button with a menu.
    setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                 "QToolButton::menu-indicator{image:none;width:0;}"));
    setAccessibleName(tr("More Actions"));
    // The dots are a child covering the whole button and would otherwise receive the mouse in its
    // place, and no click would open the menu.
    dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMenu(menu_);
}

EllipsisMenuButton::~EllipsisMenuButton() = default;

// The ring is painted by the dots, which never have the focus themselves, so the button passes its
// focus state on. The base class still gets the event for its own handling.
void EllipsisMenuButton::focusInEvent(QFocusEvent* event) {
    dots_->setFocusShown(true);
    QToolButton::focusInEvent(event);
}

void EllipsisMenuButton::focusOutEvent(QFocusEvent* event) {
    dots_->setFocusShown(false);
    QToolButton::focusOutEvent(event);
}

// The button itself stays visible, which is why a layout still gives it its 30 × 30 place. The
// menu is only detached: it remains a child of the button, and itemMenu() goes on returning it.
void EllipsisMenuButton::holdPlaceOnly() {
    setMenu(nullptr);
    setEnabled(false);
    dots_->hide();
}

namespace {

constexpr double iconTileRadius = 6.0;
constexpr double activeDotSide = 5.0;
// How far the active dot stands out of the tile, at the top and the trailing edge.
constexpr int activeDotOverhang = 2;

}  // namespace

// The tile keeps a reference to `fill` and the bare `iconName` pointer, so both must outlive it; a
// string literal suits the name. Whether it marks the active item is fixed here because the size
// depends on it: 26 square without the dot, 28 with it. Later calls of setActive() therefore never
// shift the layout.
ItemIconTile::ItemIconTile(Styler& styler, Published<Color>& fill, const char* iconName, bool marksActive,
                           QWidget* parent)
    : QWidget(parent), styler_(styler), fill_(fill), iconName_(iconName), marksActive_(marksActive) {
    const int room = marksActive_ ? activeDotOverhang : 0;
    setFixedSize(side + room, side + room);
    restyled_ = styler_.subscribeRestyle([this] { update(); });
    // The new colour is not stored: paintEvent() reads fill_ again, so asking for a repaint is
    // enough.
    recoloured_ = fill_.subscribe([this](const Color&) { update(); });
}

ItemIconTile::~ItemIconTile() = default;

void ItemIconTile::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void ItemIconTile::setActive(bool active) {
    active_ = active;
    update();
}

void ItemIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The spare room lies above and to the right of the box. With the dot's overhang of 2 the box
    // covers x 0 to 26 and y 2 to 28, and without it y starts at 0.
    const QRectF box(0, marksActive_ ? activeDotOverhang : 0, side, side);
    const Color fill = *fill_;
    painter.setBrush(selected_ ? styler_.color(KitToken::accent) : toQColor(fill));
    painter.drawRoundedRect(box, iconTileRadius, iconTileRadius);
    // A selected tile ends here, so the check replaces the icon, and the active dot is not drawn
    // either, even while active_ is set. The check's box is 12 square, 7 in from each side.
    if (selected_) {
        paintCheck(painter, box.adjusted(7, 7, -7, -7), Qt::white, 2.0);
        return;
    }
    const int iconSide = 13;
    const QPixmap icon =
        IconLoader::tinted(IconLoader::icon(iconName_), QSize(iconSide, iconSide), toQColor(foregroundOnFill(fill)));
    // On whole pixels, where the tinted icon stays sharp.
    const int iconInset = (side - iconSide) / 2;
    painter.drawPixmap(QPoint(iconInset, static_cast<int>(box.top()) + iconInset), icon);
    if (marksActive_ && active_) {
        painter.setBrush(styler_.color(KitToken::accent));
        // For a box ending at x 26 and starting at y 2, the dot starts at 26 + 2 - 5 = 23 and 2 -
        // 2 = 0. It fills 23 to 28 by 0 to 5, just inside the enlarged widget.
        painter.drawEllipse(QRectF(box.right() + activeDotOverhang - activeDotSide, box.top() - activeDotOverhang,
                                   activeDotSide, activeDotSide));
    }
}

KitSwitch::KitSwitch(Styler& styler, QWidget* parent) : QAbstractButton(parent), styler_(styler) {
    // Being checkable makes a click or Space flip the state and emit toggled(), the signal
    // ToggleRow listens to.
    setCheckable(true);
    setFixedSize(32, 18);
    setFocusPolicy(Qt::StrongFocus);
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

KitSwitch::~KitSwitch() = default;

void KitSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor off = withOpacity(styler_.color(KitToken::textSecondary), 0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? styler_.color(KitToken::accent) : off);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 2 px from the track on each side. The 32 × 18 switch has a track of 31 × 17
    // from 0.5, so the knob is 13 across and starts at x 2.5 when off and at 31.5 - 2 - 13 = 16.5
    // when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) styler_.paintFocusRing(painter, track, track.height() / 2, isChecked());
}

ToggleRow::ToggleRow(Styler& styler, std::string title, std::optional<std::string> caption, Published<bool>& isOn,
                     bool disabled, QWidget* parent)
    : QWidget(parent), presenter_(std::move(title), std::move(caption), isOn, disabled), switch_(new KitSwitch(styler, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* titleLabel = new QLabel(QString::fromStdString(presenter_.title()), this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setBuddy(switch_);
    row->addWidget(titleLabel);
    row->addStretch(1);
    row->addWidget(switch_);
    column->addLayout(row);
    if (presenter_.caption()) {
        caption_ = new QLabel(QString::fromStdString(*presenter_.caption()), this);
        caption_->setTextFormat(Qt::PlainText);
        styler.apply(caption_, KitStyle::caption);
        // In a line of its own, so that the layout asks the wrapped caption's
        // height for the width it really gets (at most the caption's maximum),
        // not for the row's whole width.
        auto* captionLine = new QHBoxLayout;
        captionLine->addWidget(caption_, 1);
        captionLine->addStretch(0);
        column->addLayout(captionLine);
    }
    switch_->setAccessibleName(titleLabel->text());
    // The first state is set before toggled() is connected, so building the row does not write to
    // the bound flag.
    switch_->setChecked(presenter_.isOn());
    switch_->setEnabled(!disabled);
    // The switch shows the bound flag; a refused flip snaps back.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        // The presenter has the last word. If the switch goes on but the presenter still says off,
        // setChecked(false) emits toggled() once more; that inner call passes off, finds both
        // sides equal and stops.
        presenter_.setOn(on);
        if (switch_->isChecked() != presenter_.isOn()) switch_->setChecked(presenter_.isOn());
    });
    changes_ = isOn.subscribe([this](bool on) {
        // Follows changes made elsewhere. After the user's own flip the switch already agrees, so
        // nothing is set.
        if (switch_->isChecked() != on) switch_->setChecked(on);
    });
}

ToggleRow::~ToggleRow() = default;

// The switch is what the user sees and clicks, but the presenter keeps a disabled state of its
// own, so both are told.
void ToggleRow::setDisabled(bool disabled) {
    presenter_.setDisabled(disabled);
    switch_->setEnabled(!disabled);
}

QToolButton* makeViewStyleSwitch(QWidget* parent, std::function<void()> toggle) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(28, 24);
    QObject::connect(button, &QToolButton::clicked, button, std::move(toggle));
    return button;
}

void showViewStyleSwitch(Styler& styler, QToolButton* button, bool gridShown, const char* listHelp) {
    // The text is looked up at run time, so a caller's own `listHelp` appears translated only if
    // the translations hold that string; otherwise it is shown as given.
    const QString help = QObject::tr(gridShown ? listHelp : "Switch to grid view");
    // Tinted like secondary text: the theme's icons are drawn for a light
    // background and vanish on a dark one.
    button->setIcon(QIcon(IconLoader::tinted(IconLoader::icon(gridShown ? "list.bullet" : "square.grid.2x2"),
                                             QSize(16, 16), styler.color(KitToken::textSecondary))));
    button->setToolTip(help);
    button->setAccessibleName(help);
}

namespace {

// The kit's push button: a rounded fill with its label, an outline while it
// has the focus, and room on the right for the arrow of a menu button.
// Drawn again at every restyle.
void keepButtonStyled(Styler& styler, QPushButton* button, std::function<QString()> fill,
                      std::function<QString()> border, std::function<QString()> label) {
    // Colours are passed as functions, not values, so that each run reads the theme in force at
    // that time. The menu is looked up on each run too: one set after the first run gets its 22 px
    // of room only at the next restyle. The label colour, %2, also serves as the focus outline.
    auto apply = [button, fill = std::move(fill), border = std::move(border), label = std::move(label)] {
        const QString menuRoom = button->menu() != nullptr ? QStringLiteral("padding-right:22px;") : QString();
        button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:%3;border-radius:6px;"
                                             "padding:4px 12px;%4}"
                                             "QPushButton:focus{border:1px solid %2;}"
                                             "QPushButton::menu-indicator{subcontrol-origin:padding;"
                                             "subcontrol-position:center right;right:8px;}")
                                  .arg(fill(), label(), border(), menuRoom));
    };
    apply();
    // The holder is a child of the button and is deleted with it, which ends the subscription
    // before `apply` could reach a dead button. Styling the same button again adds another holder
    // and leaves the earlier one at work.
    new SubscriptionHolder(button, styler.subscribeRestyle(apply));
}

}  // namespace

// A given tint is copied into the functions and stays the same through theme changes, with a label
// colour worked out from it; without one, both colours come from the styler at each run. The
// styler is held by reference and must outlive the button.
void applyAccentProminentStyle(Styler& styler, QPushButton* button, std::optional<Color> tint) {
    keepButtonStyled(
        styler, button,
        [&styler, tint] { return Styler::cssColor(tint ? toQColor(*tint) : styler.color(KitToken::accent)); },
        [] { return QStringLiteral("none"); },
        [&styler, tint] {
            return Styler::cssColor(tint ? toQColor(foregroundOnFill(*tint)) : styler.accentForeground());
        });
}

void applyBorderedStyle(Styler& styler, QPushButton* button) {
    keepButtonStyled(
        styler, button, [&styler] { return Styler::cssColor(styler.color(KitToken::backgroundCard)); },
        [&styler] { return "1px solid " + Styler::cssColor(styler.color(KitToken::borderCard)); },
        [&styler] { return Styler::cssColor(styler.color(KitToken::textPrimary)); });
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The three points are fractions of `box`, so the check scales with it; only `lineWidth` is
// absolute. In a 12 px box at the origin it runs from (3.36, 6.24) down to (5.28, 8.16) and up to
// (8.64, 4.32). Saving and restoring the painter leaves the caller's pen and brush as they were.
void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, double lineWidth) {
    QPainterPath check;
    check.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.52);
    check.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.68);
    check.lineTo(box.left() + box.width() * 0.72, box.top() + box.height() * 0.36);
    painter.save();
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
    painter.restore();
}

void paintItemFrame(QPainter& painter, const Styler& styler, const QRectF& box, bool selected) {
    constexpr double radius = 8.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler.color(KitToken::backgroundCard));
    painter.drawRoundedRect(box, radius, radius);
    if (selected) {
        // Inside the edge, so the whole line shows.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(styler.color(KitToken::accent), 0.5), 1.0));
        // The line is centred half a pixel inside the box, and its radius shrinks by the same
        // half, 8 to 7.5, so its corners stay parallel to those of the fill.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    painter.restore();
}

DestructiveMenuAction::DestructiveMenuAction(Styler& styler, const QString& text, QMenu* menu)
    : QWidgetAction(menu), styler_(styler), menu_(menu) {
    // createWidget() takes the label's wording from here, so the text has to be set before the
    // menu asks for the widget.
    setText(text);
}

// Qt calls this when the action is put into a menu and shows the label in place of a normal entry.
// The red is chosen for the light or dark look at that moment and written into the sheet, together
// with a 12 % wash of it for hovering.
QWidget* DestructiveMenuAction::createWidget(QWidget* parent) {
    auto* label = new QLabel(text(), parent);
    label->setTextFormat(Qt::PlainText);
    const QColor red = toQColor(systemHueColor(SystemHue::red, styler_.isDark()));
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;padding:4px 20px;} QLabel:hover{background:%2;}")
                             .arg(Styler::cssColor(red), Styler::cssColor(withOpacity(red, 0.12))));
    // A plain label does not act on clicks, so eventFilter() watches it and triggers the action.
    label->installEventFilter(this);
    return label;
}

bool DestructiveMenuAction::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The menu closes first, so whatever the action runs, a dialog for instance, does not
        // start beneath an open menu. Returning true keeps the release from the label.
        menu_->close();
        trigger();
        return true;
    }
    return QWidgetAction::eventFilter(watched, event);
}

bool ItemClick::isOnControl(const QWidget& item, const QPoint& point, Controls controls) {
    // childAt() returns the innermost child, which may be a part inside a control, hence the
    // ancestor test below. No child means the point is on the item's bare surface, and a child
    // outside the listed controls, such as a text label, counts as the item too. Null entries are
    // skipped, so a caller may list controls it does not always have.
    const QWidget* hit = item.childAt(point);
    if (hit == nullptr) return false;
    for (const QWidget* control : controls) {
        if (control != nullptr && control->isVisible() && (hit == control || control->isAncestorOf(hit))) return true;
    }
    return false;
}

// Every press overwrites the last answer, so a press with another button or on a control also
// cancels an earlier one that never got its release.
void ItemClick::press(const QWidget& item, const QMouseEvent& event, Controls controls) {
    pressedOnItem_ = event.button() == Qt::LeftButton && !isOnControl(item, event.position().toPoint(), controls);
}

bool ItemClick::release(const QWidget& item, const QMouseEvent& event, Controls controls) {
    // The mark is taken and cleared whatever the outcome, so one press can give at most one click.
    const bool pressedOnItem = std::exchange(pressedOnItem_, false);
    const QPoint at = event.position().toPoint();
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
    // position is tested again: dragging out of the item or onto a control cancels the click.
    return pressedOnItem && event.button() == Qt::LeftButton && item.rect().contains(at) &&
           !isOnControl(item, at, controls);
}

QLabel* makeSectionTitle(Styler& styler, const QString& text, QWidget* parent) {
    auto* title = plainLabel(text, parent);
    styler.apply(title, KitStyle::sectionTitle);
    title->setAccessibleName(text);
    return title;
}

QLabel* addWrappingCaption(Styler& styler, const QString& text, QVBoxLayout* column, QWidget* parent) {
    auto* caption = plainLabel(text, parent);
    styler.apply(caption, KitStyle::caption);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    // The caption's stretch of 1 lets it grow up to its maximum width, and the empty stretch after
    // it takes the rest of the line.
    line->addWidget(caption, 1);
    line->addStretch(0);
    column->addLayout(line);
    return caption;
}

QPushButton* makeBorderlessButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    // In a dialog, push buttons are auto-default and could answer Return in place of the main
    // button; this one opts out.
    button->setAutoDefault(false);
    button->setFont(Styler::font(11, KitWeight::regular));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    return button;
}

// Unlike the two apply functions above, this makes no subscription: the accent is written into the
// sheet as it is now, so the caller has to call again after a restyle. Focus shows as an
// underline, since the button has no border to colour.
void showBorderlessButton(const Styler& styler, QPushButton* button) {
    button->setStyleSheet("QPushButton { color: " + Styler::cssColor(styler.color(KitToken::accent)) +
                          "; background: transparent; border: none; padding: 2px 4px; }"
                          "QPushButton:focus { text-decoration: underline; }");
}

}  // namespace quorvale
