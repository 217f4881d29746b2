// The workspace card, its status badge and shortcut tag, and the effect that dims and desaturates a card.
#include "manager/views/workspace_card_view.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "manager/views/workspace_style_effect.h"
#include "ui/views/icon_loader.h"
#include "ui/views/key_tag.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/shown_text.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Draws one workspace as a card, along with the status pill and shortcut tag it may carry. The
// card view lays its contents out once, from the card data it keeps, and fills both its button
// menu and its context menu through the same routine, so a chosen item ends in the one `perform`
// callback. Colours come from the styler: those read while painting need only a repaint after a
// restyle, while the icon and the name have to be coloured again.
constexpr int cardIconSize = 22;
constexpr int shortcutBoxWidth = 120;
// Shared by the tag's size hint, painting and tooltip test; they must agree, or the tooltip would
// miss a text that is drawn elided.
constexpr int tagTextMargin = 8;

}  // namespace

StatusBadge::StatusBadge(const std::string& text, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(qText(text)), color_(color) {
    // Set on the widget because the size hint and the painting both read `font()`.
    setFont(Styler::font(11, KitWeight::medium));
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds 8 points on each side of the text, 8 to its height and 3 for the shadow: a text 40 wide and
// 14 high asks for 56 by 25.
QSize StatusBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // Room below for the shadow.
    return {metrics.horizontalAdvance(text_) + 16, metrics.height() + 8 + 3};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a badge 25 high the pill runs from 0.5 to 22, and its shadow, 1.5 lower, ends at 23.5,
    // still inside the widget.
    const QRectF pill(0.5, 0.5, width() - 1.0, height() - 3.5);
    QColor shadow = color_;
    shadow.setAlphaF(0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Drawn before the pill, which covers all of it but the strip below.
    painter.drawRoundedRect(pill.translated(0, 1.5), 6, 6);
    painter.setBrush(color_);
    painter.drawRoundedRect(pill, 6, 6);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(pill, Qt::AlignCenter, text_);
}

ShortcutTag::ShortcutTag(Styler& styler, ShortcutTagText tag, QWidget* parent)
    : QWidget(parent), styler_(styler), tag_(std::move(tag)) {
    QFont mono = Styler::monospaceFont(13, KitWeight::regular);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    setFont(mono);
    setAccessibleName(QStringLiteral("Shortcut: ") + qText(tag_.text));
    // A combination that does nothing reads faded, and says why, as the
    // settings pages mark one.
    if (tag_.unavailable) setAccessibleDescription(qText(*tag_.unavailable));
    // The tag may shrink below its hint but not grow past it, which is why painting and the
    // tooltip both deal with elision.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

ShortcutTag::~ShortcutTag() = default;

// Short texts still get 72 points: a text 50 wide needs 50 + 16 + 1 = 67 and gets 72, one 90 wide
// gets 107.
QSize ShortcutTag::sizeHint() const {
    const QFontMetrics metrics(font());
    return {std::max(72, metrics.horizontalAdvance(qText(tag_.text)) + 2 * tagTextMargin + 1), metrics.height() + 6};
}

void ShortcutTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler_.color(KitToken::backgroundWindow));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    // The primary colour needs both a shortcut and one that works; either failing gives the faded
    // colour.
    painter.setPen(styler_.color(tag_.present && !tag_.unavailable ? KitToken::textPrimary : KitToken::textSecondary));
    painter.setFont(font());
    const QRect room = rect().adjusted(tagTextMargin, 0, -tagTextMargin, 0);
    painter.drawText(room, Qt::AlignCenter,
                     elidedName(qText(tag_.text), painter.fontMetrics(), room.width(), Qt::ElideMiddle));
}

// Whether the text fits depends on the width, so the tooltip is worked out at each resize. At 120
// wide the text has 104 points. A text that fits and has no reason to report joins to an empty
// string, which clears an earlier tooltip.
void ShortcutTag::resizeEvent(QResizeEvent*) {
    const QRect room = rect().adjusted(tagTextMargin, 0, -tagTextMargin, 0);
    QStringList tip;
    if (isElided(qText(tag_.text), fontMetrics(), room.width())) tip << qText(tag_.text);
    if (tag_.unavailable) tip << qText(*tag_.unavailable);
    setToolTip(tip.join(QLatin1Char('\n')));
}

// The widgets are built from `card_` here and not refreshed later, so a changed workspace needs a
// new view. Read the members in this body, not the `card` and `perform` parameters, which have
// been moved from.
WorkspaceCardView::WorkspaceCardView(Styler& styler, WorkspaceCard card, Perform perform, QWidget* parent)
    : QWidget(parent), styler_(styler), card_(std::move(card)), perform_(std::move(perform)) {
    setAccessibleName(qText(card_.workspace.name));
    setToolTip(qText(card_.tooltip()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);

    icon_ = new QLabel(this);
    icon_->setFixedSize(cardIconSize, cardIconSize);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    auto* name = new ElidedLabel(qText(card_.workspace.name), this);
    name->setFont(Styler::font(13, KitWeight::semibold));
    name->setObjectName(QStringLiteral("workspaceCardName"));
    // A long name gives way before the badges, the shortcut and the menu do.
    title->addWidget(name, 1);
    if (card_.showsGlobalBadge) title->addWidget(new GlobalBadge(styler_, false, 10, card_.isOnNamedSpace, this));
    if (card_.style.badgeText) {
        statusBadge_ = new StatusBadge(*card_.style.badgeText, toQColor(card_.style.badgeColor), this);
        title->addWidget(statusBadge_);
    }
    title->addStretch(0);
    row->addLayout(title, 1);
    row->addSpacing(50);

    if (card_.shortcutTag) {
        // The fixed width keeps the tag centred in a column of the same size whatever its text; a
        // card without a tag gets no column.
        auto* box = new QWidget(this);
        box->setFixedWidth(shortcutBoxWidth);
        auto* centred = new QHBoxLayout(box);
        centred->setContentsMargins(0, 0, 0, 0);
        shortcutTag_ = new ShortcutTag(styler_, *card_.shortcutTag, box);
        // A long combination is elided in its column rather than cut at both sides.
        shortcutTag_->setMaximumWidth(shortcutBoxWidth);
        centred->addWidget(shortcutTag_, 0, Qt::AlignCenter);
        row->addWidget(box, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }

    menuButton_ = new EllipsisMenuButton(styler_, this);
    menuButton_->setAccessibleName(QStringLiteral("Actions for ") + qText(card_.workspace.name));
    fillMenu(styler_, menuButton_->itemMenu(), card_.menu, perform_);
    row->addWidget(menuButton_, 0, Qt::AlignVCenter);

    // Either value below 1 is enough, so a fully opaque card at half saturation gets the effect.
    // Plain cards go without one and are painted directly.
    if (card_.opacity() < 1.0 || card_.saturation() < 1.0) {
        setGraphicsEffect(new WorkspaceStyleEffect(card_.opacity(), card_.saturation(), this));
    }
    // The pixmap and the label's text hold their colours, so they are set anew; the border and
    // fill are read in `paintEvent` and need only `update()`.
    const auto restyle = [this, name] {
        icon_->setPixmap(
            IconLoader::tinted(IconLoader::icon(WorkspaceCard::iconName), icon_->size(), styler_.color(KitToken::accent)));
        setTextColor(name, styler_.color(KitToken::textPrimary));
        update();
    };
    restyle();
    restyled_ = styler_.subscribeRestyle(restyle);
}

WorkspaceCardView::~WorkspaceCardView() = default;

// Items without an action become separators. Each connection copies `perform` and the action, so
// neither `items` nor the caller's callback has to outlive the call, and an empty `perform` makes
// a click do nothing.
void WorkspaceCardView::fillMenu(Styler& styler, QMenu* menu, const std::vector<WorkspaceCardMenuItem>& items,
                                 const Perform& perform) {
    for (const WorkspaceCardMenuItem& item : items) {
        if (!item.action) {
            menu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.destructive) {
            // Unlike `addAction` with a title, constructing the action does not put it in the
            // menu, so it is added by hand.
            action = new DestructiveMenuAction(styler, qText(item.title), menu);
            menu->addAction(action);
        } else {
            action = menu->addAction(qText(item.title));
        }
        action->setEnabled(item.enabled);
        QObject::connect(action, &QAction::triggered, menu, [perform, which = *item.action] {
            if (perform) perform(which);
        });
    }
}

QMenu* WorkspaceCardView::contextMenu() {
    // Deleted later rather than at once, as the old menu may still be handling the event that led
    // here.
    if (contextMenu_) contextMenu_->deleteLater();
    contextMenu_ = new QMenu(this);
    fillMenu(styler_, contextMenu_, card_.menu, perform_);
    return contextMenu_;
}

void WorkspaceCardView::contextMenuEvent(QContextMenuEvent* event) {
    // `popup` returns at once, so no nested event loop runs inside this handler while the menu is
    // open.
    contextMenu()->popup(event->globalPos());
    event->accept();
}

void WorkspaceCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point in, so the one-point border is not cut at the edges: a card 300 wide has its
    // outline centred on 0.5 and 299.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(styler_.color(KitToken::borderCard), 1));
    painter.setBrush(styler_.color(KitToken::backgroundWindow));
    painter.drawRoundedRect(box, 8, 8);
}

}  // namespace quorvale
