// The program's tray icon on a real panel: seen on tint2 light and dark, with no colour-scheme portal, whether
// the panel comes before or after the program; its menu opened beside it on a panel at the bottom and at the top,
// and closed by a second click on it; and, with no tray at all, the one notice that says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/color.h"
#include "shell/tray_absence_notice.h"
#include "support/contrast.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

struct PanelCase {
    const char* name;
    // The panel's colour, as tint2 is told it.
    std::uint8_t red, green, blue;
    // Whether the panel starts after the program, as it may at login.
    bool panelComesLater;
};

void PrintTo(const PanelCase& panel, std::ostream* out) { *out << panel.name; }

class TrayProgramTest : public ProgramTest {
protected:
    TrayProgramTest() : ProgramTest("quorvale-tray-test") {}

    // The program as a plain openbox or xfwm4 session runs it: no session
    // bus, so no desktop portal to tell it a colour scheme.
    pid_t startWithoutPortal() {
        return startInHome(home_ / "errors", {}, {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
    }

    // tint2 with one panel of `panel`'s colour along the bottom holding only
    // the system tray, reserving no room, its colour drawn as given.
    pid_t startTint2(const PanelCase& panel) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", panel.red, panel.green, panel.blue);
        return startTint2(colour, "bottom", "none");
    }

    // tint2 with one panel of `colour` ("#rrggbb") along the `edge` ("bottom"
    // or "top") holding only the system tray; a `strut` policy of "none"
    // reserves no room, "follow_size" the panel's height, as a desktop's
    // panel does.
    pid_t startTint2(const std::string& colour, const std::string& edge, const std::string& strut) {
        const auto config = home_ / "tint2rc";
        std::ofstream(config) << "rounded = 0\nborder_width = 0\nbackground_color = " << colour
                              << " 100\nborder_color = #000000 0\n"
                                 "panel_items = S\npanel_size = 100% 32\npanel_position = "
                              << edge
                              << " center horizontal\n"
                                 "panel_background_id = 1\npanel_layer = top\npanel_dock = 0\nstrut_policy = "
                              << strut
                              << "\nwm_menu = 0\nautohide = 0\ndisable_transparency = 1\n"
                                 "systray_padding = 4 0 4\nsystray_background_id = 0\nsystray_icon_size = 22\n"
                                 "systray_icon_asb = 100 0 0\n";
        return startChild({"tint2", "-c", config.string()});
    }

    // Whether the program still runs; one that has ended is reaped.
    bool programRuns() {
        if (program_ <= 0) return false;
        if (::waitpid(program_, nullptr, WNOHANG) == 0) return true;
        program_ = 0;
        return false;
    }

    // The screen's pixels in `area` of the root window, row by row, as the
    // X server has them; empty when it cannot say.
    std::vector<Color> screenPixels(const Rect& area) {
        const std::vector<std::uint32_t> read = rootPixels(desk_->connection().xcb(), desk_->connection().root(), area);
        if (read.empty()) ADD_FAILURE() << "the screen's pixels could not be read";
        std::vector<Color> pixels;
        for (const std::uint32_t rgb : read) {
            pixels.push_back(Color::srgb((rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0));
        }
        return pixels;
    }

    // Whether `file` holds the whole notice that no tray runs.
    static bool holdsTrayNotice(const std::string& errors) {
        return errors.find(std::string("quorvale: ") + trayAbsenceHeadline + "\n") != std::string::npos;
    }
};

class TrayIconOnPanelTest : public TrayProgramTest, public ::testing::WithParamInterface<PanelCase> {};

// The icon is told nothing of the panel's colour (XEmbed has no word for
// it, and no portal says whether the desktop is dark): it must show on
// either. Its pixels are compared with the panel's as the screen has them.
TEST_P(TrayIconOnPanelTest, TheIconStandsOutFromThePanel) {
    const PanelCase& panel = GetParam();
    // tint2 takes seconds to claim the tray on a busy machine; the program
    // rightly tells of no tray when none came within its wait. So a panel
    // that runs first is running before the program starts, and for one that
    // comes later the notice is judged by when it came.
    if (!panel.panelComesLater) {
        ASSERT_GT(startTint2(panel), 0);
        ASSERT_TRUE(eventually([&] { return trayRuns(); }, 60000ms)) << "tint2 never claimed the tray";
    }
    program_ = startWithoutPortal();
    ASSERT_GT(program_, 0);
    const auto programStarted = std::chrono::steady_clock::now();
    std::optional<bool> trayCameWithinTheWait = true;
    if (panel.panelComesLater) {
        // Once the program has claimed its display, as it does first.
        ASSERT_TRUE(eventually([&] {
            return std::filesystem::exists(runtime_ / "quorvale" / ("instance-" + std::string(std::getenv("DISPLAY")) + ".sock"));
        }, 10000ms));
        ASSERT_GT(startTint2(panel), 0);
        ASSERT_TRUE(eventually([&] { return trayRuns(); }, 60000ms)) << "tint2 never claimed the tray";
        // A second either side of the wait's end is too close to tell.
        const auto came = std::chrono::steady_clock::now() - programStarted;
        if (came + 1s < TrayAbsenceNotice::wait) {
            trayCameWithinTheWait = true;
        } else if (came > TrayAbsenceNotice::wait + 1s) {
            trayCameWithinTheWait = false;
        } else {
            trayCameWithinTheWait.reset();
        }
    }

    std::optional<Rect> slot;
    ASSERT_TRUE(eventually([&] { return (slot = trayIconOf(desk_->connection(), program_)).has_value(); }, 10000ms))
        << "tint2 did not take the icon in";
    // The icon draws itself once shown, and the panel may place it again
    // just after taking it in: its pixels are read until they settle.
    const Color background = Color::srgb(panel.red / 255.0, panel.green / 255.0, panel.blue / 255.0);
    std::size_t standingOut = 0;
    Color corner;
    EXPECT_TRUE(eventually([&] {
        slot = trayIconOf(desk_->connection(), program_).value_or(*slot);
        const std::vector<Color> pixels = screenPixels(*slot);
        if (pixels.empty()) return false;
        corner = pixels.front();
        standingOut = pixelsStandingOut(pixels, background);
        return standingOut >= 30;
    })) << standingOut << " of the icon's pixels stand out from the panel at " << slot->description();
    // The icon sits on the panel's own colour, not on a square of its own.
    EXPECT_LT(contrastRatio(corner, background), 1.1) << corner;

    EXPECT_TRUE(terminateProgram());
    if (trayCameWithinTheWait) {
        EXPECT_EQ(holdsTrayNotice(contents(home_ / "errors")), !*trayCameWithinTheWait)
            << (*trayCameWithinTheWait ? "a tray came within the program's wait, yet the program says none runs"
                                       : "no tray came within the program's wait, yet the program said nothing");
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, TrayIconOnPanelTest,
                         ::testing::Values(PanelCase{"Light", 0xf0, 0xf0, 0xf0, false},
                                           PanelCase{"DarkComingLater", 0x1e, 0x1e, 0x1e, true}),
                         [](const ::testing::TestParamInfo<PanelCase>& param) { return std::string(param.param.name); });

struct PanelEdgeCase {
    const char* name;
    // The edge as tint2 is told it.
    const char* edge;
    // Whether the menu belongs above the icon (else below it).
    bool menuAbove;
};

void PrintTo(const PanelEdgeCase& panel, std::ostream* out) { *out << panel.name; }

class TrayMenuOnPanelTest : public TrayProgramTest, public ::testing::WithParamInterface<PanelEdgeCase> {
protected:
    // Where the status menu is on the root: of the program's menus, the one
    // far taller than the icon's tooltip.
    std::optional<Rect> statusMenuArea() {
        for (const Rect& area : menuAreas()) {
            if (area.height() > 400) return area;
        }
        return std::nullopt;
    }
};

// A person opens the menu with a click on the icon and closes it with
// another a few pixels higher. With the menu's edge at the pointer, the
// second click met the menu's last item, "Quit Quorvale", and the program
// ended.
TEST_P(TrayMenuOnPanelTest, TheMenuLeavesTheIconUncoveredAndASecondClickOnTheIconClosesIt) {
    const PanelEdgeCase& panel = GetParam();
    ASSERT_GT(startTint2("#303030", panel.edge, "follow_size"), 0);
    ASSERT_TRUE(eventually([&] { return trayRuns(); }, 60000ms)) << "tint2 never claimed the tray";
    // The panel has reserved its room before the program starts, as on a
    // desktop.
    ASSERT_TRUE(eventually([&] {
        const std::vector<ScreenInfo> screens = desk_->screens().screens();
        return !screens.empty() && screens.front().visibleFrame.height() < screens.front().frame.height();
    }, 10000ms)) << "tint2's panel reserved no room on the " << panel.edge << " edge";
    program_ = startWithoutPortal();
    ASSERT_GT(program_, 0);

    ASSERT_TRUE(openTrayMenu());
    std::optional<Rect> menu;
    ASSERT_TRUE(eventually([&] { return (menu = statusMenuArea()).has_value(); }, 10000ms));
    const std::optional<Rect> icon = trayIconOf(desk_->connection(), program_);
    ASSERT_TRUE(icon) << "the icon went from the panel";
    EXPECT_FALSE(menu->intersects(*icon)) << "the menu at " << menu->description() << " covers the icon at "
                                          << icon->description();
    if (panel.menuAbove) {
        EXPECT_EQ(menu->maxY(), icon->minY()) << "the menu at " << menu->description()
                                              << " does not end at the top of the icon at " << icon->description();
    } else {
        EXPECT_EQ(menu->minY(), icon->maxY()) << "the menu at " << menu->description()
                                              << " does not begin at the bottom of the icon at " << icon->description();
    }

    const int across = static_cast<int>(icon->midX());
    const int down = static_cast<int>(icon->midY());
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", std::to_string(across), std::to_string(down - 3), "click", "1"}), 0);
    EXPECT_TRUE(eventually([&] { return !statusMenuArea(); }, 10000ms))
        << "a second click on the icon left the menu open";
    // The program took the click as a click beside its menu: it runs, and
    // the next click opens the menu again.
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", std::to_string(across), std::to_string(down), "click", "1"}), 0);
    EXPECT_TRUE(eventually([&] { return statusMenuArea().has_value() || !programRuns(); }, 10000ms));
    ASSERT_TRUE(programRuns()) << "the second click on the icon ended the program";
    EXPECT_TRUE(statusMenuArea()) << "a third click on the icon opened no menu";
    press("Escape");
    EXPECT_TRUE(terminateProgram());
}

INSTANTIATE_TEST_SUITE_P(PanelEdges, TrayMenuOnPanelTest,
                         ::testing::Values(PanelEdgeCase{"Bottom", "bottom", true},
                                           PanelEdgeCase{"Top", "top", false}),
                         [](const ::testing::TestParamInfo<PanelEdgeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(TrayProgramTest, WithNoTrayTheProgramSaysSoOnceAndWhatStillWorks) {
    program_ = startWithoutPortal();
    ASSERT_GT(program_, 0);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(TrayAbsenceNotice::wait);
    ASSERT_TRUE(eventually([&] { return holdsTrayNotice(contents(home_ / "errors")); }, wait + 10000ms))
        << contents(home_ / "errors");
    EXPECT_TRUE(terminateProgram());

    const std::string errors = contents(home_ / "errors");
    EXPECT_EQ(occurrences(errors, trayAbsenceHeadline), 1u) << errors;
    // The notice's every line, and nothing else.
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "") << errors;
    EXPECT_NE(errors.find("quorvale:   still at hand: the hot keys ("), std::string::npos) << errors;
    EXPECT_NE(errors.find("quorvale:   for a tray: "), std::string::npos) << errors;
}

}  // namespace
}  // namespace quorvale::testing
