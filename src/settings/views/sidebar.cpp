// Drawing the settings sidebar's entries, their hover fill and the one selection highlight that slides between them.
#include "settings/views/sidebar.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/motion.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int iconTitleSpacing = 12;
constexpr int titlePixelSize = 13;
constexpr double hoverFillOpacity = 0.06;

}  // namespace

SidebarButton::SidebarButton(Styler& styler, SettingsPage page, QWidget* parent)
    : QAbstractButton(parent), styler_(styler), page_(std::move(page)), hover_(*this, [this] { update(); }) {
    setText(qText(page_.title));
    setAccessibleName(qText(page_.title));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A restyle may bring another icon theme.
    restyled_ = styler_.subscribeRestyle([this] {
        icon_ = QPixmap();
        update();
    });
}

QSize SidebarButton::sizeHint() const {
    const QFontMetrics metrics(Styler::font(titlePixelSize, KitWeight::semibold));
    return {SettingsSidebar::sidebarWidth - 2 * SettingsSidebar::sideInset,
            std::max(iconSide, metrics.height()) + 2 * verticalPadding};
}

void SidebarButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selected ? tr("Selected") : QString());
    update();
}

void SidebarButton::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        click();
        return;
    }
    if (plain && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The entries are a list: the arrows walk it, and stop at its ends.
        const auto* sidebar = dynamic_cast<const SettingsSidebar*>(parentWidget());
        if (sidebar == nullptr) return;
        const std::vector<SidebarButton*>& entries = sidebar->buttons();
        const auto at = std::find(entries.begin(), entries.end(), this);
        if (at == entries.end()) return;
        if (key == Qt::Key_Up && at != entries.begin()) (*(at - 1))->setFocus(Qt::BacktabFocusReason);
        if (key == Qt::Key_Down && at + 1 != entries.end()) (*(at + 1))->setFocus(Qt::TabFocusReason);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SidebarButton::enterEvent(QEnterEvent* event) {
    hover_.hoverChanged(true, styler_.reduceMotion());
    QAbstractButton::enterEvent(event);
}

void SidebarButton::leaveEvent(QEvent* event) {
    hover_.hoverChanged(false, styler_.reduceMotion());
    QAbstractButton::leaveEvent(event);
}

void SidebarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The selected entry lies on the sidebar's highlight: no hover fill.
    if (!selected_ && hover_.share() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(styler_.color(KitToken::textPrimary), hoverFillOpacity * hover_.share()));
        painter.drawRoundedRect(whole, cornerRadius, cornerRadius);
    }
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(selected_ ? styler_.accentForeground() : styler_.color(KitToken::accent), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(whole.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }

    const QColor iconColor = selected_ ? styler_.accentForeground() : styler_.color(KitToken::textSecondary);
    const QColor titleColor = selected_ ? styler_.accentForeground() : styler_.color(KitToken::textPrimary);
    const QRect iconRect(horizontalPadding, (height() - iconSide) / 2, iconSide, iconSide);
    painter.drawPixmap(iconRect, tintedIcon(iconRect.size(), iconColor, devicePixelRatioF()));

    painter.setFont(Styler::font(titlePixelSize, selected_ ? KitWeight::semibold : KitWeight::regular));
    painter.setPen(titleColor);
    const int titleLeft = iconRect.right() + 1 + iconTitleSpacing;
    drawTitle(painter, QRect(titleLeft, 0, width() - titleLeft - horizontalPadding, height()));
}

const QPixmap& SidebarButton::tintedIcon(QSize size, const QColor& color, qreal ratio) {
    if (icon_.isNull() || size != iconSize_ || color != iconColor_ || ratio != iconRatio_) {
        icon_ = IconLoader::tinted(IconLoader::icon(page_.icon), size, color);
        iconSize_ = size;
        iconColor_ = color;
        iconRatio_ = ratio;
    }
    return icon_;
}

void SidebarButton::drawTitle(QPainter& painter, const QRect& box) {
    // As drawText lays out a text of one line, left-aligned and centred
    // upright, with nothing to wrap: the leading side is the left in a
    // left-to-right window and the right in a right-to-left one.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (!titleLaidOut_ || title_.text() != text() || title_.font() != painter.font() ||
        title_.textOption().textDirection() != direction) {
        title_.setText(text());
        title_.setFont(painter.font());
        QTextOption option(Qt::AlignLeft);
        option.setTextDirection(direction);
        title_.setTextOption(option);
        title_.setCacheEnabled(true);
        title_.beginLayout();
        const qreal leading = QFontMetricsF(painter.font()).leading();
        qreal top = -leading;
        while (true) {
            QTextLine line = title_.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(0x01000000);
            top = std::ceil(top + leading);
            line.setPosition(QPointF(0, top));
            top += line.ascent() + line.descent();
        }
        title_.endLayout();
        titleLaidOut_ = true;
    }
    qreal textWidth = 0, textHeight = 0;
    for (int i = 0; i < title_.lineCount(); ++i) {
        const QTextLine line = title_.lineAt(i);
        textWidth = std::max(textWidth, line.naturalTextWidth());
        textHeight = line.y() + line.ascent() + line.descent();
    }
    const QRectF area(box);
    const bool fromRight = direction == Qt::RightToLeft;
    const qreal top = (area.height() - textHeight) / 2;
    const QRectF bounds(area.x() + (fromRight ? area.width() - textWidth : 0), area.y() + top, textWidth, textHeight);
    // A title too long for its place is cut at its edges, not drawn over them.
    const bool clipped = !area.contains(bounds);
    if (clipped) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    for (int i = 0; i < title_.lineCount(); ++i) {
        const QTextLine line = title_.lineAt(i);
        const qreal left = fromRight ? area.width() - line.horizontalAdvance() : 0;
        line.draw(&painter, QPointF(area.x() + left, area.y() + top));
    }
    if (clipped) painter.restore();
}

SettingsSidebar::SettingsSidebar(Styler& styler, std::function<void(const std::string&)> select, QWidget* parent)
    : QWidget(parent), styler_(styler), select_(std::move(select)), column_(new QVBoxLayout(this)) {
    setFixedWidth(sidebarWidth);
    column_->setContentsMargins(sideInset, topInset, sideInset, 0);
    column_->setSpacing(entrySpacing);
    column_->addStretch(1);
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

void SettingsSidebar::setPages(const std::vector<SettingsPage>& pages, const std::string& selected) {
    // The same entries again (each showing of the window tells them): the
    // buttons stay, so that a click under way on one is not lost to its
    // replacement, which never saw the press.
    if (std::equal(pages.begin(), pages.end(), buttons_.begin(), buttons_.end(),
                   [](const SettingsPage& page, const SidebarButton* button) { return button->page() == page; })) {
        if (selected != selected_) setSelected(selected, false);
        return;
    }
    if (slide_) slide_->stop();
    for (SidebarButton* button : buttons_) {
        column_->removeWidget(button);
        button->hide();
        // Later: the entry's own click may be what changed the list.
        button->deleteLater();
    }
    buttons_.clear();
    int row = 0;
    for (const SettingsPage& page : pages) {
        auto* button = new SidebarButton(styler_, page, this);
        connect(button, &QAbstractButton::clicked, this, [this, id = page.id] {
            if (select_) select_(id);
        });
        column_->insertWidget(row++, button);
        // Shown now, not on the loop's next turn: a layout gives hidden
        // entries no place, and the highlight is drawn where its entry lies.
        button->show();
        buttons_.push_back(button);
    }
    selected_.clear();
    setSelected(selected, false);
}

SidebarButton* SettingsSidebar::button(const std::string& id) const {
    for (SidebarButton* button : buttons_) {
        if (button->page().id == id) return button;
    }
    return nullptr;
}

QRectF SettingsSidebar::targetRect() const {
    const SidebarButton* selected = button(selected_);
    return selected ? QRectF(selected->geometry()) : QRectF();
}

QRectF SettingsSidebar::highlightRect() const {
    return slide_ && slide_->state() == QAbstractAnimation::Running ? highlight_ : targetRect();
}

void SettingsSidebar::setSelected(const std::string& id, bool animated) {
    const QRectF from = highlightRect();
    if (slide_) slide_->stop();
    selected_ = id;
    for (SidebarButton* button : buttons_) button->setSelected(button->page().id == id);
    column_->activate();
    const QRectF target = targetRect();
    // A highlight comes and goes in place: it slides only from one entry to
    // another.
    if (!animated || !isVisible() || from.isEmpty() || target.isEmpty()) {
        update();
        return;
    }
    highlight_ = from;
    slide_ = springTo(this, QuorvaleMotion::pageChange, highlight_, target, [this](const QVariant& value) {
        highlight_ = value.toRectF();
        update();
    });
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The panel's background without its rounded frame: only the border on
    // the right edge stays inside, as the line between sidebar and page.
    styler_.paintPanel(painter, QRectF(rect()).adjusted(-2, -2, 0, 2), 0);
    const QRectF highlight = highlightRect();
    if (highlight.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(styler_.color(KitToken::accent));
    painter.drawRoundedRect(highlight, SidebarButton::cornerRadius, SidebarButton::cornerRadius);
}

}  // namespace quorvale
