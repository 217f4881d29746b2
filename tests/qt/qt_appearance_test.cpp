// The desktop's appearance on Qt where no portal answers: the application
// palette decides, and its changes are announced.
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/qt/qt_appearance.h"

namespace quorvale {
namespace {

namespace names = notification_names;

// Checks how the Qt appearance reads dark mode and accent color from the application palette, and
// which notifications follow a palette change. Each test sets a light palette before it builds the
// appearance, then reads the values or swaps the palette under it. A recorder subscribed to the
// same center notes every post it hears together with isDark() at that moment. The palette belongs
// to the whole process, so the fixture saves it before a test and puts it back afterwards.
QPalette paletteWith(QColor window, QColor highlight) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

// Records the appearance notifications in order, with what the appearance
// read at the moment each was posted.
struct Recorder {
    explicit Recorder(NotificationCenter& center, const Appearance& appearance) {
        for (const char* name :
             {names::interfaceThemeChanged, names::colorPreferencesChanged, names::systemColorsDidChange}) {
            // The callback holds this recorder's address and a reference to the appearance, so the
            // recorder must not be copied or moved and the appearance has to outlive the
            // subscriptions.
            tokens.push_back(center.addObserver(name, [this, name, &appearance](const Notification&) {
                posted.push_back(name);
                darkWhenPosted.push_back(appearance.isDark());
            }));
        }
    }
    std::vector<std::string> posted;
    std::vector<bool> darkWhenPosted;
    std::vector<ObserverToken> tokens;
};

class QtAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { original = QGuiApplication::palette(); }
    void TearDown() override { QGuiApplication::setPalette(original); }
    QPalette original;
};

TEST_F(QtAppearanceTest, WithoutAPortalThePaletteWindowLightnessDecides) {
    QGuiApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(0, 120, 215)));
    NotificationCenter center;
    qt::QtAppearance appearance(center);
    EXPECT_FALSE(appearance.portalAnswers());
    EXPECT_FALSE(appearance.isDark());
    ASSERT_TRUE(appearance.accentColor().has_value());
    // Accent components run from 0 to 1, so a highlight blue of 215 reads as about 0.843.
    EXPECT_NEAR(appearance.accentColor()->blue, 215.0 / 255.0, 1e-6);
    // Nobody asked for less motion, so windows animate.
    EXPECT_FALSE(appearance.reduceMotion());
}

TEST_F(QtAppearanceTest, APaletteChangeFlipsDarkAndPostsOnceTheValueReadsBack) {
    QGuiApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(0, 120, 215)));
    NotificationCenter center;
    qt::QtAppearance appearance(center);
    Recorder recorder(center, appearance);

    // Only the window color moves, so the theme notification is expected alone. No event loop runs
    // before the checks: the change has to arrive within setPalette itself.
    QGuiApplication::setPalette(paletteWith(QColor(30, 30, 34), QColor(0, 120, 215)));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(recorder.posted, std::vector<std::string>{names::interfaceThemeChanged});
    // True here means the new value was already in place when observers were called.
    EXPECT_EQ(recorder.darkWhenPosted, std::vector<bool>{true});

    recorder.posted.clear();
    // The window stays dark and only the highlight differs, which gives the two color
    // notifications in this order and no theme one.
    QGuiApplication::setPalette(paletteWith(QColor(30, 30, 34), QColor(200, 40, 90)));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(recorder.posted,
              (std::vector<std::string>{names::colorPreferencesChanged, names::systemColorsDidChange}));
    EXPECT_NEAR(appearance.accentColor()->red, 200.0 / 255.0, 1e-6);

    // A palette change that changes neither says nothing.
    recorder.posted.clear();
    QPalette same = QGuiApplication::palette();
    same.setColor(QPalette::ToolTipBase, QColor(1, 2, 3));
    QGuiApplication::setPalette(same);
    EXPECT_TRUE(recorder.posted.empty());
}

}  // namespace
}  // namespace quorvale
