// The layout builder on the real desktop: opened with its shortcut, a name typed, three panes drawn on the canvas
// with the mouse, a shortcut recorded and the layout saved with Return; the shortcut then puts three real windows
// into the three panes of the main display.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "customlayouts/custom_layout_store.h"
#include "platform/user_defaults.h"
#include "ui/kit_banner.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// Ctrl+Alt+Shift+J: neither openbox nor xfwm4 binds it out of the box, and
// the program has no default on it.
constexpr const char* kLayoutKeys = "ctrl+alt+shift+j";
constexpr const char* kNewLayoutKeys = "ctrl+alt+l";

// Where the builder's parts lie, in points from its window's edges, with the
// usage tip dismissed: the right column begins after the 340-point column
// and its divider and is padded 20 across and 10 down; in it the section
// title, the canvas and the row of Add Pane, 15 apart, above the 60-point
// footer. The canvas's panes lie in its inner area, 16 points inside it; a
// corner is grabbed 18 points inside the pane's corner. The title's and the
// row's heights follow the fonts: snapping to halves and to the other panes'
// edges absorbs a few points of difference.
constexpr int kWindowWidth = 920;
constexpr int kWindowHeight = 560;
constexpr int kRightColumnLeft = 341;
constexpr int kSidePadding = 20;
constexpr int kEdgePadding = 10;
constexpr int kSpacing = 15;
constexpr int kFooterHeight = 60;
constexpr int kTitleHeight = 26;
constexpr int kAddPaneRowHeight = 25;
constexpr int kAddPaneInset = 30;
constexpr int kCanvasPadding = 16;
constexpr int kCornerInset = 18;

// The canvas and Add Pane's middle in a builder window of `width` × `height`.
struct BuilderPlaces {
    int canvasLeft = 0;
    int canvasTop = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int addPaneX = 0;
    int addPaneY = 0;

    static BuilderPlaces of(int width, int height) {
        const int rowBottom = height - kFooterHeight - kEdgePadding;
        BuilderPlaces places;
        places.canvasLeft = kRightColumnLeft + kSidePadding;
        places.canvasTop = kEdgePadding + kTitleHeight + kSpacing;
        places.canvasWidth = width - kSidePadding - places.canvasLeft;
        places.canvasHeight = rowBottom - kAddPaneRowHeight - kSpacing - places.canvasTop;
        places.addPaneX = places.canvasLeft + kAddPaneInset;
        places.addPaneY = rowBottom - kAddPaneRowHeight / 2;
        return places;
    }

    // The window-relative point of the canvas fraction (x, y), y up.
    std::pair<int, int> at(double x, double y) const {
        return {static_cast<int>(canvasLeft + kCanvasPadding + x * innerWidth() + 0.5),
                static_cast<int>(canvasTop + kCanvasPadding + (1 - y) * innerHeight() + 0.5)};
    }
    double innerWidth() const { return canvasWidth - 2 * kCanvasPadding; }
    double innerHeight() const { return canvasHeight - 2 * kCanvasPadding; }
};

// A window's size and place on the root, and whether it is drawn fully opaque.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool opaque = false;

    friend bool operator==(const Placement&, const Placement&) = default;
};

class LayoutBuilderProgramTest : public ProgramTest {
protected:
    LayoutBuilderProgramTest() : ProgramTest("quorvale-layout-builder-test") {}

    std::optional<Placement> placementOf(std::uint32_t window) {
        X11Connection& x = desk_->connection();
        const std::optional<Rect> area = rootAreaOf(x, window);
        if (!area) return std::nullopt;
        return Placement{static_cast<int>(area->x()), static_cast<int>(area->y()), static_cast<int>(area->width()),
                         static_cast<int>(area->height()), fullyOpaque(x, window)};
    }

    // Waits until the window has popped in: it shows transparent, is placed,
    // then fades in while it grows to its size. Its placement then, or none.
    std::optional<Placement> settledPlacement(std::uint32_t window) {
        std::optional<Placement> last;
        std::optional<Placement> now;
        const bool settled = eventually([&] {
            last = std::exchange(now, placementOf(window));
            return now && now == last && now->opaque && now->width == kWindowWidth && now->height == kWindowHeight;
        });
        if (!settled) return std::nullopt;
        return now;
    }

    // Presses at `from`, moves in four steps to `from` + (dx, dy) and lets
    // go: a drag as the pointer makes it, in absolute moves.
    void drag(std::uint32_t window, std::pair<int, int> from, int dx, int dy) {
        const std::string id = std::to_string(window);
        std::vector<std::string> command{"xdotool", "mousemove", "--window", id, std::to_string(from.first),
                                         std::to_string(from.second), "mousedown", "1"};
        for (int step = 1; step <= 4; ++step) {
            command.insert(command.end(), {"mousemove", "--window", id, std::to_string(from.first + dx * step / 4),
                                           std::to_string(from.second + dy * step / 4)});
        }
        command.insert(command.end(), {"mouseup", "1"});
        EXPECT_EQ(runToEnd(command), 0);
    }

    void click(std::uint32_t window, int x, int y) {
        EXPECT_EQ(runToEnd({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                            std::to_string(y), "click", "1"}),
                  0);
    }

    // The usable area of the main display, in accessibility space (y down).
    Rect usableAreaOfMainDisplay() {
        const std::optional<ScreenInfo> main = desk_->screens().mainScreen();
        EXPECT_TRUE(main);
        if (!main) return Rect::null();
        const double height = desk_->screens().screens().front().frame.height();
        const Rect& v = main->visibleFrame;
        return Rect(v.x(), height - v.maxY(), v.width(), v.height());
    }

    // The test client's windows, front to back, as the window server lists them.
    std::vector<AXElement> frontToBack(pid_t pid) const {
        std::vector<AXElement> windows;
        for (const auto& entry : desk_->windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
            if (entry.ownerPid == pid) windows.push_back(AXElement{pid, entry.windowNumber});
        }
        return windows;
    }

    // The names and panes of the layouts the program stored, for failure messages.
    std::string storedLayouts() const {
        const UserDefaults stored(home_ / ".config" / "quorvale" / "defaults.json");
        const auto data = stored.data(CustomLayoutStore::key);
        if (!data) return "none";
        const Json list = Json::parse(data->begin(), data->end(), nullptr, false);
        if (!list.is_array()) return "unreadable";
        std::string text;
        for (const Json& layout : list) text += " " + layout.value("name", "") + " " + layout.value("panes", Json()).dump();
        return text;
    }
};

TEST_F(LayoutBuilderProgramTest, AThreePaneLayoutDrawnAndSavedPutsThreeWindowsInItsPanesWithItsShortcut) {
    {
        // The usage tip seen before: its height, which follows the fonts, is no part of where the canvas lies.
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        settings.setBool(bannerKeys::layoutBuilderUsage, true);
        ASSERT_TRUE(settings.synchronize());
    }
    EXPECT_EQ(runToEnd({"xdotool", "mousemove", "400", "400"}), 0);
    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);

    const std::optional<std::uint32_t> builder = pressUntilWindowTitled(kNewLayoutKeys, "New Layout");
    ASSERT_TRUE(builder) << kNewLayoutKeys << " never opened a window titled \"New Layout\"";
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == program_;
    })) << "the builder did not come to the front";
    const std::optional<Placement> placed = settledPlacement(*builder);
    ASSERT_TRUE(placed) << "the builder never stood still at " << kWindowWidth << " x " << kWindowHeight
                        << ", fully opaque";
    const BuilderPlaces places = BuilderPlaces::of(placed->width, placed->height);

    const std::string way = "\"Desk\" typed into the name field, the first pane's top-right corner dragged to the "
                            "middle, Add Pane clicked and its pane dragged to the top-right and resized by its "
                            "bottom-left corner, Add Pane again and its pane dragged to the bottom-right and resized "
                            "by its top-left corner, Tab to the recorder, Return, " +
                            std::string(kLayoutKeys) + ", Shift+Tab back to the name field and Return";
    // The name field is the first of the window's Tab stops, so it has the
    // focus once the window is in front, and the form sends it there again
    // a moment after showing. The canvas and Add Pane take no focus: it
    // stays there through the drags.
    EXPECT_EQ(runToEnd({"xdotool", "type", "Desk"}), 0);

    const auto at = [&](double x, double y) { return places.at(x, y); };
    const auto dx = [&](double fraction) { return static_cast<int>(fraction * places.innerWidth()); };
    const auto dy = [&](double fraction) { return static_cast<int>(-fraction * places.innerHeight()); };
    const auto corner = [](std::pair<int, int> point, int towardX, int towardY) {
        return std::pair<int, int>{point.first + towardX * kCornerInset, point.second + towardY * kCornerInset};
    };

    // The whole-canvas pane becomes the left half by its top-right corner.
    drag(*builder, corner(at(1, 1), -1, 1), dx(-0.5), 0);
    // A new pane lands at (0.2, 0.2, 0.4, 0.6). A move snaps the edges that
    // lead it: grabbed where it does not overlap the left half, it goes
    // right and up until it meets the canvas's top-right corner, then its
    // bottom-left corner goes to the middle, (0.5, 0.5).
    click(*builder, places.addPaneX, places.addPaneY);
    drag(*builder, at(0.575, 0.38), dx(0.4), dy(0.2));
    drag(*builder, corner(at(0.6, 0.4), 1, -1), dx(-0.1), dy(0.1));
    // The next one goes right and down to the bottom-right corner, and its
    // top-left corner to the middle.
    click(*builder, places.addPaneX, places.addPaneY);
    drag(*builder, at(0.575, 0.38), dx(0.4), dy(-0.2));
    drag(*builder, corner(at(0.6, 0.6), 1, 1), dx(-0.1), dy(-0.1));

    // From the name field, Tab reaches the recorder, which Return sets
    // recording; Return on the name field then saves.
    EXPECT_EQ(runToEnd({"xdotool", "key", "Tab", "Return"}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", kLayoutKeys}), 0);
    EXPECT_EQ(runToEnd({"xdotool", "key", "shift+Tab", "Return"}), 0);
    ASSERT_TRUE(eventually([&] { return !programWindowTitled("New Layout"); }, 10000ms))
        << "after " << way << ", the builder is still open; the stored layouts are " << storedLayouts();

    // Three windows on the main display, and the new shortcut.
    const Client client = launch({"--class", "quorvale-builder-test", "--windows", "3", "--geometry", "500x400+100+100"}, 3);
    const std::vector<AXElement> order = frontToBack(client.pid);
    ASSERT_EQ(order.size(), 3u);
    ASSERT_TRUE(desk_->applications().activate(client.pid));
    const Rect u = usableAreaOfMainDisplay();
    const Rect left(u.x(), u.y(), u.width() / 2, u.height());
    const Rect upperRight(u.x() + u.width() / 2, u.y(), u.width() / 2, u.height() / 2);
    const Rect lowerRight(u.x() + u.width() / 2, u.y() + u.height() / 2, u.width() / 2, u.height() / 2);
    press(kLayoutKeys);
    EXPECT_TRUE(eventually([&] {
        return frame(order[0]).isClose(left, 1.0) && frame(order[1]).isClose(upperRight, 1.0) &&
               frame(order[2]).isClose(lowerRight, 1.0);
    })) << "after " << way << ", " << kLayoutKeys << " left the windows at " << frame(order[0]) << ", "
        << frame(order[1]) << " and " << frame(order[2]) << ", not " << left << ", " << upperRight << " and "
        << lowerRight << "; the stored layouts are " << storedLayouts();

    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
    EXPECT_EQ(errorsBesideTrayNotice(home_ / "errors"), "");
}

}  // namespace
}  // namespace quorvale::testing
