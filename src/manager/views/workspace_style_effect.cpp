/*
 * Draws the widget from a pixmap of itself, pixel by pixel toward grey when saturation is below 1,
 * then paints it at the given opacity.
 */
#include "manager/views/workspace_style_effect.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace quorvale {

WorkspaceStyleEffect::WorkspaceStyleEffect(double opacity, double saturation, QObject* parent)
    : QGraphicsEffect(parent), opacity_(opacity), saturation_(saturation) {}

void WorkspaceStyleEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    // Straight alpha, so the channels mixed below are the true colours and not ones already scaled
    // by transparency.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    if (saturation_ < 1.0) {
        // Each colour moved toward its own grey by the missing saturation.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                // Weights add up to 1, so a grey pixel stays as it is. At saturation 0.5, (200,
                // 100, 50) has grey 117.65 and its red becomes 159.
                const double grey = 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
                const auto mix = [&](int channel) {
                    return std::clamp(static_cast<int>(grey + saturation_ * (channel - grey) + 0.5), 0, 255);
                };
                line[x] = qRgba(mix(qRed(pixel)), mix(qGreen(pixel)), mix(qBlue(pixel)), qAlpha(pixel));
            }
        }
    }
    image.setDevicePixelRatio(source.devicePixelRatio());
    painter->save();
    // Multiplied, not replaced: a painter already at 0.5 with an effect of 0.5 draws at 0.25.
    painter->setOpacity(painter->opacity() * opacity_);
    painter->drawImage(offset, image);
    painter->restore();
}

}  // namespace quorvale
