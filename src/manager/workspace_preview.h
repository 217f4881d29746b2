// The scaled mini-map of a saved workspace: displays, their panel strips and labels, and the windows on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "displays/display_fingerprint.h"
#include "displays/display_info.h"
#include "manager/preview_geometry.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/notification_center.h"
#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/uuid.h"
#include "window/window_info.h"

namespace quorvale {

class ApplicationCatalogue;
class DisplaySystemCache;
class LoggingService;
class WindowLayoutManager;

// The program's services a preview needs, all made once and handed down.
struct WorkspacePreviewParts {
    DisplaySystemCache& displayCache;
    WindowLayoutManager& layoutManager;
    Scheduler& scheduler;
    NotificationCenter& notifications;
    LoggingService& logger;
    // Application names.
    const ApplicationCatalogue& catalogue;
};

// What one preview shows. The workspace editor and the settings card both
// use 500 × 220 with padding 28; the editor adds labels and a close handler.
struct WorkspacePreviewInput {
    std::vector<WindowInfo> windowInfos;
    // The displays the workspace was saved on; without it windows of
    // displays that are gone are left out rather than moved.
    std::optional<DisplayArrangementInfo> savedDisplayArrangement;
    Size previewSize{500, 220};
    double padding = 28;
    bool showDisplayLabels = false;
    // Set: each window offers to be closed, and closing calls this with the
    // window as the preview drew it (its display possibly replaced).
    std::function<void(const WindowInfo&)> onWindowClose;
};

// One display as drawn: its rectangle in the preview, the panel strips in
// it and, when labels are shown, its label.
struct PreviewDisplay {
    DisplayInfo display;
    Rect rect;
    PreviewDisplayStrips strips;
    std::optional<std::string> label;
    Point labelCentre;
};

// One window as drawn, in front-to-back order.
struct PreviewWindowItem {
    // The saved window; a window moved off a display that is gone carries
    // its new display's UUID and loses its title, window index and
    // new-window menu names.
    WindowInfo window;
    // The display it was saved on, for a moved window only.
    std::optional<Uuid> originalMonitorID;
    // Its place in the sorted list, 0 the front-most.
    std::size_t index = 0;
    // Stacking order: the list's length minus index (higher over lower).
    std::size_t zIndex = 0;
    std::uint32_t displayId = 0;
    // In the preview; no side under previewWindowMinimumSide.
    Rect rect;
    // The application's installed name, "Unknown" without an id.
    std::string appName;
    Color color;
};

struct PreviewScene {
    std::vector<PreviewDisplay> displays;
    std::vector<PreviewWindowItem> windows;
};

// The preview's presenter: reads the displays from the shared cache, moves
// the windows of displays that are gone onto their replacements (the
// display-migration map) and publishes what to draw.
//
// A change of the screen parameters rebuilds the scene at once from the
// cache, and sets up again (migration included) half a second later, when
// the display model has caught up with the change; both go through the
// scheduler and are cancelled when the preview goes.
//
// Main thread only.
class WorkspacePreview {
public:
    static constexpr const char* serviceName = "WorkspacePreview";
    static constexpr const char* displayServiceName = "DisplayView";
    static constexpr const char* itemServiceName = "WindowPreviewItem";
    // The wait between a screen change and the second setup.
    static constexpr Duration settleDelay = std::chrono::milliseconds(500);

    // Sets up at once.
    WorkspacePreview(WorkspacePreviewParts parts, WorkspacePreviewInput input);
    ~WorkspacePreview();
    WorkspacePreview(const WorkspacePreview&) = delete;
    WorkspacePreview& operator=(const WorkspacePreview&) = delete;

    const WorkspacePreviewInput& input() const { return input_; }
    // New windows to show (after the editor closed one): sets up again.
    void setWindowInfos(std::vector<WindowInfo> windowInfos);

    // What to draw; set after every setup and screen change.
    Published<PreviewScene> scene;

    const std::optional<CoordinateSystem>& coordinateSystem() const { return coordinateSystem_; }
    const std::map<Uuid, Uuid>& displayMigrationMap() const { return displayMigrationMap_; }

    // Reads the displays, builds the migration map and the scene.
    void setupDisplays();
    // The screen-parameters reaction (see the class comment).
    void handleScreenParametersChange();

    bool canCloseWindows() const { return static_cast<bool>(input_.onWindowClose); }
    // Hands the window to the close handler, if there is one.
    void closeWindow(const WindowInfo& window);

private:
    void rebuildScene();
    std::vector<PreviewDisplay> buildDisplays(const CoordinateSystem& system) const;
    std::vector<PreviewWindowItem> buildWindows(const CoordinateSystem& system);
    std::optional<DisplayInfo> displayFor(const WindowInfo& window, const CoordinateSystem& system,
                                          const std::vector<Uuid>& uuids) const;
    std::vector<Uuid> uuidsOf(const CoordinateSystem& system) const;
    void logDisplay(const PreviewDisplay& shown, const CoordinateSystem& system) const;

    WorkspacePreviewParts parts_;
    WorkspacePreviewInput input_;
    std::optional<CoordinateSystem> coordinateSystem_;
    std::map<Uuid, Uuid> displayMigrationMap_;
    ObserverToken screenObserver_;
    TimerHandle rebuildTimer_;
    TimerHandle setupTimer_;
};

}  // namespace quorvale
