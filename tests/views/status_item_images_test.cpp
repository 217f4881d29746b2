// The status item's pictures: sizes per appearance, the label's width from its text, the badge's corner, the device pixel ratio, the icon on any panel.
#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "shell/views/status_item_images.h"
#include "support/contrast.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

using Kind = StatusItemAppearance::Kind;

const StatusImageColors kColors{QColor(0, 0, 0), QColor(255, 149, 0)};

// Whether a logical point of the picture is mostly the badge's orange.
bool isOrangeAt(const QImage& image, double ratio, double x, double y) {
    const QColor pixel = image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    return pixel.alpha() > 200 && pixel.red() > 200 && pixel.green() > 100 && pixel.green() < 190 && pixel.blue() < 80;
}

TEST(StatusItemImages, SizesFollowTheAppearance) {
    testing::ViewRig view;
    const double textWidth = QFontMetricsF(spaceLabelFont()).horizontalAdvance(QStringLiteral("Client Work"));
    struct Case {
        StatusItemAppearance appearance;
        QSizeF size;
    };
    const Case cases[] = {
        {{Kind::plainIcon, {}}, QSizeF(18, 18)},
        {{Kind::updateBadge, {}}, QSizeF(18, 18)},
        {{Kind::spaceLabel, "Client Work"}, QSizeF(textWidth + 33, 22)},
        {{Kind::spaceLabel, ""}, QSizeF(33, 22)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusItemImageSize(c.appearance), c.size) << c.appearance.spaceName;
        for (const double ratio : {1.0, 2.0}) {
            const QPixmap picture = statusItemImage(c.appearance, kColors, ratio);
            EXPECT_EQ(picture.devicePixelRatio(), ratio);
            EXPECT_EQ(picture.width(), static_cast<int>(std::ceil(std::ceil(c.size.width()) * ratio)));
            EXPECT_EQ(picture.height(), static_cast<int>(c.size.height() * ratio));
        }
    }
}

TEST(StatusItemImages, ALongerNameMakesAWiderLabelByItsTextWidth) {
    testing::ViewRig view;
    const QFontMetricsF metrics(spaceLabelFont());
    const double shortWidth = spaceLabelWidth("Home");
    const double longWidth = spaceLabelWidth("Home Office Upstairs");
    EXPECT_DOUBLE_EQ(longWidth - shortWidth, metrics.horizontalAdvance(QStringLiteral("Home Office Upstairs")) -
                                                 metrics.horizontalAdvance(QStringLiteral("Home")));
}

TEST(StatusItemImages, TheBadgeDotSitsAtTheTopRightOverTheGlyph) {
    testing::ViewRig view;
    for (const double ratio : {1.0, 2.0}) {
        const QImage badge = statusItemImage({Kind::updateBadge, {}}, kColors, ratio).toImage();
        EXPECT_TRUE(isOrangeAt(badge, ratio, 14.5, 3.5)) << ratio;
        EXPECT_FALSE(isOrangeAt(badge, ratio, 14.5, 14.5)) << ratio;
        EXPECT_FALSE(isOrangeAt(badge, ratio, 3.5, 3.5)) << ratio;
    }
    // The white halo rings the dot: one logical pixel, whole at 2×.
    const QImage sharp = statusItemImage({Kind::updateBadge, {}}, kColors, 2.0).toImage();
    EXPECT_GT(sharp.pixelColor(22, 7).lightness(), 240);
}

// A tray tells its icons nothing of its background, and a desktop without a
// colour-scheme portal tells nobody whether it is dark: the icon must stand
// out on whatever panel it lands on, whatever colours it was given.
TEST(StatusItemImages, TheIconStandsOutOnAnyPanel) {
    testing::ViewRig view;
    const QColor panels[] = {
        QColor(255, 255, 255), QColor(236, 236, 236), QColor(128, 128, 128), QColor(38, 38, 40),
        QColor(0, 0, 0),       QColor(52, 101, 164),  QColor(0, 122, 255),
    };
    const StatusImageColors black{QColor(0, 0, 0), QColor(255, 149, 0)};
    const StatusImageColors white{QColor(255, 255, 255), QColor(255, 149, 0)};
    for (const QColor& panel : panels) {
        for (const StatusImageColors& colors : {black, white}) {
            for (const Kind kind : {Kind::plainIcon, Kind::updateBadge}) {
                for (const double ratio : {1.0, 2.0}) {
                    QPixmap picture = statusItemImage({kind, {}}, colors, ratio);
                    // Pixel for pixel, as a tray of that ratio shows it.
                    picture.setDevicePixelRatio(1);
                    QImage shown(picture.size(), QImage::Format_RGB32);
                    shown.fill(panel);
                    QPainter(&shown).drawPixmap(0, 0, picture);
                    std::vector<Color> pixels;
                    for (int y = 0; y < shown.height(); ++y) {
                        for (int x = 0; x < shown.width(); ++x) {
                            const QColor pixel = shown.pixelColor(x, y);
                            pixels.push_back(Color::srgb(pixel.redF(), pixel.greenF(), pixel.blueF()));
                        }
                    }
                    // A pane's worth of the picture, at least: 30 of its 324
                    // logical pixels.
                    EXPECT_GE(testing::pixelsStandingOut(
                                  pixels, Color::srgb(panel.redF(), panel.greenF(), panel.blueF())),
                              static_cast<std::size_t>(30 * ratio * ratio))
                        << panel.name().toStdString() << " label " << colors.label.name().toStdString() << " kind "
                        << static_cast<int>(kind) << " at " << ratio;
                }
            }
        }
    }
}

TEST(StatusItemImages, TheNameTakesTheLabelColour) {
    testing::ViewRig view;
    const StatusImageColors white{QColor(255, 255, 255), QColor(255, 149, 0)};
    const QImage label = statusItemImage({Kind::spaceLabel, "W"}, white, 1.0).toImage();
    int opaqueWhite = 0;
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 27; x < label.width() - 6; ++x) {
            const QColor pixel = label.pixelColor(x, y);
            if (pixel.alpha() > 200 && pixel.lightness() > 240) ++opaqueWhite;
        }
    }
    EXPECT_GT(opaqueWhite, 3);
}

// The icon the desktop's menus show (the SVG of the hicolor theme) is the
// one the tray draws: rendered at several sizes, the pictures differ only
// where antialiasing does, at the edges.
TEST(StatusItemImages, TheThemesScalableIconIsTheDrawnOne) {
    testing::ViewRig view;
    QByteArray svg = QByteArray::fromStdString(programIconSvg());
    for (const int side : {16, 48, 256}) {
        SCOPED_TRACE(side);
        QBuffer file(&svg);
        QImageReader reader(&file, "svg");
        reader.setScaledSize(QSize(side, side));
        const QImage fromSvg = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(fromSvg.isNull()) << reader.errorString().toStdString();
        const QImage drawn = programIconImage(side).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(fromSvg.size(), drawn.size());
        double difference = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor a = drawn.pixelColor(x, y);
                const QColor b = fromSvg.pixelColor(x, y);
                difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha());
            }
        }
        // Per pixel and channel, out of 255; a pane a unit off, or another
        // blue, comes to tens.
        EXPECT_LT(difference / (4.0 * side * side), 3.0);
    }
}

}  // namespace
}  // namespace quorvale
