// Icons by name: every own icon draws something, from the icon theme or as a
// monogram, never as an empty square.
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ui/own_icons.h"
#include "ui/views/icon_loader.h"

namespace quorvale {
namespace {

int visiblePixels(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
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
        EXPECT_TRUE(IconLoader::themeIconName(name).has_value()) << name;
    }
}

TEST(IconLoaderTest, AnUnknownNameBecomesItsMonogram) {
    IconLoader::prepareIconTheme();
    EXPECT_EQ(IconLoader::themeIconName("no.such.symbol.anywhere"), std::nullopt);
    EXPECT_GT(visiblePixels(IconLoader::icon("no.such.symbol.anywhere")), 0);
    EXPECT_GT(visiblePixels(IconLoader::monogram("")), 0);
}

}  // namespace
}  // namespace quorvale
