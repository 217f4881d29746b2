// Icons by name: every own icon draws something, from the icon theme, as a
// circle symbol or as a monogram, never as an empty square.
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "ui/own_icons.h"
#include "ui/views/icon_loader.h"

namespace quorvale {
namespace {

// Opaque pixels of the icon at 32 px within the given fraction of it.
int visiblePixels(const QIcon& icon, QRectF part = QRectF(0, 0, 1, 1)) {
    // `part` is a fraction of the icon rather than a pixel range, and is scaled by the image's own
    // size, because at a higher scale factor the image can hold more than 32 pixels a side.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    const QRect area(qRound(part.x() * image.width()), qRound(part.y() * image.height()),
                     qRound(part.width() * image.width()), qRound(part.height() * image.height()));
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence `<=`.
    // For the left half of a 32 px image the area is 16 wide and x runs from 0 to 15.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The threshold leaves out faint and half-transparent pixels, such as the softened edge of
        // a shape.
        for (int x = area.left(); x <= area.right(); ++x) count += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    return count;
}

TEST(IconLoaderTest, EveryOwnIconDrawsSomething) {
    IconLoader::prepareIconTheme();
    for (const std::string_view name : customIconNameList()) {
        const QIcon icon = IconLoader::icon(name);
        EXPECT_FALSE(icon.isNull()) << name;
        // A non-null icon can still paint nothing, so its pixels are counted too.
        EXPECT_GT(visiblePixels(icon), 0) << name;
    }
}

TEST(IconLoaderTest, WithTheFallbackThemeInstalledNoOwnIconNeedsAMonogram) {
    if (!std::filesystem::exists("/usr/share/icons/breeze/index.theme")) GTEST_SKIP() << "Breeze is not installed";
    IconLoader::prepareIconTheme();
    for (const std::string_view name : customIconNameList()) {
        EXPECT_FALSE(IconLoader::fallsBackToMonogram(name)) << name;
    }
}

TEST(IconLoaderTest, ASnapPositionsIconFillsItsPartOfTheScreen) {
    IconLoader::prepareIconTheme();
    const QRectF left(0, 0, 0.5, 1), right(0.5, 0, 0.5, 1), top(0, 0, 1, 0.5), bottom(0, 0.5, 1, 0.5);
    struct Case {
        const char* name;
        QRectF fuller;
        QRectF emptier;
    };
    // A third or a quarter is judged by the half it lies in: LeftThird against the right half,
    // BottomRight against the left.
    for (const Case& c : {Case{"LeftHalf", left, right}, Case{"RightHalf", right, left}, Case{"TopHalf", top, bottom},
                          Case{"BottomHalf", bottom, top}, Case{"LeftThird", left, right},
                          Case{"BottomRight", right, left}}) {
        const QIcon icon = IconLoader::icon(c.name);
        // The factor of two tolerates some drawing in the emptier half, yet an evenly filled icon
        // fails.
        EXPECT_GT(visiblePixels(icon, c.fuller), 2 * visiblePixels(icon, c.emptier)) << c.name;
    }
}

TEST(IconLoaderTest, AnUnknownNameBecomesItsMonogram) {
    IconLoader::prepareIconTheme();
    EXPECT_EQ(IconLoader::themeIconName("no.such.symbol.anywhere"), std::nullopt);
    EXPECT_TRUE(IconLoader::fallsBackToMonogram("no.such.symbol.anywhere"));
    EXPECT_GT(visiblePixels(IconLoader::icon("no.such.symbol.anywhere")), 0);
    // Even an empty name, which has no letter to show, must give a visible picture.
    EXPECT_GT(visiblePixels(IconLoader::monogram("")), 0);
}

// Names no icon theme there is, for as long as it lives.
class NoIconTheme {
public:
    // The default member initialisers below run before this body, so `theme_` and `fallback_`
    // already hold the earlier names when these are replaced. Both are replaced because Qt also
    // searches the fallback theme.
    NoIconTheme() {
        const QString none = QStringLiteral("quorvale-no-such-theme");
        QIcon::setThemeName(none);
        QIcon::setFallbackThemeName(none);
    }
    // Theme names are shared by the whole process, so they are put back for the tests that follow.
    ~NoIconTheme() {
        QIcon::setThemeName(theme_);
        QIcon::setFallbackThemeName(fallback_);
    }
    // A copy would restore the names a second time, at the end of its own life.
    NoIconTheme(const NoIconTheme&) = delete;
    NoIconTheme& operator=(const NoIconTheme&) = delete;

private:
    QString theme_ = QIcon::themeName();
    QString fallback_ = QIcon::fallbackThemeName();
};

TEST(IconLoaderTest, ACircleSymbolNoThemeHasIsADiscWithItsSignCutOut) {
    IconLoader::prepareIconTheme();
    // Built after prepareIconTheme(), so that a theme name set there cannot replace this one.
    const NoIconTheme none;
    // Pixels of the 32 px picture: the disc's top, above every sign, is
    // solid where a monogram has nothing.
    const struct {
        const char* name;
        // `cut` points must be nearly transparent and `solid` points nearly opaque. The two
        // chevrons swap (16,12) and (16,19), so one drawn upside down fails. The unknown symbol
        // has no `cut` points.
        std::vector<QPoint> cut;
        std::vector<QPoint> solid;
    } cases[] = {
        {"xmark.circle.fill", {{16, 16}, {12, 12}}, {{16, 5}}},
        {"chevron.up.circle.fill", {{16, 12}}, {{16, 5}, {16, 19}}},
        {"chevron.down.circle.fill", {{16, 19}}, {{16, 5}, {16, 12}}},
        {"no.such.symbol.circle.fill", {}, {{16, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GTEST_SKIP returns from the test body, so the cases after this one do not run either.
        if (IconLoader::themeIconName(c.name)) GTEST_SKIP() << "an icon folder outside any theme has " << c.name;
        EXPECT_FALSE(IconLoader::fallsBackToMonogram(c.name));
        const QImage image = IconLoader::icon(c.name).pixmap(QSize(32, 32)).toImage();
        // The points are fixed coordinates in a 32 by 32 image and would fall elsewhere on the
        // shape at another size.
        ASSERT_EQ(image.size(), QSize(32, 32));
        // The corner lies outside a disc, but would be filled in a square.
        EXPECT_LT(qAlpha(image.pixel(1, 1)), 64) << "round";
        for (const QPoint& p : c.cut) EXPECT_LT(qAlpha(image.pixel(p)), 64) << p.x() << "," << p.y();
        for (const QPoint& p : c.solid) EXPECT_GT(qAlpha(image.pixel(p)), 200) << p.x() << "," << p.y();
    }
    EXPECT_NE(IconLoader::icon("no.such.symbol.circle.fill").pixmap(QSize(32, 32)).toImage(),
              IconLoader::monogram("no.such.symbol.circle.fill").pixmap(QSize(32, 32)).toImage());
}

// Run again at a scale factor of 2 (tests/CMakeLists.txt), where an icon
// theme picks its pictures by device pixels.
TEST(IconLoaderAtScaleTest, ASymbolStaysOneColourWhereTheThemeHasAColouredPictureAtTheDeviceSize) {
    // A theme as Breeze has some names: a black symbol at 16 px, a
    // full-colour picture at 32.
    const testing::ScratchFolder folder;
    const std::filesystem::path theme = folder.path() / "quorvale-test-theme";
    // The folder names must match the Directories entry in index.theme, through which Qt finds the
    // pictures.
    std::filesystem::create_directories(theme / "16");
    std::filesystem::create_directories(theme / "32");
    std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Test\nDirectories=16,32\n"
                                            "[16]\nSize=16\nType=Fixed\n[32]\nSize=32\nType=Fixed\n";
    QImage symbol(16, 16, QImage::Format_ARGB32);
    symbol.fill(Qt::transparent);
    for (int y = 3; y < 13; ++y) {
        // An opaque 10 by 10 square, from 3 to 12 each way, inside a transparent margin.
        for (int x = 3; x < 13; ++x) symbol.setPixel(x, y, qRgba(0x23, 0x26, 0x29, 255));
    }
    ASSERT_TRUE(symbol.save(QString::fromStdString((theme / "16" / "quorvale-test-stack.png").string())));
    QImage picture(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        // Two colours, split at x = 16, neither of them the tint, so this picture showing through
        // untinted would be noticed.
        for (int x = 0; x < 32; ++x) picture.setPixel(x, y, x < 16 ? qRgb(0x3d, 0xae, 0xe9) : qRgb(0xf6, 0x74, 0x00));
    }
    ASSERT_TRUE(picture.save(QString::fromStdString((theme / "32" / "quorvale-test-stack.png").string())));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(folder.path().string())});
    QIcon::setThemeName(QStringLiteral("quorvale-test-theme"));

    // The sidebar's size for its icons.
    const QColor colour(0x10, 0x80, 0x40);
    // At a scale factor of 2 these 18 px are 36 device pixels, nearer to the 32 px picture than to
    // the 16 px symbol; at 1 they are nearer to the symbol.
    const QImage tinted = IconLoader::tinted(QIcon::fromTheme(QStringLiteral("quorvale-test-stack")), QSize(18, 18),
                                             colour)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    // Restored before the pixel checks, because a failing ASSERT_EQ returns at once and would
    // leave the test theme set for later tests.
    QIcon::setThemeName(name);
    QIcon::setThemeSearchPaths(paths);
    int visible = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb pixel = tinted.pixel(x, y);
            // Partly transparent pixels are passed over: their colour can shift by rounding when
            // alpha is multiplied in and out, so an exact comparison suits opaque ones only.
            if (qAlpha(pixel) < 255) continue;
            ++visible;
            ASSERT_EQ(QColor(pixel).rgb(), colour.rgb()) << "at " << x << "," << y << " of " << tinted.width();
        }
    }
    // Without this, a wholly transparent result would pass, as the loop would have compared
    // nothing.
    EXPECT_GT(visible, 0);
}

}  // namespace
}  // namespace quorvale
