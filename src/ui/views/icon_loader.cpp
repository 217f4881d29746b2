// Looking icons up in the icon theme, drawing snap position pictures, circle symbols and monograms, tinting template icons.
#include "ui/views/icon_loader.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ui/own_icons.h"

namespace quorvale {

namespace {

// An icon that exists but draws nothing (an SVG without the SVG plugin, an
// empty file) counts as missing.
bool drawsSomething(const QIcon& icon) {
    if (icon.isNull()) return false;
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) return true;
        }
    }
    return false;
}

// All visible pixels of (nearly) one colour: a symbolic icon.
bool isMonochrome(const QImage& image) {
    constexpr int tolerance = 48;
    std::optional<QRgb> first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 128) continue;
            if (!first) {
                first = pixel;
            } else if (std::abs(qRed(pixel) - qRed(*first)) > tolerance ||
                       std::abs(qGreen(pixel) - qGreen(*first)) > tolerance ||
                       std::abs(qBlue(pixel) - qBlue(*first)) > tolerance) {
                return false;
            }
        }
    }
    return true;
}

// An icon theme picks a picture by its size in device pixels, and may hold
// a full-colour picture of a name at 32 beside the symbol it gives at 16 and
// 22 (Breeze's settings categories): at a scale factor of 2 an 18-point
// symbol would turn into that picture. A symbol is picked at its size in
// points, as at a scale of 1, and scaled to the screen's density.
QPixmap symbolPicture(const QIcon& icon, QSize size) {
    QPixmap dense = icon.pixmap(size);
    const qreal ratio = dense.devicePixelRatio();
    if (ratio == 1.0 || isMonochrome(dense.toImage())) return dense;
    const QPixmap plain = icon.pixmap(size, 1.0);
    if (!isMonochrome(plain.toImage())) return dense;
    QPixmap scaled = plain.scaled(dense.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

struct Found {
    QIcon icon;
    std::optional<QString> themeName;
    bool monogram = false;
};

// A template picture of a screen with the position's region filled, in
// black so that `tinted` can give it the colour of its place.
QPixmap drawScreenRegion(const ScreenRegionGlyph& glyph, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(1.0, side / 16.0);
    const double height = side * 0.72;
    const QRectF screen = QRectF(0, (side - height) / 2, side, height).adjusted(stroke / 2, stroke / 2,
                                                                             -stroke / 2, -stroke / 2);
    painter.setPen(QPen(Qt::black, stroke));
    painter.drawRoundedRect(screen, side / 8.0, side / 8.0);
    // A gap between the outline and the region keeps the two apart at 16 px.
    const QRectF inside = screen.adjusted(stroke * 1.5, stroke * 1.5, -stroke * 1.5, -stroke * 1.5);
    const QRectF region(inside.x() + glyph.x * inside.width(), inside.y() + glyph.y * inside.height(),
                        glyph.width * inside.width(), glyph.height * inside.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(region, side / 20.0, side / 20.0);
    return pixmap;
}

// The first letter or digit of the name, upper case; "?" without one.
QChar monogramLetter(std::string_view name) {
    for (const char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            return QChar(QLatin1Char(c)).toUpper();
        }
    }
    return QLatin1Char('?');
}

// A template picture of a filled circle symbol ("xmark.circle.fill"): a
// black disc with the symbol's sign cut out of it, or, for a sign not
// drawn here, the name's letter.
QPixmap drawCircleSymbol(std::string_view sign, QChar letter, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QRectF disc(0.5, 0.5, side - 1, side - 1);
    painter.drawEllipse(disc);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(QPen(Qt::black, side / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = disc.center();
    const double r = side * 0.18;
    if (sign == "xmark") {
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    } else if (sign == "chevron.up" || sign == "chevron.down") {
        const double tip = sign == "chevron.up" ? -r * 0.6 : r * 0.6;
        painter.drawPolyline(QPolygonF{c + QPointF(-r, -tip), c + QPointF(0, tip), c + QPointF(r, -tip)});
    } else {
        QFont font = painter.font();
        font.setPixelSize(std::max(6, side / 2));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(disc, Qt::AlignCenter, QString(letter));
    }
    return pixmap;
}

// An icon of one drawing at each of the usual sides.
template <class Draw>
QIcon drawnIcon(const Draw& draw) {
    QIcon icon;
    for (const int side : {16, 22, 32, 48, 64}) icon.addPixmap(draw(side));
    return icon;
}

Found find(std::string_view name) {
    if (const auto glyph = screenRegionGlyph(name)) {
        return {drawnIcon([&](int side) { return drawScreenRegion(*glyph, side); }), std::nullopt, false};
    }
    for (const std::string_view candidate : freedesktopIconNames(name)) {
        const QString themeName = QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size()));
        const QIcon icon = QIcon::fromTheme(themeName);
        if (drawsSomething(icon)) return {icon, themeName, false};
    }
    const QString own = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!own.isEmpty()) {
        const QIcon icon = QIcon::fromTheme(own);
        if (drawsSomething(icon)) return {icon, own, false};
    }
    constexpr std::string_view circleSuffix = ".circle.fill";
    if (name.size() > circleSuffix.size() && name.ends_with(circleSuffix)) {
        const std::string_view sign = name.substr(0, name.size() - circleSuffix.size());
        const QChar letter = monogramLetter(name);
        return {drawnIcon([&](int side) { return drawCircleSymbol(sign, letter, side); }), std::nullopt, false};
    }
    return {IconLoader::monogram(name), std::nullopt, true};
}

const Found& cached(std::string_view name) {
    static QHash<QString, Found> found;
    const QString key = QIcon::themeName() + QLatin1Char('/') +
                        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    auto entry = found.find(key);
    if (entry == found.end()) entry = found.insert(key, find(name));
    return *entry;
}

QPixmap drawMonogram(QChar letter, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(1.0, side / 16.0);
    const QRectF square = QRectF(0, 0, side, side).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(Qt::black, stroke));
    painter.drawRoundedRect(square, side / 5.0, side / 5.0);
    QFont font = painter.font();
    font.setPixelSize(std::max(6, side * 9 / 16));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(square, Qt::AlignCenter, QString(letter));
    return pixmap;
}

}  // namespace

void IconLoader::prepareIconTheme() {
    // A platform without a desktop theme plug-in (offscreen, a bare X
    // session) searches only Qt's resources: add the XDG icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                    QStandardPaths::LocateDirectory);
    folders.prepend(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString& folder : folders) {
        if (!paths.contains(folder) && QDir(folder).exists()) paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QString::fromLatin1(fallbackThemeName));
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == QLatin1String("hicolor")) {
        QIcon::setThemeName(QString::fromLatin1(fallbackThemeName));
    }
}

QIcon IconLoader::icon(std::string_view name) { return cached(name).icon; }

std::optional<QString> IconLoader::themeIconName(std::string_view name) { return cached(name).themeName; }

bool IconLoader::fallsBackToMonogram(std::string_view name) { return cached(name).monogram; }

QIcon IconLoader::monogram(std::string_view name) {
    const QChar letter = monogramLetter(name);
    return drawnIcon([&](int side) { return drawMonogram(letter, side); });
}

QPixmap IconLoader::tinted(const QIcon& icon, QSize size, const QColor& color) {
    QPixmap pixmap = symbolPicture(icon, size);
    // A full-colour icon keeps its colours (filled with one it would become
    // a blot), all but its dark grey lines, which would vanish on a dark
    // window: those take the colour.
    if (QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32); !isMonochrome(image)) {
        constexpr int greyTolerance = 24;
        constexpr int darkLimit = 96;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
                const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
                if (qAlpha(pixel) > 0 && high - low <= greyTolerance && high <= darkLimit) {
                    line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(pixel));
                }
            }
        }
        QPixmap out = QPixmap::fromImage(image);
        out.setDevicePixelRatio(pixmap.devicePixelRatio());
        return out;
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

}  // namespace quorvale
