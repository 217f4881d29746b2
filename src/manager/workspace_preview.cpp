// The workspace preview's setup, migration of windows off displays that are gone, and scene building.
#include "manager/workspace_preview.h"

#include <algorithm>
#include <set>

#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "manager/preview_display_cache.h"
#include "platform/application_catalogue.h"
#include "platform/notification_names.h"
#include "restore/display_migration.h"
#include "themes/app_color_utility.h"

namespace quorvale {

namespace {

// The category is a function-local static, so it is built on the first call and does not depend on
// the initialisation order of statics in other source files. The returned reference stays valid
// for later calls.
const LoggingService::LogCategory& workspacePreviewCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

const char* workspacePreviewYesNo(bool value) { return value ? "yes" : "no"; }

// Both colour branches in buildWindows use this alpha, so windows with and without an application
// id are equally see-through.
constexpr double workspacePreviewWindowOpacity = 0.7;

}  // namespace

// The first scene is published before the constructor returns, so a reader of `scene` finds it
// filled in straight away. The observer's callback captures `this`, which ties it to this object's
// address and lifetime.
WorkspacePreview::WorkspacePreview(WorkspacePreviewParts parts, WorkspacePreviewInput input)
    : parts_(parts), input_(std::move(input)) {
    parts_.logger.info(
        [&] {
            return "WorkspacePreview init: " + Uuid::random().uuidString().substr(0, 8) +
                   ", windowInfos=" + std::to_string(input_.windowInfos.size()) +
                   ", arrangement=" + workspacePreviewYesNo(input_.savedDisplayArrangement.has_value());
        },
        serviceName);
    screenObserver_ = parts_.notifications.addObserver(notification_names::screenParametersChanged,
                                                       [this](const Notification&) { handleScreenParametersChange(); });
    setupDisplays();
}

// The observer goes first, so that no screen change can schedule new timers after the two cancels.
// All three callbacks capture `this` and must not run once the object is gone.
WorkspacePreview::~WorkspacePreview() {
    screenObserver_.reset();
    rebuildTimer_.cancel();
    setupTimer_.cancel();
}

// A full setup is needed, not just a new scene: which displays count as missing depends on the
// windows, so the old migration map may not fit the new list.
void WorkspacePreview::setWindowInfos(std::vector<WindowInfo> windowInfos) {
    input_.windowInfos = std::move(windowInfos);
    setupDisplays();
}

// The coordinate system and the migration map are both stored before rebuildScene runs, because
// buildWindows reads the map and the scene is laid out from the coordinate system.
void WorkspacePreview::setupDisplays() {
    const std::vector<DisplayInfo> displays = parts_.displayCache.displays();
    coordinateSystem_ = parts_.displayCache.coordinateSystem();
    parts_.logger.info(
        [&] {
            return std::string("Preview setupDisplays called: arrangement=") +
                   workspacePreviewYesNo(input_.savedDisplayArrangement.has_value());
        },
        serviceName);

    // Cleared on every setup, since buildWindows consults the map whether or not an arrangement
    // was saved. Entries of an earlier setup would otherwise go on moving windows.
    displayMigrationMap_.clear();
    if (input_.savedDisplayArrangement) {
        std::vector<Uuid> current;
        for (const DisplayInfo& display : displays) current.push_back(parts_.layoutManager.uuidForDisplay(display.id));
        const std::set<Uuid> currentSet(current.begin(), current.end());
        std::vector<Uuid> missing;
        for (const WindowInfo& window : input_.windowInfos) {
            // A window without a display id never counts as missing. There is one entry per
            // window, not per display: three windows on one absent display give three entries,
            // which is the number logged, and the set built below reduces them to one.
            if (window.monitorID && !currentSet.count(*window.monitorID)) missing.push_back(*window.monitorID);
        }
        parts_.logger.info(
            [&] {
                return "Migration check: " + std::to_string(input_.windowInfos.size()) + " windows, " +
                       std::to_string(missing.size()) + " on missing displays";
            },
            serviceName);
        if (!missing.empty()) {
            const DisplayArrangementInfo now = parts_.layoutManager.captureCurrentDisplayArrangement();
            // Keys are the saved displays' UUIDs and values their replacements. With windows saved
            // on A and B and only A connected, `missing` holds B, and the map may then contain B →
            // A.
            displayMigrationMap_ =
                buildDisplayMigrationMap(parts_.layoutManager, std::set<Uuid>(missing.begin(), missing.end()),
                                         input_.windowInfos, *input_.savedDisplayArrangement, now, current);
            parts_.logger.info(
                [&] {
                    std::string text = "Migration map: [";
                    bool first = true;
                    for (const auto& [saved, replacement] : displayMigrationMap_) {
                        if (!first) text += ", ";
                        first = false;
                        text += "\"" + saved.uuidString().substr(0, 8) + " → " +
                                replacement.uuidString().substr(0, 8) + "\"";
                    }
                    return text + "]";
                },
                serviceName, workspacePreviewCategory());
        }
    }
    // Runs on every path, so the scene is also published when nothing was saved or nothing is
    // missing.
    rebuildScene();
}

// Two passes are scheduled, and each new change cancels both before scheduling them again. Changes
// at 0 ms and 300 ms therefore lead to a single full setup, at about 800 ms.
void WorkspacePreview::handleScreenParametersChange() {
    // The display model may still answer from before the change: the scene
    // follows what it says now, and the full setup runs again once it has
    // caught up. A newer change restarts the wait.
    rebuildTimer_.cancel();
    setupTimer_.cancel();
    rebuildTimer_ = parts_.scheduler.postAfter(Duration::zero(), [this] {
        parts_.displayCache.invalidate();
        coordinateSystem_ = parts_.displayCache.coordinateSystem();
        // The migration map is left as the last setup made it. Until the full setup runs, a window
        // whose display has just gone and has no entry is missing from the scene.
        rebuildScene();
    });
    setupTimer_ = parts_.scheduler.postAfter(settleDelay, [this] {
        // What was cached at the first rebuild may be the old list.
        parts_.displayCache.invalidate();
        setupDisplays();
    });
}

void WorkspacePreview::closeWindow(const WindowInfo& window) {
    if (!input_.onWindowClose) return;
    parts_.logger.debug(
        [&] { return "Window close requested for " + window.appBundleIdentifier.value_or("Unknown"); }, serviceName,
        workspacePreviewCategory());
    // The handler may replace this preview's windows (or the preview itself).
    const auto handler = input_.onWindowClose;
    // Nothing of this object may be touched after this call, as the preview may no longer exist.
    // The local copy keeps the callable alive while it runs.
    handler(window);
}

// The scene is built aside and set in one step, so displays and windows from different passes are
// never published together. Without a coordinate system an empty scene replaces the old one.
void WorkspacePreview::rebuildScene() {
    PreviewScene next;
    if (coordinateSystem_) {
        next.displays = buildDisplays(*coordinateSystem_);
        next.windows = buildWindows(*coordinateSystem_);
    }
    scene.set(std::move(next));
}

std::vector<PreviewDisplay> WorkspacePreview::buildDisplays(const CoordinateSystem& system) const {
    std::vector<PreviewDisplay> shown;
    for (const DisplayInfo& display : system.displays) {
        const auto rect = previewRect(display.logicalFrame, system.virtualBounds, input_.previewSize, input_.padding);
        // One display that cannot be placed empties the whole result, including those already
        // built. buildWindows is more lenient and skips just the window concerned.
        if (!rect) return {};
        PreviewDisplay entry{display, *rect, previewDisplayStrips(display, *rect), std::nullopt, Point{}};
        if (input_.showDisplayLabels) {
            entry.label = previewDisplayLabelText(display);
            entry.labelCentre = previewDisplayLabelCentre(display, system.displays, *rect, input_.previewSize);
        }
        logDisplay(entry, system);
        shown.push_back(std::move(entry));
    }
    return shown;
}

// The result runs parallel to `system.displays`: entry i is the UUID of display i. displayFor
// relies on this.
std::vector<Uuid> WorkspacePreview::uuidsOf(const CoordinateSystem& system) const {
    std::vector<Uuid> uuids;
    for (const DisplayInfo& display : system.displays) uuids.push_back(parts_.layoutManager.uuidForDisplay(display.id));
    return uuids;
}

// Works in three passes: move or drop windows by display, sort what is left, then place each one
// in the preview.
std::vector<PreviewWindowItem> WorkspacePreview::buildWindows(const CoordinateSystem& system) {
    const std::vector<Uuid> uuids = uuidsOf(system);
    const std::set<Uuid> current(uuids.begin(), uuids.end());
    // A window without a display id counts as current, so whatever fails this test has an id, and
    // dereferencing `monitorID` in the lookup below is valid.
    const auto isCurrent = [&](const WindowInfo& w) { return !w.monitorID || current.count(*w.monitorID) > 0; };

    std::vector<PreviewWindowItem> kept;
    std::size_t dropped = 0;
    for (const WindowInfo& window : input_.windowInfos) {
        PreviewWindowItem item;
        item.window = window;
        if (!isCurrent(window)) {
            const auto partner = displayMigrationMap_.find(*window.monitorID);
            if (partner != displayMigrationMap_.end()) {
                // A window of a display that is gone stands for itself alone on its new display.
                WindowInfo moved;
                // `moved` starts from defaults, so a field not copied here is lost for moved
                // windows. The frame is taken over unchanged and is resolved later against the new
                // display.
                moved.frame = window.frame;
                moved.monitorID = partner->second;
                moved.appBundleIdentifier = window.appBundleIdentifier;
                moved.isFullscreen = window.isFullscreen;
                moved.zOrder = window.zOrder;
                item.window = std::move(moved);
                item.originalMonitorID = window.monitorID;
            }
        }
        // Checked again after the move: this catches windows without a map entry and also those
        // whose replacement is itself absent, which can happen when the map is older than the
        // coordinate system.
        if (!isCurrent(item.window)) {
            ++dropped;
            continue;
        }
        kept.push_back(std::move(item));
    }
    if (dropped > 0) {
        parts_.logger.debug(
            [&] {
                return "Filtered " + std::to_string(dropped) + " windows (on missing displays with no migration map)";
            },
            serviceName, workspacePreviewCategory());
    }
    // The lowest zOrder comes first, as the front-most window. The sort is stable, so windows with
    // equal zOrder keep their saved order.
    std::stable_sort(kept.begin(), kept.end(), [](const PreviewWindowItem& a, const PreviewWindowItem& b) {
        return a.window.zOrder < b.window.zOrder;
    });

    std::vector<PreviewWindowItem> shown;
    const std::size_t count = kept.size();
    for (std::size_t i = 0; i < count; ++i) {
        PreviewWindowItem& item = kept[i];
        item.index = i;
        // Saved zOrders 5, 2, 2 sort to 2, 2, 5 and get index 0, 1, 2 and zIndex 3, 2, 1. `count`
        // includes windows skipped below, so if the middle one is skipped, 3 and 1 remain: gaps
        // may appear, but the order holds.
        item.zIndex = count - i;
        const auto display = displayFor(item.window, system, uuids);
        if (!display) continue;
        const Rect absolute = parts_.layoutManager.denormalizeFrame(item.window.frame, *display);
        const auto rect = previewWindowRect(absolute, system.virtualBounds, input_.previewSize, input_.padding);
        if (!rect) continue;
        item.displayId = display->id;
        item.rect = *rect;
        const auto& id = item.window.appBundleIdentifier;
        item.appName = id ? parts_.catalogue.installedName(*id) : "Unknown";
        // The colour is derived from the id and the saved frame, which a move leaves unchanged, so
        // a moved window keeps its colour. Without an id it is a neutral grey.
        item.color = id ? AppColorUtility::appColor(*id, item.window.frame, workspacePreviewWindowOpacity)
                        : Color::white(0.5, workspacePreviewWindowOpacity);
        shown.push_back(std::move(item));
    }
    return shown;
}

// `uuids` must come from uuidsOf for the same `system`, as both are read with one index.
// buildWindows has already dropped windows with an unknown display, so for its calls the fallback
// serves windows that have no display id.
std::optional<DisplayInfo> WorkspacePreview::displayFor(const WindowInfo& window, const CoordinateSystem& system,
                                                        const std::vector<Uuid>& uuids) const {
    // By UUID exactly, then the main display, then the first one.
    if (window.monitorID) {
        for (std::size_t i = 0; i < system.displays.size(); ++i) {
            if (uuids[i] != *window.monitorID) continue;
            parts_.logger.debug(
                [&] {
                    return "Found display with ID: " + std::to_string(system.displays[i].id) +
                           " for UUID: " + window.monitorID->uuidString() + " using WindowLayoutManager";
                },
                itemServiceName);
            return system.displays[i];
        }
    }
    for (const DisplayInfo& display : system.displays) {
        if (display.isMain) return display;
    }
    // Guards `front()`, which is undefined on an empty vector. This is the one case that yields no
    // display.
    if (system.displays.empty()) return std::nullopt;
    return system.displays.front();
}

// The menu bar height is the gap between the tops of the logical frame and the top-left based
// visible frame: tops at 0 and 25 give 25.
void WorkspacePreview::logDisplay(const PreviewDisplay& shown, const CoordinateSystem& system) const {
    parts_.logger.debug(
        [&] {
            const DisplayInfo& d = shown.display;
            const std::string id = std::to_string(d.id);
            return "ENHANCED DISPLAY FRAME CALCULATION:\n\nDisplay " + id + (d.isMain ? " (MAIN DISPLAY)" : "") +
                   "\nIs main: " + boolText(d.isMain) + "\nCoordinates: " + d.logicalFrame.origin.description() +
                   "\nRetina: " + boolText(d.scaleFactor > 1) + " (scale " + formatNumber(d.scaleFactor) + ")" +
                   "\nLogical frame: " + d.logicalFrame.description() +
                   "\nPhysical frame: " + d.physicalFrame.description() +
                   "\nVisible frame: " + d.visibleFrame.description() +
                   "\nMenu bar height: " + formatNumber(d.visibleFrameTopLeft.minY() - d.logicalFrame.minY()) +
                   "\nVirtual bounds: " + system.virtualBounds.description() +
                   "\nArrangement: " + WindowLayoutManager::arrangementType(system) +
                   "\nPreview frame: " + shown.rect.description();
        },
        displayServiceName, workspacePreviewCategory());
}

}  // namespace quorvale
