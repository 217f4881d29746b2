// The theme import window on the real desktop: opened from the settings window's Themes page, a theme's JSON typed
// into it with xdotool and imported with a click; the theme is applied and every open window of the program, the
// settings window and a layout builder window, is drawn in its window colour at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "themes/theme_manager.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// A window colour no built-in theme uses, for both appearances, so the
// desktop's light or dark look makes no difference.
constexpr std::uint32_t kWindowColour = 0x7A1F3D;
constexpr const char* kThemeJSON =
    R"({"name":"Ember Test","light":{"backgroundWindow":"#7A1F3D"},"dark":{"backgroundWindow":"#7A1F3D"}})";
constexpr const char* kNewLayoutKeys = "ctrl+alt+l";
// Themes is the fifth entry of the settings window's sidebar.
constexpr int kThemesEntry = 4;
// The import window's content is 680 × 440; Import is the footer's last
// button, its middle 48 points in from the right edge and 30 up from the
// bottom (the footer is 60 high).
constexpr int kImportX = 680 - 48;
constexpr int kImportY = 440 - 30;
// The Themes page's "Import Theme…" button ends its header row, 16 points in
// from the page's top and right edges beside the scroll bar; its middle lies
// about 70 points in from the window's right edge and 30 down.
constexpr int kPageImportInsetX = 70;
constexpr int kPageImportY = 30;
// A window counts as drawn in the theme's colour when at least this share of
// its area shows it: its background around the controls.
constexpr double kColouredShare = 0.2;

class ThemeImportProgramTest : public ProgramTest {
protected:
    ThemeImportProgramTest() : ProgramTest("quorvale-theme-import-test") {}

    std::optional<Rect> areaOf(std::uint32_t window) { return rootAreaOf(desk_->connection(), window); }

    // The share of the window's area on screen (read from the root, as a
    // person sees it) drawn in `colour`.
    double shareIn(std::uint32_t window, std::uint32_t colour) {
        const std::optional<Rect> area = areaOf(window);
        if (!area) return 0;
        const std::vector<std::uint32_t> pixels = rootPixels(desk_->connection().xcb(), desk_->connection().root(), *area);
        if (pixels.empty()) return 0;
        return static_cast<double>(std::count(pixels.begin(), pixels.end(), colour)) / static_cast<double>(pixels.size());
    }

    void click(std::uint32_t window, int x, int y) {
        EXPECT_EQ(runToEnd({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                            std::to_string(y), "click", "1"}),
                  0);
    }

    bool inFront() {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    }
};

TEST_F(ThemeImportProgramTest, ATypedThemeImportedThroughTheWindowRestylesEveryOpenWindow) {
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", "400", "400"}), 0);
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);

    // A second window of the program, on the other monitor, away from the settings window.
    const std::optional<std::uint32_t> builder = pressUntilWindowTitled(kNewLayoutKeys, "New Layout");
    ASSERT_TRUE(builder) << kNewLayoutKeys << " never opened a window titled \"New Layout\"";
    EXPECT_EQ(runToEnd({"xdotool", "windowmove", "--sync", std::to_string(*builder), "2400", "200"}), 0);

    ASSERT_TRUE(openSettingsByAddress());
    const std::optional<std::uint32_t> settings = settingsWindowInFront();
    ASSERT_TRUE(settings);
    clickSidebarEntry(*settings, kThemesEntry);
    ASSERT_TRUE(eventually([&] { return programWindowTitled("Themes") == settings; }))
        << "a click on the Themes entry did not retitle the settings window";
    EXPECT_EQ(shareIn(*settings, kWindowColour), 0.0) << "the settings window shows the test colour before the import";
    EXPECT_EQ(shareIn(*builder, kWindowColour), 0.0) << "the builder shows the test colour before the import";

    const std::optional<Rect> settingsArea = areaOf(*settings);
    ASSERT_TRUE(settingsArea);
    std::optional<std::uint32_t> importWindow;
    click(*settings, static_cast<int>(settingsArea->width()) - kPageImportInsetX, kPageImportY);
    ASSERT_TRUE(eventually([&] { return (importWindow = programWindowTitled("Import Theme")).has_value(); }, 5000ms))
        << "a click " << kPageImportInsetX << " points in from the Themes page's right edge and " << kPageImportY
        << " down opened no window titled \"Import Theme\"";
    ASSERT_TRUE(eventually([&] {
        const std::optional<Rect> area = areaOf(*importWindow);
        return inFront() && area && area->width() == 680 && area->height() == 440;
    })) << "the import window did not come to the front at 680 x 440";

    // The editor has the focus when the window opens.
    EXPECT_EQ(runToEnd({"xdotool", "type", "--delay", "5", kThemeJSON}), 0);
    click(*importWindow, kImportX, kImportY);
    ASSERT_TRUE(eventually([&] { return !programWindowTitled("Import Theme"); }, 10000ms))
        << "after the theme's JSON was typed and Import clicked, the import window is still open";

    EXPECT_TRUE(eventually([&] {
        const Json stored = storedSettings();
        return stored.is_object() && stored.value(ThemeManager::selectedThemeIDKey, "").starts_with("custom.");
    }, 10000ms)) << "the imported theme was not selected: " << storedSettings().dump(2);
    double settingsShare = 0;
    double builderShare = 0;
    EXPECT_TRUE(eventually([&] {
        settingsShare = shareIn(*settings, kWindowColour);
        builderShare = shareIn(*builder, kWindowColour);
        return settingsShare >= kColouredShare && builderShare >= kColouredShare;
    }, 10000ms)) << "after the import, " << settingsShare * 100 << "% of the settings window and " << builderShare * 100
                 << "% of the builder show the theme's window colour #7A1F3D; at least " << kColouredShare * 100
                 << "% of each should";
}

}  // namespace
}  // namespace quorvale::testing
