// The program at a scale factor of Qt's own on two monitors: each window and overlay, opened one after another, lies
// inside the usable area of the monitor the pointer is on.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/screens.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_migrations.h"
#include "shortcuts/shortcut_registry.h"
#include "support/stored_workspaces.h"
#include "x11/program_fixture.h"

namespace quorvale::testing {
namespace {

// A way of scaling the program's windows, as a user of a high-density
// monitor sets it.
struct Scaling {
    const char* name;
    // Device pixels to a logical pixel, as the program should end up with.
    double factor;
    Environment environment;
    // The X resources the desktop sets (xrdb), such as Xft.dpi; none when empty.
    const char* resources = "";
};
void PrintTo(const Scaling& scaling, std::ostream* out) { *out << scaling.name; }

// A space "Work" on ⌃⌥P, to switch to (its notice is a toast), and another,
// so that the cycle display has candidates.
constexpr const char* kScaledSpaces =
    R"({"spaces": [{"id": "3F2C1A7E-9B4D-4E8A-B6C5-2D1F0E9A8B7C", "name": "Work", "shortcutKeyCode": 35,)"
    R"( "shortcutModifiers": 786432}, {"id": "5A1E0C2B-2222-4E8A-B6C5-2D1F0E9A8B7C", "name": "Beta"}]})";
// ⌃⌥C for the cycle through the spaces: the key code of C, Control + Option.
constexpr std::uint16_t kCycleKeyCode = 8;

class ScaledPlacementProgramTest : public ProgramTest, public ::testing::WithParamInterface<Scaling> {
protected:
    ScaledPlacementProgramTest() : ProgramTest("quorvale-scaled-placement-test") {
        firstStart_ = true;
        // The resources stay on the desktop's server for every program that
        // starts after, so they are set on a desktop of the test's own.
        if (*GetParam().resources) useOwnDesktop();
    }

    // One window or overlay: how it is opened, and the title it shows.
    struct Opening {
        const char* what;
        std::string title;
        std::function<void()> open;
        // Undoes what opening left held (a key), once it was looked at.
        std::function<void()> after = {};
    };

    // The usable area, on the root (top-left origin, y down), of the
    // monitor that holds `pointer` (screen space), from the backend's
    // screens; the null rectangle when none holds it.
    Rect usableAreaAt(Point pointer) const {
        const std::vector<ScreenInfo> screens = desk_->screens().screens();
        if (screens.empty()) return Rect::null();
        const double primaryHeight = screens.front().frame.maxY();
        for (const ScreenInfo& screen : screens) {
            const Rect& v = screen.visibleFrame;
            if (screen.frame.contains(pointer)) return Rect(v.minX(), primaryHeight - v.maxY(), v.width(), v.height());
        }
        return Rect::null();
    }

    // A window of the program's, as it shows.
    struct Shown {
        xcb_window_t window = XCB_WINDOW_NONE;
        // Where it lies on the root, its window manager's frame included.
        Rect area;
    };

    // The program's window titled `title`: a managed window, else an
    // overlay. None while it does not show.
    std::optional<Shown> placed(const std::string& title) {
        if (const auto list = desk_->windowServer().onScreenWindows()) {
            for (const auto& entry : *list) {
                if (entry.ownerPid == program_ && entry.title == title) return Shown{entry.windowNumber, entry.bounds};
            }
        }
        X11Connection& x = desk_->connection();
        xcb_connection_t* c = x.xcb();
        X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            X11Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attributes || !attributes->override_redirect || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                ownerOf(c, children[i]) != program_) {
                continue;
            }
            X11Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
            const std::string shown = name ? std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                                         static_cast<std::size_t>(xcb_get_property_value_length(name.get())))
                                           : std::string();
            if (shown != title) continue;
            if (const std::optional<Rect> area = rootAreaOf(x, children[i])) return Shown{children[i], *area};
        }
        return std::nullopt;
    }

    // Whether `window` has come in all the way: an entrance ends fully
    // opaque, at its place and size.
    bool entered(xcb_window_t window) { return fullyOpaque(desk_->connection(), window); }

    // Presses `keys` until the program shows `title`.
    std::function<void()> pressing(std::string keys, std::string title) {
        return [this, keys = std::move(keys), title = std::move(title)] {
            pressUntil(keys, [&] { return placed(title).has_value(); }, 1000ms);
        };
    }
    std::function<void()> handingOver(std::string address) {
        return [this, address = std::move(address)] { handOverAddress(address, programEnvironment()); };
    }
    // Chooses the status menu's item `upward` steps up from its bottom.
    std::function<void()> fromTrayMenu(int upward) {
        return [this, upward] { chooseFromTrayMenuBottom(upward); };
    }
};

TEST_P(ScaledPlacementProgramTest, EveryWindowAndOverlayOpensInsideTheUsableAreaOfThePointersMonitor) {
    std::filesystem::create_directories(home_ / ".config" / "quorvale");
    std::ofstream(home_ / ".config" / "quorvale" / "spaces.json") << kScaledSpaces;
    {
        UserDefaults settings(home_ / ".config" / "quorvale" / "defaults.json");
        settings.setBool(shortcut_migrations::completedKey, true);
        settings.setObject(std::string(ShortcutRegistry::userDefaultsKeyPrefix) + "cycleSpaces",
                           Json(Shortcut(kCycleKeyCode, modifier::control | modifier::option)));
        ASSERT_TRUE(settings.synchronize());
    }
    // "Workspace 0", for Edit Workspace to open on.
    ASSERT_TRUE(storeWorkspaceList(home_ / ".config" / "quorvale" / "defaults.json", 1));
    if (*GetParam().resources) {
        ASSERT_EQ(runCommandLine("echo '" + std::string(GetParam().resources) + "' | xrdb -merge"), "");
    }
    startTray();
    // Every window opens on the monitor under the pointer: the right one at
    // first, the left one once the tray menu was used, whose icon is there.
    ASSERT_EQ(runToEnd({"xdotool", "mousemove", "2880", "540"}), 0);
    program_ = startInHome(home_ / "errors", {}, GetParam().environment);
    ASSERT_GT(program_, 0);

    const std::vector<Opening> openings{
        {"onboarding", "Quorvale", [] {}},
        {"the settings window", settingsTitle("General"), handingOver("quorvale://settings")},
        {"Save Workspace", "Save Workspace", handingOver("quorvale://workspace/save")},
        {"the layout builder", "New Layout", pressing("ctrl+alt+l", "New Layout")},
        {"the space form", "Add Space", pressing("ctrl+alt+n", "Add Space")},
        {"the manager", "Manage Workspaces", fromTrayMenu(5)},
        {"About", "About Quorvale", fromTrayMenu(7)},
        // Escape closes the palette, which fades out: the next opening must
        // not find the leaving one.
        {"the command palette", "Command Palette", handingOver("quorvale://palette"),
         [&] {
             press("Escape");
             EXPECT_TRUE(eventually([&] { return !placed("Command Palette"); }, 10000ms))
                 << "Escape did not close the command palette";
         }},
        {"Edit Workspace", "Edit Workspace",
         [&] {
             // The palette's first action on a workspace is Edit Workspace;
             // what is typed before the palette has the keyboard goes
             // elsewhere.
             handOverAddress("quorvale://palette", programEnvironment());
             ASSERT_TRUE(eventually([&] {
                 const std::optional<Shown> palette = placed("Command Palette");
                 return palette && hasInputFocus(palette->window);
             }, 10000ms)) << "the command palette did not open with the keyboard";
             EXPECT_EQ(runToEnd({"xdotool", "type", "Workspace 0"}), 0);
             press("ctrl+k");
             press("Return");
         }},
        {"the notice of a space switch", "Quorvale toast", pressing("ctrl+alt+p", "Quorvale toast")},
        {"the cycle display", "Quorvale cycle",
         [&] {
             // Control stays down across both presses, as a person holds it.
             EXPECT_EQ(runToEnd({"xdotool", "keydown", "ctrl"}), 0);
             EXPECT_EQ(runToEnd({"xdotool", "key", "alt+c"}), 0);
             EXPECT_EQ(runToEnd({"xdotool", "key", "alt+c"}), 0);
         },
         [&] { EXPECT_EQ(runToEnd({"xdotool", "keyup", "ctrl"}), 0); }},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.what);
        opening.open();
        const Rect area = usableAreaAt(desk_->screens().mouseLocation());
        ASSERT_FALSE(area.isNull()) << "the pointer is on no monitor";
        std::optional<Shown> shown;
        // Looked at once its entrance has ended, where it stays.
        const bool inside = eventually([&] {
            shown = placed(opening.title);
            return shown && entered(shown->window) && area.contains(shown->area);
        }, 10000ms);
        if (opening.after) opening.after();
        if (!shown) {
            ADD_FAILURE() << opening.what << " (\"" << opening.title << "\") did not show";
        } else {
            EXPECT_TRUE(inside) << opening.what << " lies at " << shown->area.description()
                                << ", not inside the usable area of the pointer's monitor " << area.description();
        }
        // The onboarding window, 680 points wide, shows the program is
        // scaled at all.
        if (shown && opening.title == "Quorvale") {
            EXPECT_GE(shown->area.width(), 680 * GetParam().factor) << "the program is not scaled";
        }
    }
    EXPECT_TRUE(terminateProgram()) << "the program did not end cleanly on SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Scalings, ScaledPlacementProgramTest,
                         ::testing::Values(Scaling{"Double", 2, {{"QT_SCALE_FACTOR", "2"}}},
                                           Scaling{"OneAndAHalf", 1.5, {{"QT_SCALE_FACTOR", "1.5"}}},
                                           Scaling{"XftDpi192", 2, {}, "Xft.dpi: 192"}),
                         [](const ::testing::TestParamInfo<Scaling>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvale::testing
