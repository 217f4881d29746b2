// The one owner of the program's secondary windows: which window a request shows, reuses or replaces, where it goes, and what its closing clears.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "palette/palette_item.h"
#include "platform/screens.h"
#include "shell/secondary_window.h"

namespace quorvale {

class FollowOnXService;
class LoggingService;
class Scheduler;
class ShortcutRegistry;

struct WindowManagerParts {
    // Builds every window; a kind it has no window for is not available.
    SecondaryWindowFactory& factory;
    const Screens& screens;
    // The popups' and the banner's deferred placement.
    Scheduler& scheduler;
    // Loses the add-space form's unsaved shortcut when the form closes.
    ShortcutRegistry& shortcuts;
    // Told of the banner's choices.
    FollowOnXService& followOnX;
    LoggingService& logger;
    // The command palette's own host: shows it, or closes it when shown.
    // None: the program has no palette.
    std::function<void()> showCommandPalette = {};
    // The windows on screen now, as a new workspace takes them; called on a
    // task of its own. None: a new workspace starts from no windows.
    std::function<std::vector<WindowInfo>()> captureWindows = {};
};

// Builds each secondary window on request and keeps it, so that a second
// request finds the first window:
// - the settings, the workspace manager and About live for the process and
//   come to the front when asked for again (the settings are centred anew
//   on the screen under the pointer each time);
// - the save-workspace and new-layout forms are reused while visible; a
//   closed one is replaced by a new one at the next request;
// - the edit-workspace, add-space and edit-space forms are reused while
//   they have a window, and forgotten when it closes;
// - the edit-layout form and onboarding are built anew each time, after
//   the open one is closed;
// - a reused form keeps what it was opened with: a request's own inputs are
//   dropped.
// A request while the same window is being built (from a nested event loop)
// is ignored. Every way a form closes runs the same clean-up: its own hook
// and, for the add-space form, the loss of its unsaved shortcut.
//
// Windows go on the screen under the pointer (the first whose frame holds
// it, else the main screen, else the primary one), centred in its usable
// area and kept inside it. A form shows transparent at once and is placed
// and popped in 0.05 s later, on the screen it was asked for on, wherever
// the pointer went meanwhile. The follow banner comes to rest 20 pt from the
// bottom-right corner of the usable area, never taking the focus.
//
// Main thread only.
class WindowManager {
public:
    static constexpr const char* serviceName = "WindowManager";
    // The banner's distance from the usable area's right and bottom edges,
    // in points.
    static constexpr double bannerMargin = 20;
    // Seconds between a form's transparent showing and its placement.
    static constexpr double presentationDelay = 0.05;

    explicit WindowManager(WindowManagerParts parts);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    void showSettings();
    void showWorkspaceManager();
    void showAbout();
    // `windowInfos`: the windows just captured.
    void showSaveWorkspacePopup(std::vector<WindowInfo> windowInfos, bool closeNonWorkspaceWindows);
    // The save form over the windows captured now: what every "New
    // Workspace" opens (the tray menu, its shortcut, its address, the
    // Workspaces page, the palette). It opens on a later turn, once they
    // have been read.
    void saveCurrentWorkspace();
    void showEditWorkspacePopup(Workspace workspace);
    void showAddSpacePopup();
    void showEditSpacePopup(WorkspaceSpace space);
    void showAddLayoutPopup();
    void showEditLayoutPopup(CustomLayoutTemplate layout);
    void showOnboarding();

    // The banner's request; ignored while a banner is on screen.
    void showFollowOnXBanner();
    void dismissFollowOnXBanner();
    // Whether the banner has a page to offer with a follow button.
    bool bannerOffersFollow() const;
    // The banner's buttons: each ends the invitation, then removes it.
    void followChosenOnBanner();
    void notNowChosenOnBanner();

    void showCommandPalette();
    // What the palette asks for after it closed itself: the settings, or a
    // form for a record or a new one.
    void openFromPalette(const PaletteExternalAction& request);

    // An Escape key press delivered to one of the program's windows: true
    // when it closed the settings window, which then swallows it. Only the
    // settings window's own Escape counts: it must have the focus, and
    // nothing inside it must want the key first.
    bool handleEscape();

    // For tests and the key monitor: the window of a kind, while it has one.
    SecondaryWindow* window(SecondaryWindowKind kind) const;

    // Closes every window it holds, as the quit does while every service
    // still runs: an open form's clean-up runs as after any other close (an
    // unsaved recording lost, a stored shortcut put back), and not again
    // later, since a closed window reports no second closing.
    void closeAll();

private:
    struct Slot {
        std::shared_ptr<SecondaryWindow> window;
        // Set while the window is being built: a nested request is dropped.
        bool building = false;
        // Built, and to be shown on a later turn.
        bool presentPending = false;
    };
    struct Rules;

    Slot& slot(SecondaryWindowKind kind) { return slots_[static_cast<std::size_t>(kind)]; }
    void show(WindowRequest request);
    // Builds the kind's window into its slot; false when there is none.
    bool build(const WindowRequest& request);
    void windowClosed(SecondaryWindowKind kind, const SecondaryWindow* which, const std::function<void()>& cleanUp);
    void presentPopup(const std::shared_ptr<SecondaryWindow>& window);
    void presentCentred(SecondaryWindow& window, WindowEntrance entrance);
    // The kind's line saying that its window shows, if it has one.
    void reportVisible(SecondaryWindowKind kind, const SecondaryWindow& window);
    // Drops the slot's window on a later turn: it may be reporting its own
    // closing right now.
    void forget(Slot& slot);

    WindowManagerParts parts_;
    std::array<Slot, secondaryWindowKindCount> slots_;
    // Deferred steps hold this weakly and do nothing once the manager is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Where a window of `size` goes on `screen`: centred in the usable area and
// fully inside it, made smaller where the area is smaller than the window.
Rect centredFrame(const ScreenInfo& screen, Size size);
// The follow banner's resting place: `margin` from the usable area's right
// and bottom edges, kept inside it.
Rect bottomRightFrame(const ScreenInfo& screen, Size size, double margin);
// The screen under the pointer: the first whose frame holds it; else the
// main screen, else the primary one, when `fallBackToMain`; else the primary
// one. None without screens.
std::optional<ScreenInfo> screenForWindow(const Screens& screens, bool fallBackToMain);

}  // namespace quorvale
