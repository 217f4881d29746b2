// What the window manager asks of one secondary window and of the factory that builds them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layouts/layout_template.h"
#include "platform/geometry.h"
#include "spaces/workspace_space.h"
#include "window/window_info.h"
#include "workspaces/workspace.h"

namespace quorvale {

class WindowManager;

// Every kind of window the window manager owns, one slot each. The command
// palette is not among them: its own host keeps it, and the manager only
// forwards to it.
enum class SecondaryWindowKind : std::size_t {
    settings,
    workspaceManager,
    saveWorkspace,
    editWorkspace,
    addSpace,
    editSpace,
    newLayout,
    editLayout,
    about,
    followBanner,
    onboarding,
};
inline constexpr std::size_t secondaryWindowKindCount = 11;

// The window's title, as the user knows it ("Save Workspace").
std::string_view secondaryWindowTitle(SecondaryWindowKind kind);

// How a window comes on screen once it is placed.
enum class WindowEntrance {
    // Pops in and takes the keyboard focus.
    popInAsKey,
    // Pops in and leaves the focus where it is.
    popIn,
    // Rises into place while it fades in; never takes the focus.
    slideIn,
};

// One top-level window as the window manager sees it. Frames and origins are
// in screen space (origin at the bottom-left of the primary screen, y up),
// in points. Main thread only.
class SecondaryWindow {
public:
    virtual ~SecondaryWindow() = default;

    virtual bool isVisible() const = 0;
    // Whether it is the window with the keyboard focus.
    virtual bool isKey() const = 0;
    // The size of its frame.
    virtual Size size() const = 0;

    // Puts it on screen, fully transparent, in front; `makeKey` also gives
    // it the focus. The step before its entrance. A window not on screen yet
    // is given `frame` first, as present() gives it, so that the desktop
    // never shows it anywhere else (none: it shows where it stands).
    virtual void showTransparent(bool makeKey, std::optional<Rect> frame) = 0;
    // Gives its frame `frame` (none: leaves it where and as it stands) and
    // brings it in. A window that cannot shrink to the frame's size keeps
    // the frame's top-left corner. One minimised, or on another desktop,
    // comes back as bringToFront() brings it.
    virtual void present(std::optional<Rect> frame, WindowEntrance entrance) = 0;
    // Shows it again where it stands, no longer minimised and on the
    // desktop the user sees, in front, with the focus, and makes the
    // program the active application.
    virtual void bringToFront() = 0;
    // Closes it at once.
    virtual void close() = 0;
    // Gives it the title its window manager's title bar and task list show.
    virtual void setTitle(const std::string& title) = 0;
    // Lets it sink while it fades out, then closes it; closes at once when
    // motion is reduced or it is not on screen.
    virtual void slideOutAndClose() = 0;
    // Whether something inside it takes Escape for itself before the window
    // would (a shortcut recorder that is recording, an open sheet, an
    // inline rename).
    virtual bool wantsEscape() const = 0;

    // Told once each time the window closes, whichever way it closed (its
    // own buttons, its title bar, a key, the manager).
    void setClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

protected:
    void reportClosed() {
        if (closed_) closed_();
    }

private:
    std::function<void()> closed_;
};

// What a window is built for: its kind and the inputs that kind takes.
struct WindowRequest {
    SecondaryWindowKind kind;
    // The save form: the windows just captured, and the initial value of
    // its option to close the other windows.
    std::vector<WindowInfo> windowInfos = {};
    bool closeNonWorkspaceWindows = false;
    // The workspace, space or layout an editor opens.
    std::optional<Workspace> workspace = {};
    std::optional<WorkspaceSpace> space = {};
    std::optional<CustomLayoutTemplate> layout = {};
};

// A window the factory built, with what must run each time it closes.
struct BuiltWindow {
    // None: the program has no window of that kind.
    std::shared_ptr<SecondaryWindow> window = {};
    // The form's own clean-up (a layout's stored entry put back, temporary
    // names cleared); runs after every close of this window, however it
    // closed. May be empty.
    std::function<void()> cleanUp = {};
};

// Builds the windows, one entry per kind. Main thread only.
class SecondaryWindowFactory {
public:
    virtual ~SecondaryWindowFactory() = default;
    // A new window for the request, not yet shown. `manager` is the one the
    // window reports to (the banner's buttons, a form's requests).
    virtual BuiltWindow build(const WindowRequest& request, WindowManager& manager) = 0;
};

}  // namespace quorvale
