// PLACEHOLDER icon lookup for the kit widgets until the shared icon loader lands.
#include "ui/views/kit_icon_placeholder.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include "ui/own_icons.h"

namespace quorvale {

// Draws an icon in one colour: the first theme icon found under the name's candidates, else a disc
// with the name's first letter cut out.
QPixmap kitIconPixmap(std::string_view name, QSize size, const QColor& color) {
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    // At a ratio of 1.5, a 16 px icon gets 24 device pixels but is still drawn in logical ones.
    QPixmap out(size * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QIcon icon;
    for (const std::string_view candidate : freedesktopIconNames(name)) {
        icon = QIcon::fromTheme(QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size())));
        if (!icon.isNull()) break;
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!icon.isNull()) {
        painter.drawPixmap(QRect(QPoint(0, 0), size), icon.pixmap(size, ratio));
        // SourceIn keeps the icon's alpha and replaces its colours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), size), color);
        return out;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    const QString letter = name.empty() ? QStringLiteral("?") : QString(QChar(name.front())).toUpper();
    QFont font = painter.font();
    // A height of 16 gives 10 px; 8 would give 5 and is raised to 6.
    font.setPixelSize(std::max(6, size.height() * 2 / 3));
    font.setBold(true);
    painter.setFont(font);
    // Clear erases where the letter falls, so the background shows through the disc.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, letter);
    return out;
}

}  // namespace quorvale
