// The window manager's rules: one table of each kind's reuse, closing and log lines, the placement arithmetic, the banner and Escape.
#include "shell/window_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "shell/follow_on_x_service.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

namespace {

const LoggingService::LogCategory& userInterface() {
    static const LoggingService::LogCategory category("userInterface");
    return category;
}

// When a second request finds the window of the first.
enum class Reuse {
    // Kept for the process, brought to the front.
    forProcess,
    // Brought to the front while on screen; a closed one is built anew.
    whileVisible,
    // Brought to the front as long as the slot holds it: closing forgets it.
    whileOpen,
    // Never: the open one is closed, a new one built.
    never,
};

// How a new window comes on screen.
enum class Entrance {
    // Centred on the pointer's screen at once, popping in with the focus.
    centred,
    // Transparent at once, placed and popped in a moment later.
    popup,
    // The banner's slide into the bottom-right corner.
    banner,
};

// One popup's lines; empty where it writes none. An entry's line depends on
// the request, so it is written by the operation itself.
struct PopupLines {
    const char* alreadyOpen = "";
    const char* creating = "";
    const char* windowCreated = "";
    const char* controllerCreated = "";
    // Written after presenting; `visibleWithState` adds the window's state.
    const char* visible = "";
    bool visibleWithState = false;
    bool visibleAtInfo = false;
    const char* closing = "";
};

struct KindRules {
    SecondaryWindowKind kind;
    std::string_view title;
    Reuse reuse;
    // Whether closing the window empties its slot.
    bool forgetOnClose;
    Entrance entrance;
    PopupLines lines;
};

constexpr KindRules kindRules[] = {
    {SecondaryWindowKind::settings, "Settings", Reuse::forProcess, false, Entrance::centred, {}},
    {SecondaryWindowKind::workspaceManager, "Manage Workspaces", Reuse::forProcess, false, Entrance::centred, {}},
    {SecondaryWindowKind::saveWorkspace,
     "Save Workspace",
     Reuse::whileVisible, true,
     Entrance::popup,
     {.alreadyOpen = "Save popup already open, bringing to front",
      .creating = "Creating new save popup window",
      .controllerCreated = "Save workspace window controller created with ID: ",
      .visible = "Save workspace window should now be visible.",
      .visibleWithState = true,
      .visibleAtInfo = true,
      .closing = "Save workspace window is closing, clearing reference"}},
    {SecondaryWindowKind::editWorkspace,
     "Edit Workspace",
     Reuse::whileOpen, true,
     Entrance::popup,
     {.alreadyOpen = "Edit workspace popup already open, bringing to front",
      .creating = "Creating new edit workspace popup window",
      .windowCreated = "Created edit workspace window",
      .controllerCreated = "Edit workspace window controller created with ID: ",
      .visible = "Window should now be visible",
      .closing = "Edit workspace window is closing, clearing reference"}},
    {SecondaryWindowKind::addSpace,
     "Add Space",
     Reuse::whileOpen, true,
     Entrance::popup,
     {.alreadyOpen = "Add space popup already open, bringing to front",
      .closing = "Add space window is closing, clearing reference"}},
    {SecondaryWindowKind::editSpace,
     "Edit Space",
     Reuse::whileOpen, true,
     Entrance::popup,
     {.alreadyOpen = "Edit space popup already open, bringing to front",
      .creating = "Creating new edit space popup window",
      .controllerCreated = "Edit context window controller created with ID: ",
      .visible = "Edit context window should now be visible.",
      .visibleWithState = true,
      .visibleAtInfo = true,
      .closing = "Edit space window is closing, clearing reference"}},
    {SecondaryWindowKind::newLayout, "New Layout", Reuse::whileVisible, false, Entrance::popup, {}},
    {SecondaryWindowKind::editLayout, "Edit Layout", Reuse::never, false, Entrance::popup, {}},
    {SecondaryWindowKind::about, "About Quorvale", Reuse::forProcess, false, Entrance::centred, {}},
    {SecondaryWindowKind::followBanner, "Follow banner", Reuse::whileVisible, true, Entrance::banner, {}},
    // Built anew at each showing, so a closed one is let go at once, and
    // with it the demonstration that was playing in it.
    {SecondaryWindowKind::onboarding, "Onboarding", Reuse::never, true, Entrance::centred, {}},
};
static_assert(std::size(kindRules) == secondaryWindowKindCount);

constexpr const KindRules& rulesFor(SecondaryWindowKind kind) { return kindRules[static_cast<std::size_t>(kind)]; }

constexpr bool tableFollowsTheKinds() {
    for (std::size_t i = 0; i < secondaryWindowKindCount; ++i) {
        if (static_cast<std::size_t>(kindRules[i].kind) != i) return false;
    }
    return true;
}
static_assert(tableFollowsTheKinds(), "one row per kind, in the kinds' order");

std::string yesNo(bool value) { return value ? "true" : "false"; }

// A window's identity in the lines that name it, as a pointer prints.
std::string identity(const SecondaryWindow* window) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(window));
    return text;
}

// The frame of `size` at `origin`, made no larger than the screen's usable
// area and moved just enough to lie inside it.
Rect keptInside(const ScreenInfo& screen, Point origin, Size size) {
    const Rect& area = screen.visibleFrame;
    const Size fitting{std::min(size.width, area.size.width), std::min(size.height, area.size.height)};
    const double x = std::clamp(origin.x, area.minX(), area.maxX() - fitting.width);
    const double y = std::clamp(origin.y, area.minY(), area.maxY() - fitting.height);
    return Rect({x, y}, fitting);
}

}  // namespace

std::string_view secondaryWindowTitle(SecondaryWindowKind kind) { return rulesFor(kind).title; }

Rect centredFrame(const ScreenInfo& screen, Size size) {
    const Rect& area = screen.visibleFrame;
    return keptInside(screen, {area.midX() - size.width / 2, area.midY() - size.height / 2}, size);
}

Rect bottomRightFrame(const ScreenInfo& screen, Size size, double margin) {
    const Rect& area = screen.visibleFrame;
    return keptInside(screen, {area.maxX() - size.width - margin, area.minY() + margin}, size);
}

std::optional<ScreenInfo> screenForWindow(const Screens& screens, bool fallBackToMain) {
    const Point mouse = screens.mouseLocation();
    std::vector<ScreenInfo> all = screens.screens();
    for (ScreenInfo& screen : all) {
        if (screen.frame.contains(mouse)) return std::move(screen);
    }
    if (fallBackToMain) {
        if (auto main = screens.mainScreen()) return main;
    }
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

WindowManager::WindowManager(WindowManagerParts parts) : parts_(std::move(parts)) {
    parts_.logger.info("Initialized", serviceName);
}

WindowManager::~WindowManager() { *alive_ = false; }

SecondaryWindow* WindowManager::window(SecondaryWindowKind kind) const {
    return slots_[static_cast<std::size_t>(kind)].window.get();
}

void WindowManager::closeAll() {
    for (Slot& held : slots_) {
        held.presentPending = false;
        // The closing may forget the slot's window: keep it until it returns.
        if (const std::shared_ptr<SecondaryWindow> open = held.window) open->close();
    }
}

void WindowManager::showSettings() {
    parts_.logger.info("Opening Settings window", serviceName);
    show({.kind = SecondaryWindowKind::settings});
}

void WindowManager::showWorkspaceManager() { show({.kind = SecondaryWindowKind::workspaceManager}); }

void WindowManager::showAbout() { show({.kind = SecondaryWindowKind::about}); }

void WindowManager::showSaveWorkspacePopup(std::vector<WindowInfo> windowInfos, bool closeNonWorkspaceWindows) {
    parts_.logger.info("showSaveWorkspacePopup called with " + std::to_string(windowInfos.size()) + " window infos",
                       serviceName, userInterface());
    show({.kind = SecondaryWindowKind::saveWorkspace,
          .windowInfos = std::move(windowInfos),
          .closeNonWorkspaceWindows = closeNonWorkspaceWindows});
}

void WindowManager::saveCurrentWorkspace() {
    if (!parts_.captureWindows) {
        showSaveWorkspacePopup({}, false);
        return;
    }
    // Reading every window is tens of milliseconds of round trips to the
    // window system: on a task of its own, so that the main thread answers
    // the keys pressed meanwhile. The form is built once the reading is back.
    std::weak_ptr<bool> alive = alive_;
    Scheduler& scheduler = parts_.scheduler;
    scheduler.runInBackground(
        [this, alive, &scheduler, capture = parts_.captureWindows] {
            std::vector<WindowInfo> windows = capture();
            scheduler.post([this, alive, windows = std::move(windows)]() mutable {
                if (const auto live = alive.lock(); live && *live) showSaveWorkspacePopup(std::move(windows), false);
            });
        },
        serviceName);
}

void WindowManager::showEditWorkspacePopup(Workspace workspace) {
    parts_.logger.debug("showEditWorkspacePopup called for workspace: " + workspace.name, serviceName);
    show({.kind = SecondaryWindowKind::editWorkspace, .workspace = std::move(workspace)});
}

void WindowManager::showAddSpacePopup() {
    parts_.logger.info("showAddSpacePopup called", serviceName, userInterface());
    show({.kind = SecondaryWindowKind::addSpace});
}

void WindowManager::showEditSpacePopup(WorkspaceSpace space) {
    parts_.logger.info("showEditSpacePopup called for space: " + space.name, serviceName, userInterface());
    show({.kind = SecondaryWindowKind::editSpace, .space = std::move(space)});
}

void WindowManager::showAddLayoutPopup() { show({.kind = SecondaryWindowKind::newLayout}); }

void WindowManager::showEditLayoutPopup(CustomLayoutTemplate layout) {
    show({.kind = SecondaryWindowKind::editLayout, .layout = std::move(layout)});
}

void WindowManager::showOnboarding() { show({.kind = SecondaryWindowKind::onboarding}); }

void WindowManager::showFollowOnXBanner() { show({.kind = SecondaryWindowKind::followBanner}); }

void WindowManager::show(WindowRequest request) {
    const KindRules& rules = rulesFor(request.kind);
    Slot& held = slot(request.kind);
    if (held.building) return;
    held.building = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{held.building};

    // Built and about to be shown: that showing answers this request too.
    if (held.window && held.presentPending) return;
    if (held.window) {
        SecondaryWindow& open = *held.window;
        switch (rules.reuse) {
            case Reuse::forProcess:
                if (request.kind == SecondaryWindowKind::settings) {
                    // Centred anew on the screen under the pointer, also
                    // when it is open: the user asked for it here.
                    open.setTitle(std::string(rules.title));
                    presentCentred(open, WindowEntrance::popInAsKey);
                } else {
                    open.bringToFront();
                }
                return;
            case Reuse::whileVisible:
                if (!open.isVisible()) break;
                // A second banner request while one shows is simply dropped.
                if (request.kind == SecondaryWindowKind::followBanner) return;
                if (*rules.lines.alreadyOpen) parts_.logger.debug(rules.lines.alreadyOpen, serviceName);
                open.bringToFront();
                return;
            case Reuse::whileOpen:
                if (*rules.lines.alreadyOpen) parts_.logger.debug(rules.lines.alreadyOpen, serviceName);
                open.bringToFront();
                return;
            case Reuse::never: {
                // Closing runs its clean-up; the slot is emptied here, before
                // the new one is built, whatever the closing did.
                std::shared_ptr<SecondaryWindow> replaced = std::move(held.window);
                replaced->close();
                break;
            }
        }
    }

    if (*rules.lines.creating) parts_.logger.debug(rules.lines.creating, serviceName);
    if (!build(request)) return;
    const std::shared_ptr<SecondaryWindow> built = held.window;
    if (*rules.lines.windowCreated) parts_.logger.debug(rules.lines.windowCreated, serviceName);
    if (*rules.lines.controllerCreated) {
        parts_.logger.debug(rules.lines.controllerCreated + identity(built.get()), serviceName);
    }

    // The settings window titles itself after its page once it shows.
    if (request.kind == SecondaryWindowKind::settings) built->setTitle(std::string(rules.title));
    switch (rules.entrance) {
        case Entrance::centred: {
            // Built in this turn, shown on the next: a window of many
            // controls (the settings window with its first page), then the
            // reading of the screens for its place, held the main thread as
            // one long step, and a key pressed meanwhile with it.
            held.presentPending = true;
            std::weak_ptr<bool> alive = alive_;
            std::weak_ptr<SecondaryWindow> later = built;
            parts_.scheduler.post([this, alive, later, kind = request.kind] {
                const auto live = alive.lock();
                const auto window = later.lock();
                if (!live || !*live || !window) return;
                Slot& now = slot(kind);
                if (now.window != window || !now.presentPending) return;
                now.presentPending = false;
                presentCentred(*window, WindowEntrance::popInAsKey);
                reportVisible(kind, *window);
            });
            return;
        }
        case Entrance::popup: presentPopup(built); break;
        case Entrance::banner: {
            const std::optional<ScreenInfo> screen = screenForWindow(parts_.screens, false);
            const auto place = [screen](const SecondaryWindow& window) -> std::optional<Rect> {
                if (!screen) return std::nullopt;
                return bottomRightFrame(*screen, window.size(), bannerMargin);
            };
            built->showTransparent(false, place(*built));
            std::weak_ptr<SecondaryWindow> banner = built;
            std::weak_ptr<bool> alive = alive_;
            parts_.scheduler.postAfter(fromSeconds(presentationDelay), [banner, alive, place] {
                const auto live = alive.lock();
                const auto window = banner.lock();
                if (!live || !*live || !window || !window->isVisible()) return;
                // Without a screen it stays transparent, as it was asked to
                // show somewhere it cannot be placed.
                if (const std::optional<Rect> frame = place(*window)) window->present(*frame, WindowEntrance::slideIn);
            });
            break;
        }
    }

    reportVisible(request.kind, *built);
}

void WindowManager::reportVisible(SecondaryWindowKind kind, const SecondaryWindow& window) {
    const KindRules& rules = rulesFor(kind);
    if (*rules.lines.visible) {
        std::string line = rules.lines.visible;
        if (rules.lines.visibleWithState) {
            line += " Window visible: " + yesNo(window.isVisible()) + ", Window key: " + yesNo(window.isKey());
        }
        if (rules.lines.visibleAtInfo) {
            parts_.logger.info(line, serviceName, userInterface());
        } else {
            parts_.logger.debug(line, serviceName);
        }
    }
}

bool WindowManager::build(const WindowRequest& request) {
    BuiltWindow built = parts_.factory.build(request, *this);
    if (!built.window) {
        parts_.logger.warning(std::string(secondaryWindowTitle(request.kind)) + " is not available", serviceName);
        return false;
    }
    const SecondaryWindowKind kind = request.kind;
    const SecondaryWindow* which = built.window.get();
    std::weak_ptr<bool> alive = alive_;
    built.window->setClosedHandler([this, alive, kind, which, cleanUp = std::move(built.cleanUp)] {
        if (const auto live = alive.lock(); live && *live) windowClosed(kind, which, cleanUp);
    });
    slot(kind).window = std::move(built.window);
    if (kind == SecondaryWindowKind::workspaceManager) {
        parts_.logger.debug("Created window: " + std::string(secondaryWindowTitle(kind)), serviceName);
    }
    return true;
}

void WindowManager::windowClosed(SecondaryWindowKind kind, const SecondaryWindow* which,
                                 const std::function<void()>& cleanUp) {
    const KindRules& rules = rulesFor(kind);
    Slot& held = slot(kind);
    if (rules.forgetOnClose && held.window.get() == which) {
        if (*rules.lines.closing) parts_.logger.debug(rules.lines.closing, serviceName);
        forget(held);
    }
    // A shortcut recorded in the form and never saved must not stay bound.
    if (kind == SecondaryWindowKind::addSpace) parts_.shortcuts.reset({ShortcutName::tempSpaceShortcut()});
    if (cleanUp) cleanUp();
}

void WindowManager::forget(Slot& slot) {
    parts_.scheduler.post([released = std::move(slot.window)] {});
}

void WindowManager::presentCentred(SecondaryWindow& window, WindowEntrance entrance) {
    const std::optional<ScreenInfo> screen = screenForWindow(parts_.screens, true);
    window.present(screen ? std::optional(centredFrame(*screen, window.size())) : std::nullopt, entrance);
}

void WindowManager::presentPopup(const std::shared_ptr<SecondaryWindow>& window) {
    // The screen of the request, not of wherever the pointer is 0.05 s on.
    const std::optional<ScreenInfo> screen = screenForWindow(parts_.screens, true);
    window->showTransparent(true, screen ? std::optional(centredFrame(*screen, window->size())) : std::nullopt);
    std::weak_ptr<SecondaryWindow> popup = window;
    std::weak_ptr<bool> alive = alive_;
    parts_.scheduler.postAfter(fromSeconds(presentationDelay), [popup, alive, screen] {
        const auto live = alive.lock();
        const auto shown = popup.lock();
        // Closed meanwhile: it stays closed.
        if (!live || !*live || !shown || !shown->isVisible()) return;
        shown->present(screen ? std::optional(centredFrame(*screen, shown->size())) : std::nullopt,
                       WindowEntrance::popIn);
    });
}

void WindowManager::dismissFollowOnXBanner() {
    // The closing it reports forgets it.
    if (const std::shared_ptr<SecondaryWindow> banner = slot(SecondaryWindowKind::followBanner).window) {
        banner->slideOutAndClose();
    }
}

bool WindowManager::bannerOffersFollow() const { return parts_.followOnX.hasFollowPage(); }

void WindowManager::followChosenOnBanner() {
    parts_.followOnX.openFollowPage();
    dismissFollowOnXBanner();
}

void WindowManager::notNowChosenOnBanner() {
    parts_.followOnX.dismiss();
    dismissFollowOnXBanner();
}

void WindowManager::showCommandPalette() {
    if (!parts_.showCommandPalette) {
        parts_.logger.warning("Command palette is not available", serviceName);
        return;
    }
    parts_.showCommandPalette();
}

void WindowManager::openFromPalette(const PaletteExternalAction& request) {
    using Kind = PaletteExternalAction::Kind;
    switch (request.kind) {
        case Kind::editSpace:
            if (request.space) showEditSpacePopup(*request.space);
            return;
        case Kind::editWorkspace:
            if (request.workspace) showEditWorkspacePopup(*request.workspace);
            return;
        case Kind::editLayout:
            if (request.layout) showEditLayoutPopup(*request.layout);
            return;
        case Kind::newSpace: showAddSpacePopup(); return;
        case Kind::newWorkspace: saveCurrentWorkspace(); return;
        case Kind::newLayout: showAddLayoutPopup(); return;
    }
}

bool WindowManager::handleEscape() {
    const std::shared_ptr<SecondaryWindow> settings = slot(SecondaryWindowKind::settings).window;
    if (!settings || !settings->isKey() || settings->wantsEscape()) return false;
    settings->close();
    return true;
}

}  // namespace quorvale
