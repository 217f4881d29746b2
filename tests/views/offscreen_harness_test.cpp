// Tests of the view harness: widgets drawn on Qt's offscreen screen, and a throw-away home for the run.
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/user_defaults.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

// Pictures of views are taken from widgets shown on the offscreen screen: a
// shown widget must sit on a screen and draw what it was asked to.
TEST(OffscreenViews, AShownWidgetIsOnAScreenAndItsPictureHoldsWhatItDrew) {
    QWidget widget;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(12, 160, 90));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    widget.resize(120, 80);
    widget.show();

    ASSERT_NE(widget.windowHandle(), nullptr);
    ASSERT_NE(widget.windowHandle()->screen(), nullptr);
    EXPECT_FALSE(widget.windowHandle()->screen()->geometry().isEmpty());

    const QImage picture = widget.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(120, 80));
    for (const QPoint at : {QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2),
                            QPoint(picture.width() - 1, picture.height() - 1)}) {
        EXPECT_EQ(picture.pixelColor(at), QColor(12, 160, 90)) << at.x() << "," << at.y();
    }
}

// Views read and write the user's settings and files: during tests those are
// a throw-away home's, seen the same by our paths and by Qt's, and the
// standard user defaults never touch a file.
TEST(OffscreenViews, TheRunHasAThrowAwayHomeAndDefaultsInMemory) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path homePath = fs::weakly_canonical(home);
    const fs::path temporary = fs::weakly_canonical(fs::temp_directory_path());
    EXPECT_EQ(homePath.parent_path(), temporary);
    EXPECT_TRUE(fs::is_directory(homePath));
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        EXPECT_NE(homePath, fs::weakly_canonical(user->pw_dir));
    }

    EXPECT_EQ(fs::weakly_canonical(AppPaths().configFolder()).string().rfind(homePath.string(), 0), 0u);
    EXPECT_EQ(fs::weakly_canonical(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString()),
              homePath);

    UserDefaults::standard().setString("views.harness", "kept in memory");
    EXPECT_EQ(UserDefaults::standard().file(), std::nullopt);
    EXPECT_EQ(UserDefaults::standard().string("views.harness"), "kept in memory");
    EXPECT_FALSE(fs::exists(AppPaths().defaultsFile()));
    UserDefaults::standard().removeObject("views.harness");
}

}  // namespace
}  // namespace quorvale
