// The status item's pictures: sizes per appearance, the label's width from its text, the badge's corner, the device pixel ratio.
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

#include "shell/views/status_item_images.h"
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

TEST(StatusItemImages, TheGlyphAndTheNameTakeTheLabelColour) {
    testing::ViewRig view;
    const StatusImageColors white{QColor(255, 255, 255), QColor(255, 149, 0)};
    const QImage plain = statusItemImage({Kind::plainIcon, {}}, white, 1.0).toImage();
    const QImage label = statusItemImage({Kind::spaceLabel, "W"}, white, 1.0).toImage();
    const auto opaqueWhite = [](const QImage& image, int fromX, int toX) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = fromX; x < toX; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 200 && pixel.lightness() > 240) ++count;
            }
        }
        return count;
    };
    EXPECT_GT(opaqueWhite(plain, 0, 18), 20);
    // The glyph left of the pill, the name inside it.
    EXPECT_GT(opaqueWhite(label, 0, 16), 20);
    EXPECT_GT(opaqueWhite(label, 27, label.width() - 6), 3);
}

}  // namespace
}  // namespace quorvale
