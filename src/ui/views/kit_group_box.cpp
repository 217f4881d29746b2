// The settings' group box, drawn from the styler's card tokens.
#include "ui/views/kit_group_box.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/views/styler.h"

namespace quorvale {

// Draws a rounded card behind a column of rows; its colours are read from the styler at each
// paint, so a restyle only asks for a repaint.
KitGroupBox::KitGroupBox(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {
    restyled_ = styler_.subscribeRestyle([this] { update(); });
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
}

KitGroupBox::~KitGroupBox() = default;

// The cast relies on the constructor's QVBoxLayout staying the widget's layout.
QVBoxLayout* KitGroupBox::column() const { return static_cast<QVBoxLayout*>(layout()); }

void KitGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset centres the 1 px pen on pixel middles, so the border stays sharp and unclipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(styler_.color(KitToken::borderCard), 1));
    painter.setBrush(styler_.color(KitToken::backgroundCard));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
}

}  // namespace quorvale
