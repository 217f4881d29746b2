// Icons by name: every own icon draws something, from the icon theme or as a
// monogram, never as an empty square.
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ui/own_icons.h"
#include "ui/views/icon_loader.h"

namespace quorvale {
namespace {

// Opaque pixels of the icon at 32 px within the given fraction of it.
int visiblePixels(const QIcon& icon, QRectF part = QRectF(0, 0, 1, 1)) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    const QRect area(qRound(part.x() * image.width()), qRound(part.y() * image.height()),
                     qRound(part.width() * image.width()), qRound(part.height() * image.height()));
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    return count;
}

TEST(IconLoaderTest, EveryOwnIconDrawsSomething) {
    IconLoader::prepareIconTheme();
    for (const std::string_view name : customIconNameList()) {
        const QIcon icon = IconLoader::icon(name);
        EXPECT_FALSE(icon.isNull()) << name;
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
    for (const Case& c : {Case{"LeftHalf", left, right}, Case{"RightHalf", right, left}, Case{"TopHalf", top, bottom},
                          Case{"BottomHalf", bottom, top}, Case{"LeftThird", left, right},
                          Case{"BottomRight", right, left}}) {
        const QIcon icon = IconLoader::icon(c.name);
        EXPECT_GT(visiblePixels(icon, c.fuller), 2 * visiblePixels(icon, c.emptier)) << c.name;
    }
}

TEST(IconLoaderTest, AnUnknownNameBecomesItsMonogram) {
    IconLoader::prepareIconTheme();
    EXPECT_EQ(IconLoader::themeIconName("no.such.symbol.anywhere"), std::nullopt);
    EXPECT_TRUE(IconLoader::fallsBackToMonogram("no.such.symbol.anywhere"));
    EXPECT_GT(visiblePixels(IconLoader::icon("no.such.symbol.anywhere")), 0);
    EXPECT_GT(visiblePixels(IconLoader::monogram("")), 0);
}

}  // namespace
}  // namespace quorvale
