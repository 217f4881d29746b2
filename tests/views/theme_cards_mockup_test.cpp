// The theme mockup paints each part in its palette colour at its place, at the width it is given.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "themes/views/theme_mockup_preview.h"
#include "ui/views/styler.h"

namespace quorvale {
namespace {

// The colours differ by well over the test's tolerance of 2 wherever parts touch. The accent and
// the first chip are both red, so only their places tell them apart.
ThemePreviewPalette samplePalette() {
    ThemePreviewPalette palette;
    palette.window = Color::srgb(0.1, 0.1, 0.1);
    palette.card = Color::srgb(0.2, 0.3, 0.4);
    palette.border = Color::srgb(1.0, 1.0, 0.0);
    palette.textPrimary = Color::srgb(1.0, 1.0, 1.0);
    palette.textSecondary = Color::srgb(0.6, 0.6, 0.6);
    palette.accent = Color::srgb(1.0, 0.0, 0.0);
    palette.chips = {Color::srgb(1.0, 0.0, 0.0), Color::srgb(0.0, 1.0, 0.0), Color::srgb(0.0, 0.0, 1.0)};
    return palette;
}

QImage rendered(ThemeMockupPreview& preview, int width) {
    // The size has to be set first, since the image below takes its own size from the preview.
    preview.resize(width, ThemeMockupPreview::previewHeight);
    QImage image(preview.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing it makes a spot the preview failed to paint
    // read as transparent, not as leftover memory.
    image.fill(Qt::transparent);
    preview.render(&image);
    return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(ThemeMockupPreview, PaintsEachPartInItsPaletteColour) {
    ThemeMockupPreview preview(samplePalette());
    // Checked before rendered() resizes the preview to this same height, after which the check
    // would prove nothing.
    EXPECT_EQ(preview.height(), ThemeMockupPreview::previewHeight);
    const QImage image = rendered(preview, 200);

    // Each spot lies inside its part. The second chip starts at 11 + 8 + 4 = 23 and ends before
    // 31, so x 27 is near its middle; the panel ends at 200 - 11 = 189, so its last column is 188.
    struct Spot {
        const char* what;
        int x, y;
        QColor colour;
    };
    // Inset 11; chips of 8 with 4 between; panel from y 26, 38 high; its
    // lines 9 in, centred; buttons from y 71.
    const Spot spots[] = {
        {"window at the corner", 1, 1, toQColor(samplePalette().window)},
        {"window at the far right", 198, 90, toQColor(samplePalette().window)},
        {"first chip", 15, 15, QColor(255, 0, 0)},
        {"second chip", 27, 15, QColor(0, 255, 0)},
        {"third chip", 39, 15, QColor(0, 0, 255)},
        {"past the chips", 55, 15, toQColor(samplePalette().window)},
        {"panel fill at its right end", 180, 30, toQColor(samplePalette().card)},
        {"panel outline on its right edge", 188, 45, QColor(255, 255, 0)},
        {"title line", 40, 38, QColor(255, 255, 255)},
        {"subtitle line", 30, 48, QColor(153, 153, 153)},
        {"panel beside the subtitle", 70, 48, toQColor(samplePalette().card)},
        {"primary button", 25, 75, QColor(255, 0, 0)},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.what);
        const QColor colour = at(image, spot.x, spot.y);
        // The tolerance absorbs rounding: 0.1 of 255 is 25.5, which may be stored as 25 or 26.
        EXPECT_NEAR(colour.red(), spot.colour.red(), 2);
        EXPECT_NEAR(colour.green(), spot.colour.green(), 2);
        EXPECT_NEAR(colour.blue(), spot.colour.blue(), 2);
    }
    // The secondary button is the subtitle grey at 0.35 over the window.
    const QColor secondary = at(image, 60, 75);
    // That is 53.55 + 16.575, about 70.1, so red may be 68 to 73. Both colours are grey, so one
    // channel is enough.
    EXPECT_NEAR(secondary.red(), 0.35 * 153 + 0.65 * 25.5, 3);
}

TEST(ThemeMockupPreview, FollowsANewPaletteAndAnEmptyChipRow) {
    ThemeMockupPreview preview(samplePalette());
    ThemePreviewPalette plain = samplePalette();
    plain.window = Color::srgb(0.0, 0.5, 0.0);
    plain.chips.clear();
    // Set before the first render, so a preview that kept its old palette would show the dark grey
    // window here.
    preview.setPreviewPalette(plain);
    const QImage image = rendered(preview, 120);
    // With the sample palette this point is the red first chip; with no chips the window must show
    // through.
    EXPECT_EQ(at(image, 15, 15).rgb(), toQColor(plain.window).rgb());
    EXPECT_EQ(at(image, 118, 94).rgb(), toQColor(plain.window).rgb());
}

}  // namespace
}  // namespace quorvale
