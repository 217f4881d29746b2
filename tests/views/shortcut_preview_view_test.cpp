// The shortcut previews paint every action in the theme's hotkey colour and follow a theme change.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

#include "shortcuts/views/shortcut_preview_view.h"
#include "ui/views/styler.h"
#include "views/fixtures/shortcut_preview_samples.h"

namespace quorvale {
namespace {

// Checks the shortcut previews by rendering them and reading single pixels back. Each test builds
// its own ShownPreviews, which shows the grid and handles pending events before a preview is
// looked up by snap position. Sampled pixels are compared with the hotkey colour read from the
// grid or just assigned to it. The recolouring tests process events between the change and the
// sampling.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the watched widget still paints.
        return false;
    }
};

QColor pixel(QWidget* widget, int x, int y) { return widget->grab().toImage().pixelColor(x, y); }

// Opaque layers come out as the token itself, give or take rounding.
bool near(const QColor& a, const QColor& b) {
    // Alpha is ignored. One step of slack covers values such as 0.9 * 255 = 229.5, which can land
    // on 229 or 230.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

// Every preview, shown at the card size in the rig's theme.
struct ShownPreviews {
    ShownPreviews() {
        grid.show();
        QApplication::processEvents();
    }

    ShortcutPreviewView* of(SnapPosition::Case position) const {
        for (ShortcutPreviewView* preview : grid.previews()) {
            if (preview->preview().position() == SnapPosition(position)) return preview;
        }
        return nullptr;
    }

    // Declared before the grid, which is built from it and must be destroyed first.
    testing::ViewRig rig;
    testing::ShortcutPreviewGrid grid{rig};
};

TEST(ShortcutPreviewView, PaintsEveryActionAtTheCardSize) {
    ShownPreviews shown;
    ASSERT_EQ(shown.grid.previews().size(), testing::previewedActions().size());
    for (ShortcutPreviewView* preview : shown.grid.previews()) {
        EXPECT_EQ(preview->grab().toImage().size(), QSize(236, 140));
    }
    // The left half's region is solid in its middle; the right half is not.
    ShortcutPreviewView* leftHalf = shown.of(SnapPosition::leftHalf);
    ASSERT_NE(leftHalf, nullptr);
    const QColor hotkey = toQColor(shown.grid.colors().hotkeyColor.get());
    // In a 236 by 140 card, the left half spans x 0 to 118, so its middle is (59, 70); the right
    // half's is (177, 70).
    EXPECT_TRUE(near(pixel(leftHalf, 59, 70), hotkey)) << pixel(leftHalf, 59, 70).name().toStdString();
    EXPECT_FALSE(near(pixel(leftHalf, 177, 70), hotkey));
}

TEST(ShortcutPreviewView, ANewHotkeyColourRepaintsIt) {
    ShownPreviews shown;
    ShortcutPreviewView* fullscreen = shown.of(SnapPosition::fullscreen);
    ASSERT_NE(fullscreen, nullptr);
    PaintCounter counter;
    // Installed after the constructor handled events, so paints from the first showing are not
    // counted.
    fullscreen->installEventFilter(&counter);

    shown.grid.colors().hotkeyColor = Color::srgb(0.9, 0.1, 0.2);
    QApplication::processEvents();

    // Must come before pixel(), whose grab() sends paint events of its own.
    EXPECT_GT(counter.paints, 0);
    EXPECT_TRUE(near(pixel(fullscreen, 118, 70), QColor::fromRgbF(0.9f, 0.1f, 0.2f)));
}

TEST(ShortcutPreviewView, AnotherThemeRecoloursIt) {
    ShownPreviews shown;
    ShortcutPreviewView* fullscreen = shown.of(SnapPosition::fullscreen);
    ASSERT_NE(fullscreen, nullptr);
    const QColor before = toQColor(shown.grid.colors().hotkeyColor.get());

    shown.rig.selectTheme("catppuccin");
    shown.rig.setDark(true);
    QApplication::processEvents();

    const QColor after = toQColor(shown.grid.colors().hotkeyColor.get());
    // With near-equal colours, the last check would pass even without a repaint.
    ASSERT_FALSE(near(before, after)) << "the themes share their hotkey colour";
    EXPECT_TRUE(near(pixel(fullscreen, 118, 70), after));
}

}  // namespace
}  // namespace quorvale
