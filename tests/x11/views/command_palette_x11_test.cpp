// The command palette's window on a real X server: its rounded corners show what lies behind it, never black, and
// nothing behind shows through its panel; a click on the bare desktop hides it, whichever window keeps the focus.
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "palette/palette_rig.h"
#include "palette/views/command_palette_host.h"
#include "palette/views/command_palette_view.h"
#include "platform/x11/x11_attention_watch.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

std::string hex(std::uint32_t pixel) {
    std::ostringstream out;
    out << "#" << std::hex << pixel;
    return out.str();
}

class CommandPaletteX11Test : public X11ViewTest {
protected:
    void TearDown() override {
        host_.reset();
        attention_.reset();
        X11ViewTest::TearDown();
    }

    // The palette window's place on the root window, as the server has it.
    QRect placeOf(QWidget* window) const {
        const auto id = static_cast<xcb_window_t>(window->winId());
        X11Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(watcher_.get(), xcb_get_geometry(watcher_.get(), id), nullptr));
        if (!geometry) return {};
        return {rootPosition(id), QSize(geometry->width, geometry->height)};
    }

    // The palette as the program builds it, over the simulated services,
    // its window on this X server; it pops in at once.
    void makeHost() {
        view_ = std::make_unique<ViewRig>(StylerOptions{.compositing = desk_->compositingManagerRuns()});
        view_->appearance.setReduceMotion(true);
        ThemeColorService& colors = view_->makeColors();
        attention_ = std::make_unique<X11AttentionWatch>(desk_->connection());
        host_ = std::make_unique<CommandPaletteHost>(CommandPaletteHostParts{
            .services = [this] { return palette_.services(); },
            .styler = *view_->styler,
            .colors = colors,
            .logger = palette_.log().service(),
            .showSettings = {},
            .openEditor = {},
            .checkForUpdates = {},
            .quit = {},
            .attention = attention_.get(),
        });
    }

    // Shows the palette and waits until its window is on the screen; the
    // window, or null once a failure has said so.
    QWidget* showPalette() {
        host_->showCommandPalette();
        QWidget* window = host_->window();
        if (window == nullptr) {
            ADD_FAILURE() << "the palette made no window";
            return nullptr;
        }
        if (!waitFor([&] {
                return window->windowHandle() && window->windowHandle()->isExposed() && placeOf(window).isValid();
            })) {
            ADD_FAILURE() << "the palette's window was not shown";
            return nullptr;
        }
        return window;
    }

    PaletteRig palette_;
    std::unique_ptr<X11AttentionWatch> attention_;
    std::unique_ptr<ViewRig> view_;
    std::unique_ptr<CommandPaletteHost> host_;
};

TEST_F(CommandPaletteX11Test, ItsCornersShowWhatIsBehindAndNothingShowsThroughItsPanel) {
    // A white window under the palette's upper half, the desktop under its
    // lower half. The palette opens in the middle of the screen under the
    // pointer: the left one, 1920 × 1080.
    const Client backdrop = launch({"--title", "Palette backdrop", "--geometry", "900x260+510+180"});
    ASSERT_FALSE(backdrop.windows.empty());
    movePointer(QPoint(960, 540));
    const QRect expected(960 - CommandPaletteView::panelWidth / 2, 540 - CommandPaletteView::panelHeight / 2,
                         CommandPaletteView::panelWidth, CommandPaletteView::panelHeight);
    // What lies there before the palette comes, once the backdrop is drawn.
    const QRect around = expected.adjusted(-8, -8, 8, 8);
    ScreenPixels before;
    ASSERT_TRUE(waitFor([&] {
        before = screen(around);
        return before.valid() && before.at(around.topLeft() + QPoint(16, 16)) == 0xFFFFFFU;
    })) << "the backdrop window did not come under the palette's top-left corner";

    makeHost();
    QWidget* window = showPalette();
    ASSERT_NE(window, nullptr);
    const QRect place = placeOf(window);
    ASSERT_TRUE(around.contains(place)) << "the palette opened at (" << place.x() << ", " << place.y()
                                        << "), not in the middle of the screen under the pointer";

    // The three pixels at each corner's tip (and the one diagonally in)
    // lie outside the panel's rounded outline: they show what was there.
    // A pixel just inside the top edge is the panel's, once it is drawn.
    struct Corner {
        const char* name;
        QPoint tip;
        int dx;
        int dy;
    };
    const Corner corners[] = {{"top left", place.topLeft(), 1, 1},
                              {"top right", place.topRight(), -1, 1},
                              {"bottom left", place.bottomLeft(), 1, -1},
                              {"bottom right", place.bottomRight(), -1, -1}};
    const QPoint insideTop(place.left() + 40, place.top() + 3);
    std::string differences;
    const bool cornersShowBehind = waitFor([&] {
        const ScreenPixels now = screen(place);
        if (!now.valid() || now.at(insideTop) == before.at(insideTop)) {
            differences = "the panel was not drawn";
            return false;
        }
        differences.clear();
        for (const Corner& corner : corners) {
            for (const QPoint step : {QPoint(0, 0), QPoint(corner.dx, 0), QPoint(0, corner.dy),
                                      QPoint(2 * corner.dx, 2 * corner.dy)}) {
                const QPoint at = corner.tip + step;
                if (now.at(at) != before.at(at)) {
                    differences += std::string(" ") + corner.name + " (" + std::to_string(at.x()) + ", " +
                                   std::to_string(at.y()) + ") shows " + hex(now.at(at)) + " over " +
                                   hex(before.at(at)) + ";";
                }
            }
        }
        return differences.empty();
    });
    EXPECT_TRUE(cornersShowBehind) << differences;

    // The panel along its top edge, over the white window; then over the
    // desktop once that window has gone elsewhere: the same.
    std::vector<QPoint> edge;
    for (int x = place.left() + 24; x < place.right() - 24; x += 24) edge.emplace_back(x, place.top() + 3);
    const ScreenPixels overWindow = screen(place);
    ASSERT_TRUE(overWindow.valid());
    ASSERT_EQ(setFrame(backdrop.window(), Rect(2400, 600, 900, 260)), AXError::success);
    // The screen is drawn again where the window was, the palette's part
    // of it in the same pass.
    const QPoint uncovered(place.left() - 10, place.top() + 10);
    ScreenPixels overDesktop;
    ASSERT_TRUE(waitFor([&] {
        overDesktop = screen(place.adjusted(-10, 0, 0, 0));
        return overDesktop.valid() && overDesktop.at(uncovered) != 0xFFFFFFU;
    })) << "the backdrop window did not go";
    std::string changed;
    for (const QPoint& at : edge) {
        if (overDesktop.at(at) != overWindow.at(at)) {
            changed += " (" + std::to_string(at.x()) + ", " + std::to_string(at.y()) + ") " +
                       hex(overWindow.at(at)) + " became " + hex(overDesktop.at(at)) + ";";
        }
    }
    EXPECT_EQ(changed, "") << "what lies behind shows through the panel";
}

// xfwm4 leaves the focus where it was on a click on the desktop, so the
// palette's window is never deactivated: the click itself must hide it.
TEST_F(CommandPaletteX11Test, AClickOnTheBareDesktopHidesThePaletteWithItsSearchKept) {
    movePointer(QPoint(960, 540));
    makeHost();
    QWidget* window = showPalette();
    ASSERT_NE(window, nullptr);
    host_->palette()->setSearchText("left");

    // The middle of the right monitor, with nothing on it.
    const QPoint bare(2880, 540);
    movePointer(bare);
    X11Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(watcher_.get(), xcb_query_pointer(watcher_.get(), root_), nullptr));
    ASSERT_TRUE(pointer && pointer->child == XCB_WINDOW_NONE) << "a window lies at (2880, 540)";
    click(bare);
    EXPECT_TRUE(waitFor([&] { return !host_->isVisible(); })) << "the palette stayed shown";
    EXPECT_TRUE(waitFor([&] { return !viewable(static_cast<xcb_window_t>(window->winId())); }))
        << "the palette's window stayed on the screen";

    // Hidden, not dropped: the next show brings back what was typed.
    host_->showCommandPalette();
    ASSERT_NE(host_->palette(), nullptr);
    EXPECT_EQ(host_->palette()->state->searchText, "left");
}

}  // namespace
}  // namespace quorvale::testing
