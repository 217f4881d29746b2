// The rounded window outline as a mask.
#include "ui/views/window_shape.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRectF>
#include <QRegion>
#include <QWidget>

namespace quorvale {

void setRoundedMask(QWidget& window, const QRectF& outline, double radius) {
    QPainterPath shape;
    shape.addRoundedRect(outline, radius, radius);
    window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace quorvale
