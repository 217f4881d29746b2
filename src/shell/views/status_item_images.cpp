// Drawing the program's icon and the status item's three pictures with QPainter.
#include "shell/views/status_item_images.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "platform/geometry.h"
#include "ui/kit_banner.h"
#include "ui/views/styler.h"
#include "ui/views/qt_text.h"

namespace quorvale {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

void drawSpaceLabel(QPainter& painter, const std::string& name, const QColor& label) {
    // Qualified: a file compiled beside this one may have names of its own
    // that a using-directive would lose to.
    namespace image = status_image;
    const QFont font = spaceLabelFont();
    const QFontMetricsF metrics(font);
    const QString text = qText(name);
    const double textWidth = metrics.horizontalAdvance(text);
    const double textHeight = metrics.height();
    drawProgramIcon(painter, QRectF(0, (image::labelHeight - image::labelIconSide) / 2, image::labelIconSide,
                                    image::labelIconSide));

    const QRectF pill(image::pillX, (image::labelHeight - image::pillHeight) / 2, textWidth + 2 * image::pillMargin,
                      image::pillHeight);
    QPainterPath shape;
    shape.addRoundedRect(pill, image::pillRadius, image::pillRadius);
    painter.fillPath(shape, withAlpha(label, 0.1));
    painter.setPen(QPen(withAlpha(label, 0.25), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    painter.setFont(font);
    painter.setPen(label);
    // The rectangle is exactly the text's, so nothing may clip a glyph's
    // overhang; the pill's margin leaves room for it.
    painter.drawText(QRectF(image::pillX + image::pillMargin, (image::labelHeight - textHeight) / 2, textWidth,
                            textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

void drawUpdateBadge(QPainter& painter, const StatusImageColors& colors) {
    namespace image = status_image;
    drawProgramIcon(painter, QRectF(0, 0, image::iconSide, image::iconSide));
    // The dot sits at the top-right corner. Its rectangles are given with
    // the origin at the bottom left ((10.5, 10.5, 8, 8) and (11.5, 11.5,
    // 6, 6)); y runs down here, so each is mirrored: y' = 18 - y - height.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(10.5, image::iconSide - 10.5 - 8, 8, 8));
    painter.setBrush(colors.badge);
    painter.drawEllipse(QRectF(11.5, image::iconSide - 11.5 - 6, 6, 6));
}

}  // namespace

namespace {

// The icon's parts on its 18-unit square, y down. Whole units, so that at
// 18 px every edge falls on a pixel's edge; panes that nearly fill the tile
// read as a window, not as two bars.
struct ProgramIconBox {
    double x, y, width, height;
};
constexpr ProgramIconBox kProgramIconTile{1, 1, 16, 16};
constexpr double kProgramIconTileRadius = 3.5;
constexpr double kProgramIconPaneRadius = 1;
struct ProgramIconPane {
    ProgramIconBox box;
    double opacity;
};
constexpr ProgramIconPane kProgramIconPanes[] = {{{3, 3, 6, 12}, 1.0}, {{10, 3, 5, 12}, 0.6}};

// The desktop's blue, a little lighter at the top: as far from black as
// from white, so that the tile's edge shows on either.
QColor programIconTileTop() { return toQColor(systemHueColor(SystemHue::blue, false)).lighter(112); }
QColor programIconTileBottom() { return toQColor(systemHueColor(SystemHue::blue, false)).darker(112); }

}  // namespace

void drawProgramIcon(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Designed on an 18-unit square.
    const double unit = std::min(rect.width(), rect.height()) / 18.0;
    const QPointF origin = rect.center() - QPointF(9 * unit, 9 * unit);
    const auto box = [&](const ProgramIconBox& b) {
        return QRectF(origin.x() + b.x * unit, origin.y() + b.y * unit, b.width * unit, b.height * unit);
    };
    const QRectF tile = box(kProgramIconTile);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, programIconTileTop());
    fill.setColorAt(1, programIconTileBottom());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, kProgramIconTileRadius * unit, kProgramIconTileRadius * unit);
    for (const ProgramIconPane& pane : kProgramIconPanes) {
        painter.setBrush(withAlpha(Qt::white, pane.opacity));
        painter.drawRoundedRect(box(pane.box), kProgramIconPaneRadius * unit, kProgramIconPaneRadius * unit);
    }
    painter.restore();
}

std::string programIconSvg() {
    const auto number = [](double value) { return formatNumber(value); };
    const auto attribute = [&](const char* name, double value) {
        return std::string(" ") + name + "=\"" + number(value) + "\"";
    };
    const auto rect = [&](const ProgramIconBox& b, double radius) {
        return attribute("x", b.x) + attribute("y", b.y) + attribute("width", b.width) +
               attribute("height", b.height) + attribute("rx", radius);
    };
    const auto colour = [](const QColor& c) { return c.name(QColor::HexRgb).toStdString(); };
    const ProgramIconBox& tile = kProgramIconTile;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"18\" height=\"18\" viewBox=\"0 0 18 18\">\n";
    svg += "  <defs>\n";
    svg += "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\"" + attribute("x1", tile.x) +
           attribute("y1", tile.y) + attribute("x2", tile.x) + attribute("y2", tile.y + tile.height) + ">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + colour(programIconTileTop()) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + colour(programIconTileBottom()) + "\"/>\n";
    svg += "    </linearGradient>\n";
    svg += "  </defs>\n";
    svg += "  <rect" + rect(tile, kProgramIconTileRadius) + " fill=\"url(#tile)\"/>\n";
    for (const ProgramIconPane& pane : kProgramIconPanes) {
        svg += "  <rect" + rect(pane.box, kProgramIconPaneRadius) + " fill=\"#ffffff\"";
        if (pane.opacity < 1) svg += attribute("fill-opacity", pane.opacity);
        svg += "/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

QImage programIconImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawProgramIcon(painter, QRectF(0, 0, side, side));
    return image;
}

StatusImageColors statusImageColors(const Styler& styler) {
    return {styler.color(KitToken::textPrimary), toQColor(systemHueColor(SystemHue::orange, styler.isDark()))};
}

QFont spaceLabelFont() { return Styler::font(10, KitWeight::semibold); }

double spaceLabelWidth(const std::string& name) {
    const double textWidth = QFontMetricsF(spaceLabelFont()).horizontalAdvance(qText(name));
    return status_image::pillX + textWidth + 2 * status_image::pillMargin;
}

QSizeF statusItemImageSize(const StatusItemAppearance& appearance) {
    if (appearance.kind == StatusItemAppearance::Kind::spaceLabel) {
        return {spaceLabelWidth(appearance.spaceName), status_image::labelHeight};
    }
    return {status_image::iconSide, status_image::iconSide};
}

QPixmap statusItemImage(const StatusItemAppearance& appearance, const StatusImageColors& colors,
                        double devicePixelRatio) {
    const QSizeF logical = statusItemImageSize(appearance);
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(static_cast<int>(std::ceil(std::ceil(logical.width()) * ratio)),
                   static_cast<int>(std::ceil(logical.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    switch (appearance.kind) {
        case StatusItemAppearance::Kind::plainIcon:
            drawProgramIcon(painter, QRectF(QPointF(0, 0), logical));
            break;
        case StatusItemAppearance::Kind::spaceLabel:
            drawSpaceLabel(painter, appearance.spaceName, colors.label);
            break;
        case StatusItemAppearance::Kind::updateBadge:
            drawUpdateBadge(painter, colors);
            break;
    }
    return pixmap;
}

QPixmap programIconPixmap(int side, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawProgramIcon(painter, QRectF(0, 0, side, side));
    return pixmap;
}

QIcon programIcon() {
    // No larger: the X11 platform converts and sends every size again as
    // each window of the program is made, and with 128 and 256 that took
    // some 17 ms a window on the main thread.
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64}) icon.addPixmap(programIconPixmap(side, 1.0));
    return icon;
}

void useProgramIconForEveryWindow() { QGuiApplication::setWindowIcon(programIcon()); }

}  // namespace quorvale
