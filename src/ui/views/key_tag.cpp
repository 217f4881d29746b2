// The key cap and the global badge.
#include "ui/views/key_tag.h"

#include <QFontMetrics>
#include <QPainter>

#include "ui/views/styler.h"

namespace quorvale {

// Both widgets here draw a short text in a rounded box at a fixed size. Their constructors set the
// font that sizeHint measures and paintEvent draws with, while colours are read from the styler at
// each paint, so a restyle needs only a repaint. The styler is held by reference and must outlive
// them.
KeyTag::KeyTag(Styler& styler, const std::string& label, QWidget* parent)
    : QWidget(parent), styler_(styler), label_(QString::fromStdString(label)) {
    setAccessibleName(label_);
    setFont(Styler::font(10, KitWeight::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

KeyTag::~KeyTag() = default;

QSize KeyTag::sizeHint() const {
    const QFontMetrics metrics(font());
    // The centred text gets 5 px at each side and 2 px above and below: an advance of 20 and a
    // height of 12 give 30 by 16.
    return {metrics.horizontalAdvance(label_) + 10, metrics.height() + 4};
}

void KeyTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = styler_.color(KitToken::textPrimary);
    // A pen straddles its path, so insetting by half its 0.5 px width keeps the outline from being
    // clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(withOpacity(primary, 0.18), 0.5));
    painter.setBrush(withOpacity(primary, 0.07));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(withOpacity(primary, 0.75));
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

// Without a parent, a badge created with `isOnNamedSpace` true shows at once as a window of its
// own.
GlobalBadge::GlobalBadge(Styler& styler, bool highlighted, int pixelSize, bool isOnNamedSpace, QWidget* parent)
    : QWidget(parent), styler_(styler), highlighted_(highlighted), pixelSize_(pixelSize), text_(tr("global")) {
    setFont(Styler::monospaceFont(pixelSize_, KitWeight::medium));
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden widgets take no room in their row's layout.
    setVisible(isOnNamedSpace);
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

GlobalBadge::~GlobalBadge() = default;

void GlobalBadge::setOnNamedSpace(bool onNamedSpace) { setVisible(onNamedSpace); }

void GlobalBadge::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    // The size does not depend on the highlight, so a repaint is enough and the layout stays as it
    // is.
    update();
}

QSize GlobalBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 10, metrics.height() + 4};
}

void GlobalBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = highlighted_ ? styler_.accentForeground() : styler_.color(KitToken::textSecondary);
    painter.setPen(QPen(withOpacity(base, 0.35), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Only the highlighted text is thinned, to 0.7; the outline takes 0.35 of the base colour in
    // both states.
    painter.setPen(highlighted_ ? withOpacity(base, 0.7) : base);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace quorvale
