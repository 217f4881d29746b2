// The spinner's turn and its spokes.
#include "ui/views/kit_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quorvale {

// Turns an endless one-second animation into an angle, and paints eight fading spokes from it;
// showing and hiding the widget start and stop the animation.
KitSpinner::KitSpinner(int size, QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        angle_ = angle.toDouble();
        update();
    });
}

void KitSpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

void KitSpinner::showEvent(QShowEvent*) { turn_->start(); }

void KitSpinner::hideEvent(QHideEvent*) { turn_->stop(); }

void KitSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    // Eight spokes, the leading one darkest, stepping round with the turn.
    constexpr int spokes = 8;
    // An angle of 100 gives spoke 2; the end value 360 gives 8, which the remainder brings back to
    // 0.
    const int lead = static_cast<int>(angle_ / (360.0 / spokes)) % spokes;
    const double outer = width() / 2.0 - 0.5;
    for (int i = 0; i < spokes; ++i) {
        QColor spoke = color_;
        const int behind = (lead - i + spokes) % spokes;
        // Full opacity at the lead, down to 0.2 seven steps behind; this replaces any alpha in
        // color_.
        spoke.setAlphaF(static_cast<float>(1.0 - 0.8 * behind / (spokes - 1)));
        painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Without save and restore the rotations would add up from spoke to spoke.
        painter.save();
        painter.rotate(i * 360.0 / spokes);
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer));
        painter.restore();
    }
}

}  // namespace quorvale
