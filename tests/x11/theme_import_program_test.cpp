// The theme import window on the real desktop: opened from the settings window's Themes page, its design prompt
// copied to the session's clipboard with a click, a theme's JSON typed into it with xdotool and imported with a
// click; the theme is applied and every open window of the program, the settings window and a layout builder window,
// is drawn in its window colour at once. Five megabytes of theme pasted with Ctrl+V are refused with a message, and
// a snap key typed right after the paste moves its window at once.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <iostream>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "themes/theme_design_prompt.h"
#include "themes/theme_manager.h"
#include "x11/program_fixture.h"
#include "x11/user_keys.h"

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
// Copy Prompt ends the usage banner's text row, at the top of the import
// window's body (24 in from its edges): the banner's padding (12) is above
// it, and its close button (16) with the row's spacing (8) and the padding
// again to its right, so the button's top-right corner is 36 down and 620
// across. A point 12 in from that corner lies on it whatever the font.
constexpr int kCopyPromptX = 620 - 12;
constexpr int kCopyPromptY = 36 + 12;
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
// The import window's banner, inside its edges: below the body's padding
// (24) and above the banner's bottom, across the body.
const Rect kBannerBand(30, 28, 620, 30);
// The banner's redness (bannerRedness) rises by 25 or more when the error
// banner takes the usage banner's place, in every built-in theme's gallery
// pictures, light and dark.
constexpr double kRefusalRedShift = 15;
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

    // What the CLIPBOARD selection holds, asked for as UTF-8 text the way a
    // program pasting it asks, from a connection and window of the test's
    // own; none when it has no owner, or the owner gives no text within
    // `limit`.
    std::optional<std::string> clipboardText(std::chrono::milliseconds limit = 5000ms) {
        X11Connection& x = desk_->connection();
        const xcb_atom_t utf8 = x11Atom(x, "UTF8_STRING");
        const xcb_atom_t into = x11Atom(x, "QUORVALE_TEST_PASTE");
        OwnedXcbConnection c(xcb_connect(nullptr, nullptr));
        if (xcb_connection_has_error(c.get()) != 0) return std::nullopt;
        const xcb_window_t requestor = xcb_generate_id(c.get());
        xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, requestor, x.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_convert_selection(c.get(), requestor, x11Atom(x, "CLIPBOARD"), utf8, into, XCB_CURRENT_TIME);
        xcb_flush(c.get());
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c.get())) {
                const bool answer = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
                const xcb_atom_t property =
                    answer ? reinterpret_cast<xcb_selection_notify_event_t*>(event)->property : xcb_atom_t{XCB_ATOM_NONE};
                std::free(event);
                if (!answer) continue;
                if (property == XCB_ATOM_NONE) return std::nullopt;
                X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                    c.get(), xcb_get_property(c.get(), 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1U << 20),
                    nullptr));
                if (!reply || reply->type != utf8 || reply->format != 8) return std::nullopt;
                return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(c.get()) != 0) return std::nullopt;
            pollfd readable{xcb_get_file_descriptor(c.get()), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

    // How red the top band of the import window, where its banners show,
    // reads on screen: red less blue, averaged. The usage banner's fill is
    // tinted blue and the error banner's red, in every theme, so a refusal
    // shown there raises it by far more than kRefusalRedShift.
    double bannerRedness(std::uint32_t window) {
        const std::optional<Rect> area = areaOf(window);
        if (!area) return 0;
        const Rect band(area->x() + kBannerBand.x(), area->y() + kBannerBand.y(), kBannerBand.width(),
                        kBannerBand.height());
        const std::vector<std::uint32_t> pixels = rootPixels(desk_->connection().xcb(), desk_->connection().root(), band);
        if (pixels.empty()) return 0;
        double sum = 0;
        for (const std::uint32_t pixel : pixels) {
            sum += static_cast<double>((pixel >> 16) & 0xFF) - static_cast<double>(pixel & 0xFF);
        }
        return sum / static_cast<double>(pixels.size());
    }

    // Opens the settings window by its address and turns it to the Themes
    // page; the window, or nothing once a failure has said which step did
    // not happen.
    std::optional<std::uint32_t> openThemesPage() {
        if (!openSettingsByAddress()) {
            ADD_FAILURE() << "the settings address was not handed over";
            return std::nullopt;
        }
        const std::optional<std::uint32_t> settings = settingsWindowInFront();
        if (!settings) return std::nullopt;
        clickSidebarEntry(*settings, kThemesEntry);
        if (!eventually([&] { return programWindowTitled(settingsTitle("Themes")) == settings; })) {
            ADD_FAILURE() << "a click on the Themes entry did not retitle the settings window: "
                          << sidebarClick(*settings);
            return std::nullopt;
        }
        return settings;
    }

    // Clicks the Themes page's "Import Theme…" in the settings window shown
    // there; the import window once it is in front at its size, or nothing
    // once a failure has said which did not happen.
    std::optional<std::uint32_t> openImportWindow(std::uint32_t settings) {
        const std::optional<Rect> settingsArea = areaOf(settings);
        if (!settingsArea) {
            ADD_FAILURE() << "the settings window is gone";
            return std::nullopt;
        }
        std::optional<std::uint32_t> importWindow;
        click(settings, static_cast<int>(settingsArea->width()) - kPageImportInsetX, kPageImportY);
        if (!eventually([&] { return (importWindow = programWindowTitled("Import Theme")).has_value(); }, 5000ms)) {
            ADD_FAILURE() << "a click " << kPageImportInsetX << " points in from the Themes page's right edge and "
                          << kPageImportY << " down opened no window titled \"Import Theme\"";
            return std::nullopt;
        }
        if (!eventually([&] {
                const std::optional<Rect> area = areaOf(*importWindow);
                return inFront() && area && area->width() == 680 && area->height() == 440;
            })) {
            ADD_FAILURE() << "the import window did not come to the front at 680 x 440";
            return std::nullopt;
        }
        return importWindow;
    }

    // Types the test theme's JSON into the import window, whose editor has
    // the keyboard focus, and clicks Import; what went wrong, or nothing
    // once the window has closed and the theme is selected.
    std::optional<std::string> importTypedTheme(std::uint32_t importWindow) {
        EXPECT_EQ(runToEnd({"xdotool", "type", "--delay", "5", kThemeJSON}), 0);
        click(importWindow, kImportX, kImportY);
        if (!eventually([&] { return !programWindowTitled("Import Theme"); }, 10000ms)) {
            return "after the theme's JSON was typed and Import clicked, the import window is still open";
        }
        const bool selected = eventually([&] {
            const Json stored = storedSettings();
            return stored.is_object() && stored.value(ThemeManager::selectedThemeIDKey, "").starts_with("custom.");
        }, 10000ms);
        if (!selected) return "the imported theme was not selected: " + storedSettings().dump(2);
        return std::nullopt;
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
    // Moved once its entrance has ended: until then the program still puts
    // it in its place (shown transparent, then presented where it was
    // shown), and would take it back from the other monitor. Moved until it
    // is there: xdotool's --sync waits without end for a move the window
    // manager answers with none.
    ASSERT_TRUE(restingArea(*builder)) << "the builder window did not come to rest";
    ASSERT_TRUE(eventually([&] {
        EXPECT_EQ(runToEnd({"xdotool", "windowmove", std::to_string(*builder), "2400", "200"}), 0);
        const std::optional<Rect> area = areaOf(*builder);
        return area && area->minX() >= 1920;
    })) << "the builder window could not be moved onto the right monitor";

    const std::optional<std::uint32_t> settings = openThemesPage();
    ASSERT_TRUE(settings);
    EXPECT_EQ(shareIn(*settings, kWindowColour), 0.0) << "the settings window shows the test colour before the import";
    EXPECT_EQ(shareIn(*builder, kWindowColour), 0.0) << "the builder shows the test colour before the import";

    const std::optional<std::uint32_t> importWindow = openImportWindow(*settings);
    ASSERT_TRUE(importWindow);

    // Copy Prompt puts the whole prompt on the session's clipboard, where
    // the assistant's chat takes it from; it takes no focus from the editor.
    const std::string prompt = builtInThemeDesignPrompt();
    click(*importWindow, kCopyPromptX, kCopyPromptY);
    std::optional<std::string> copied;
    EXPECT_TRUE(eventually([&] { return (copied = clipboardText()) == prompt; }, 5000ms))
        << "after a click on Copy Prompt the clipboard holds "
        << (copied ? "\"" + copied->substr(0, 80) + "\"" : std::string("no text")) << ", not the prompt starting \""
        << prompt.substr(0, 80) << "\"";

    // The editor has the focus when the window opens.
    const std::optional<std::string> failed = importTypedTheme(*importWindow);
    ASSERT_FALSE(failed) << *failed;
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

TEST_F(ThemeImportProgramTest, AFiveMegabytePasteIsRefusedWithAMessageAndASnapKeyTypedRightAfterMovesItsWindowAtOnce) {
    using Milliseconds = UserKeys::Milliseconds;
    // How many snaps, typed with nothing else going on, say how fast the
    // machine answers one now.
    constexpr int kQuietSnaps = 6;
    // Long enough to learn how late a held-back snap comes: a paste of this
    // size once held the program for good.
    constexpr std::chrono::milliseconds kPatience{60000};
    const Rect leftHalf(0, 0, 960, 1080);
    const Rect rightHalf(960, 0, 960, 1080);
    UserKeys user(desk_->connection());
    ASSERT_TRUE(user.connected());
    for (const xcb_keysym_t sym : {kControlSym, kAltSym, kLeftSym, kRightSym, kVSym}) {
        ASSERT_NE(keycodeOf(desk_->connection(), sym), 0) << "no key types keysym " << sym;
    }

    program_ = startInHome(home_ / "errors");
    ASSERT_GT(program_, 0);
    // Started once the program runs, so that it sees the client become the
    // active application, the one a snap from its own windows acts on.
    const Client client = launch({"--title", "Snapped", "--geometry", "500x400+610+240"});
    const auto snapped = static_cast<xcb_window_t>(client.window().id);
    ASSERT_TRUE(eventually([&] {
        const auto front = desk_->applications().frontmostApplication();
        return front && front->pid == client.pid;
    }));
    ASSERT_TRUE(pressUntil("ctrl+alt+Right", client.window(), rightHalf))
        << "Ctrl+Alt+Right never put the client at the right half; it is at " << frame(client.window());

    const std::optional<std::uint32_t> settings = openThemesPage();
    ASSERT_TRUE(settings);
    const std::optional<std::uint32_t> importWindow = openImportWindow(*settings);
    ASSERT_TRUE(importWindow);
    // The window pops in: its banner is read once it has stayed the same
    // for a tenth of a second.
    double redBefore = bannerRedness(*importWindow);
    int steadyReads = 0;
    ASSERT_TRUE(eventually([&] {
        const double now = bannerRedness(*importWindow);
        steadyReads = now == redBefore ? steadyReads + 1 : 0;
        redBefore = now;
        return steadyReads >= 10;
    })) << "the import window's banner never stopped changing";
    // The same window, the same keys and the same windows open, with
    // nothing else going on, before the paste and once it is refused: what a
    // snap costs on this machine now. It ends back at the right half.
    const std::optional<Milliseconds> quietBefore =
        user.slowestSnap(snapped, {kControlSym, kAltSym, kLeftSym}, leftHalf, {kControlSym, kAltSym, kRightSym},
                         rightHalf, kQuietSnaps, 10000ms);
    ASSERT_TRUE(quietBefore) << "a quiet Ctrl+Alt+Left or Ctrl+Alt+Right did not move the client within 10 s; it is at "
                             << frame(client.window());

    // An assistant's answer run on: a theme on one line with five
    // megabytes of note.
    const std::string huge = std::string(R"({"name":"Huge","dark":{"backgroundWindow":"#7A1F3D"},"note":")") +
                             std::string(5U << 20, 'x') + "\"}";
    // Handed over as a terminal (any Xt program) hands over text longer
    // than its request size: by INCR, in pieces of about 256 KiB. A holder
    // that writes five megabytes into one property holds the X server
    // itself for tens of milliseconds, and every client with it; the
    // reader's test covers that holder.
    ClipboardOwner clipboard(desk_->connection(), huge, 256 * 1024);
    ASSERT_TRUE(clipboard.owns()) << "the test could not take the clipboard";
    user.watchConfigures(snapped);
    // The editor has the keyboard focus when the window opens.
    user.type({kControlSym, kVSym});
    const auto pressed = user.type({kControlSym, kAltSym, kLeftSym});
    const std::optional<Milliseconds> took = user.timeToReach(snapped, leftHalf, pressed, kPatience);

    EXPECT_TRUE(eventually([&] { return clipboard.handedOver() > 0; }, 10000ms))
        << "the program never asked the clipboard for the pasted text: Ctrl+V did not reach the editor";
    double redAfter = 0;
    EXPECT_TRUE(eventually([&] { return (redAfter = bannerRedness(*importWindow)) >= redBefore + kRefusalRedShift; },
                           10000ms))
        << "the import window's banner reads " << formatFixed(redAfter, 1) << " red over blue after the paste and "
        << formatFixed(redBefore, 1) << " before it: no error banner took the usage banner's place to say the paste "
        << "was refused";

    // From the left half, where the timed snap put it, and back there.
    const std::optional<Milliseconds> quietAfter =
        took ? user.slowestSnap(snapped, {kControlSym, kAltSym, kRightSym}, rightHalf, {kControlSym, kAltSym, kLeftSym},
                                leftHalf, kQuietSnaps, 10000ms)
             : quietBefore;
    ASSERT_TRUE(quietAfter) << "a quiet Ctrl+Alt+Right or Ctrl+Alt+Left after the paste did not move the client within "
                            << "10 s; it is at " << frame(client.window());
    const SnapLimit limit{std::max(*quietBefore, *quietAfter)};
    if (took) {
        std::cout << "at the left half " << formatFixed(took->count(), 1) << " ms after the press; limit "
                  << limit.description() << "\n";
    }
    EXPECT_TRUE(took && limit.holds(*took))
        << "Ctrl+Alt+Left, typed right after Ctrl+V pasted " << huge.size() << " bytes into the import window, should "
        << "put the client at the left half " << leftHalf << " within " << limit.description() << "; "
        << (took ? "it got there after " + formatFixed(took->count(), 1) + " ms"
                 : "after " + std::to_string(kPatience.count()) + " ms it was still at " +
                       frame(client.window()).description());

    // The editor kept none of the paste: a theme typed now is all it holds,
    // and imports.
    const std::optional<std::string> failed = importTypedTheme(*importWindow);
    EXPECT_FALSE(failed) << "the editor kept some of the refused paste: " << failed.value_or("");
}

}  // namespace
}  // namespace quorvale::testing
