// The twenty-three methods of the agent bridge over the snapping, workspace, space, display and log services.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>

#include "agent/mcp_bridge_service.h"
#include "deeplinks/deeplink_firing.h"
#include "displays/display_fingerprint.h"
#include "displays/window_layout_manager.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/text.h"
#include "platform/uuid.h"
#include "restore/new_window_opener.h"
#include "restore/window_probes.h"
#include "spaces/space_manager.h"
#include "window/snap_position.h"
#include "window/window_snapping_service.h"
#include "workspaces/window_capture_service.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

using namespace agent_protocol;

namespace {

// An absent id becomes an empty string, so the "id" key of a workspace entry is there with a text
// value either way.
std::string uuidText(const std::optional<Uuid>& id) { return id ? id->uuidString() : std::string(); }

// Starts from an empty object rather than a default value, so a map without links is written as
// {}.
Json deeplinksObject(const std::map<std::string, std::string>& links) {
    Json object = Json::object();
    for (const auto& [key, value] : links) object[key] = value;
    return object;
}

// Takes the identifier from the caller, because listDisplays already holds the ones worked out
// with the arrangement. A display without a name gets no "name" key here, whereas mainDisplayEntry
// writes an empty one.
Json fingerprintEntry(const DisplayFingerprint& fingerprint, const std::string& stableIdentifier) {
    Json entry{{"stableID", stableIdentifier},
               {"isBuiltIn", fingerprint.isBuiltIn},
               {"resolution", size(fingerprint.resolution)},
               {"scaleFactor", fingerprint.scaleFactor},
               {"relativePosition", point(fingerprint.relativePosition)}};
    if (fingerprint.name) entry["name"] = *fingerprint.name;
    return entry;
}

// For a saved arrangement, which comes without a list of identifiers: each is worked out from its
// fingerprint.
Json fingerprintEntry(const DisplayFingerprint& fingerprint) {
    return fingerprintEntry(fingerprint, fingerprint.stableIdentifier());
}

// Leaves out the relative position that fingerprintEntry gives, and has the same five keys for
// every display: a missing name is written as "".
Json mainDisplayEntry(const DisplayFingerprint& fingerprint, const std::string& stableIdentifier) {
    return Json{{"stableID", stableIdentifier},
                {"isBuiltIn", fingerprint.isBuiltIn},
                {"resolution", size(fingerprint.resolution)},
                {"scaleFactor", fingerprint.scaleFactor},
                {"name", fingerprint.name.value_or("")}};
}

Json mainDisplayEntry(const DisplayFingerprint& fingerprint) {
    return mainDisplayEntry(fingerprint, fingerprint.stableIdentifier());
}

// The short form for getWorkspaceLayout, without title or window index. A window with no known
// bundle identifier carries "", while one with no monitor has no "monitorID" key at all.
Json windowLayoutEntry(const WindowInfo& window) {
    Json entry{{"frame", frame(window.frame)},
               {"appBundleIdentifier", window.appBundleIdentifier.value_or("")},
               {"zOrder", window.zOrder},
               {"isFullscreen", window.isFullscreen}};
    if (window.monitorID) entry["monitorID"] = window.monitorID->uuidString();
    return entry;
}

// Shared by getWorkspaceDetail and previewCapture, so a stored window and one only previewed read
// alike. The optional fields are left out when unset instead of being written as null, so a client
// has to test for the key.
Json capturedWindowEntry(const WindowInfo& window) {
    Json entry{{"appBundleIdentifier", window.appBundleIdentifier.value_or("")},
               {"windowIndex", window.windowIndex},
               {"zOrder", window.zOrder},
               {"isFullscreen", window.isFullscreen},
               {"frame", frame(window.frame)}};
    if (window.windowTitle) entry["windowTitle"] = *window.windowTitle;
    if (window.monitorID) entry["monitorID"] = window.monitorID->uuidString();
    if (window.newWindowMenuName) entry["newWindowMenuName"] = *window.newWindowMenuName;
    if (window.newWindowItemTitle) entry["newWindowItemTitle"] = *window.newWindowItemTitle;
    return entry;
}

Json workspaceSummary(const Workspace& workspace) {
    Json entry{{"id", uuidText(workspace.id)},
               {"name", workspace.name},
               {"windowCount", workspace.windowInfos.size()}};
    // A map that is there but empty counts as no deeplinks here and in getWorkspaceLayout;
    // getWorkspaceDetail writes it as {}.
    if (workspace.appDeeplinks && !workspace.appDeeplinks->empty()) {
        entry["deeplinks"] = deeplinksObject(*workspace.appDeeplinks);
    }
    if (workspace.customLayout) entry["customLayout"] = workspace.customLayout->name;
    if (workspace.spaceId) entry["spaceId"] = workspace.spaceId->uuidString();
    return entry;
}

// Blanks at both ends: tab and the Unicode space separators; line breaks stay.
std::string trimBlanks(const std::string& text) {
    // Whole strings, not single characters: in UTF-8 a no-break space takes two bytes and an em
    // space three. Matching byte by byte could cut into another character that shares one of those
    // bytes.
    static const std::vector<std::string> blanks{
        " ",       "\t",           "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
        "\u2006",  "\u2007",       "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};
    std::string_view rest(text);
    // Goes through the list again until a pass removes nothing, since one blank may uncover
    // another that stands earlier in the list. For "\t x" the first pass takes the tab, the second
    // the space, and the third finds nothing and ends the loop.
    for (bool trimmed = true; trimmed && !rest.empty();) {
        trimmed = false;
        for (const auto& blank : blanks) {
            if (rest.starts_with(blank)) {
                rest.remove_prefix(blank.size());
                trimmed = true;
            }
            // Tested against what the prefix step left: a text of one space is already empty here,
            // so it is not cut twice.
            if (rest.ends_with(blank)) {
                rest.remove_suffix(blank.size());
                trimmed = true;
            }
        }
    }
    return std::string(rest);
}

// An id that names a desktop entry, not a path into or out of a folder.
bool isPlainApplicationId(const std::string& id) {
    // Refuses ".." anywhere, so "org..editor" fails as well as "../editor". The zero byte is
    // refused because a C string made from the id would end there and name something else.
    return !id.empty() && id.find('/') == std::string::npos && id.find("..") == std::string::npos &&
           id.find('\0') == std::string::npos;
}

// Takes the windows by value so that they can be thinned out in place and handed back.
std::vector<WindowInfo> filtered(std::vector<WindowInfo> windows, const Json& params) {
    const auto filter = optionalStringList(params, "bundle_ids");
    // No list means no filter, which differs from an empty list: that one goes on to the erase
    // below and keeps nothing.
    if (!filter) return windows;
    const std::set<std::string> keep(filter->begin(), filter->end());
    // A window without a bundle identifier is looked up as "", so a list of real identifiers drops
    // it.
    std::erase_if(windows, [&](const WindowInfo& w) { return keep.count(w.appBundleIdentifier.value_or("")) == 0; });
    return windows;
}

}  // namespace

// --- shared look-ups ---------------------------------------------------------------

namespace {

// The first match wins, upper and lower case being equal: "work" finds "Work". The result refers
// into the list, so a caller that changes the list must copy what it still needs first;
// deleteWorkspace does so with the name, and the deeplink methods with the whole workspace.
const Workspace& findWorkspace(const SharedList<Workspace>& workspaces, const std::string& name) {
    for (const Workspace& workspace : workspaces) {
        if (text::equalsIgnoringCase(workspace.name, name)) return workspace;
    }
    throw MCPError::notFound("workspace '" + name + "'");
}

// When several running applications share the identifier, the first one listed is taken, and the
// callers work with its pid alone.
std::optional<RunningApplication> firstRunning(const Applications& applications, const std::string& bundleID) {
    for (const RunningApplication& app : applications.runningApplications()) {
        if (app.bundleIdentifier == bundleID) return app;
    }
    return std::nullopt;
}

// Throws instead of returning nothing, so the methods that call it stop before they touch a window
// or start any work.
RunningApplication requireRunning(const Applications& applications, const std::string& bundleID) {
    if (auto app = firstRunning(applications, bundleID)) return *app;
    throw MCPError::notFound("running app '" + bundleID + "'");
}

// Turns accessibility reads into plain values, with a failed read given as an absent or default
// one, so that one unwilling window does not end a whole listing. It holds only a reference and is
// made anew in each method that needs it.
struct WindowReads {
    const Accessibility& accessibility;

    // Every error ends up as the same empty result; a caller learns that the read failed, not why.
    std::optional<AXAttributeValue> read(const AXElement& element, const char* attribute) const {
        AXAttributeValue value;
        if (accessibility.copyAttributeValue(element, attribute, value) != AXError::success) return std::nullopt;
        return value;
    }
    // A failed read and a value that is not a string both give "". Where the difference matters,
    // inspectAppWindows uses its own helper.
    std::string text(const AXElement& element, const char* attribute) const {
        const auto value = read(element, attribute);
        return value && value->asString() ? *value->asString() : std::string();
    }
    // Position and size are read separately, and each keeps its default when its read fails or
    // holds another type. A window that tells only its size is therefore still reported with that
    // size.
    Rect frame(const AXElement& element) const {
        Point origin;
        Size extent;
        if (const auto value = read(element, ax::position); value && value->asWrapped()) {
            if (const auto* p = std::get_if<Point>(value->asWrapped())) origin = *p;
        }
        if (const auto value = read(element, ax::size); value && value->asWrapped()) {
            if (const auto* s = std::get_if<Size>(value->asWrapped())) extent = *s;
        }
        return Rect(origin.x, origin.y, extent.width, extent.height);
    }
    // The list's elements; none when the read fails or holds anything else.
    std::optional<std::vector<AXElement>> windows(pid_t pid) const {
        const auto value = read(accessibility.applicationElement(pid), ax::windows);
        if (!value || !value->asList()) return std::nullopt;
        std::vector<AXElement> elements = value->elements();
        // A difference in size means that some item was not an element. With three items and two
        // elements the whole list is refused, so that no partial list passes for the full one.
        if (elements.size() != value->asList()->size()) return std::nullopt;
        return elements;
    }
    // The entry that getFrontmostWindow and listWindows have in common. The protocol's frame()
    // needs its namespace spelled out, because the member of the same name hides it inside this
    // struct.
    Json windowElement(const RunningApplication& app, const AXElement& window) const {
        return Json{{"app", app.localizedName},
                    {"bundleIdentifier", app.bundleIdentifier},
                    {"title", text(window, ax::title)},
                    {"frame", agent_protocol::frame(frame(window))}};
    }
};

}  // namespace

// --- snapping and listing ------------------------------------------------------------

void MCPBridgeService::snapWindow(Json params, Completion done) {
    // The position is read and checked before anything goes to the background, so a missing or
    // unknown one is thrown to the caller and `done` is not used for it.
    const std::string position = requireString(params, "position");
    WindowSnappingService& snapping = parts_.snapping;
    // These two names are picked out before the look-up of snap positions, as they move the
    // focused window to another display through a call of their own.
    if (position == "nextDisplay" || position == "previousDisplay") {
        const bool next = position == "nextDisplay";
        // The captured reference is bound to the snapping service itself, not to the local name,
        // so it stays good after this method has returned, for as long as the service exists.
        inBackground([&snapping, next] {
            return Json{{"success", true}, {"frame", frame(snapping.moveFocusedWindowToDisplay(next))}};
        }, std::move(done));
        return;
    }
    const auto target = SnapPosition::fromRequestName(position);
    if (!target) throw MCPError::invalidParam("unknown position: " + position);
    inBackground([&snapping, target = *target] {
        // The focused window is looked up when the task runs, not when the request arrives: if the
        // focus moves in between, the newly focused window is the one snapped.
        const AXElement window = snapping.focusedWindow();
        return Json{{"success", true}, {"frame", frame(snapping.snapWindow(window, target))}};
    }, std::move(done));
}

Json MCPBridgeService::getFrontmostWindow(const Json&) {
    const auto app = parts_.desktop.applications.frontmostApplication();
    if (!app) throw MCPError::noFrontmostWindow();
    const WindowReads reads{parts_.desktop.accessibility};
    const auto focused = reads.read(parts_.desktop.accessibility.applicationElement(app->pid), ax::focusedWindow);
    // An application in front without a readable focused window gives the same error as no
    // application in front; a client cannot tell the two apart.
    if (!focused || !focused->asElement()) throw MCPError::noFrontmostWindow();
    return reads.windowElement(*app, *focused->asElement());
}

MCPBridgeService::WrittenResult MCPBridgeService::listWorkspaces(const Json&) {
    const auto& workspaces = parts_.workspaces.workspaces;
    // The written answer is good as long as the list's revision stays the same, so asking again
    // walks no workspaces. This rests on every change to the list giving it another revision.
    if (lastWorkspaces_ && lastWorkspaces_->revision == workspaces.revision()) return lastWorkspaces_->result;
    Json list = Json::array();
    for (const Workspace& workspace : workspaces.get()) list.push_back(workspaceSummary(workspace));
    // The text is held by a shared pointer to a constant string, so the copy kept for next time
    // and the one returned are a single string that neither holder can alter.
    WrittenResult written{std::make_shared<const std::string>(resultText(list))};
    lastWorkspaces_ = WorkspacesResult{workspaces.revision(), written};
    return written;
}

Json MCPBridgeService::restoreWorkspace(const Json& params) {
    const std::string name = requireString(params, "name");
    // A copy of its own, so that it can be moved into the restore while the stored workspace stays
    // as it is.
    Workspace workspace = findWorkspace(parts_.workspaces.workspaces.get(), name);
    parts_.workspaces.restoreWorkspace(std::move(workspace), true);
    // Tells only that the restore call returned. Whether a restore is running, and its message,
    // come from getRestorationStatus.
    return Json{{"success", true}};
}

Json MCPBridgeService::listSpaces(const Json&) {
    // The active space comes from the linked workspace service, if there is one and it has an
    // active space; otherwise the default fallback space stands in. After these steps `active`
    // holds a value, which the loop relies on when it reads it.
    std::optional<Uuid> active;
    if (const WorkspaceService* linked = parts_.spaces.workspaceService()) active = linked->activeSpaceId.get();
    if (!active) active = parts_.spaces.defaultFallbackSpace().id;
    Json list = Json::array();
    for (const WorkspaceSpace& space : parts_.spaces.spaces()) {
        list.push_back(Json{{"name", space.name}, {"active", space.id == *active}});
    }
    return list;
}

Json MCPBridgeService::listWindows(const Json&) {
    const WindowReads reads{parts_.desktop.accessibility};
    Json list = Json::array();
    for (const RunningApplication& app : parts_.desktop.applications.runningApplications()) {
        if (app.activationPolicy != ActivationPolicy::regular) continue;
        const auto windows = reads.windows(app.pid);
        // An application whose window list cannot be read is left out, and the listing goes on
        // with the next one.
        if (!windows) continue;
        for (const AXElement& window : *windows) {
            const auto minimized = reads.read(window, ax::minimized);
            // Only a clear "yes" hides a window. When the read fails or gives no boolean, the
            // window is listed.
            if (minimized && minimized->asBool() && *minimized->asBool()) continue;
            list.push_back(reads.windowElement(app, window));
        }
    }
    return list;
}

namespace {

// Compares bits, not values, because a match lets listDisplays send its old text again. With ==
// the values 0.0 and -0.0 would match although they can be written differently, and a NaN would
// not even match itself, so the text would be built anew each time.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same(const Size& a, const Size& b) { return same(a.width, b.width) && same(a.height, b.height); }
bool same(const Rect& a, const Rect& b) {
    return same(a.origin.x, b.origin.x) && same(a.origin.y, b.origin.y) && same(a.size, b.size);
}
// A field added to this type has to be compared here too if the answer of listDisplays comes to
// depend on it; otherwise a change to it would leave the old text in use.
bool same(const ScreenInfo& a, const ScreenInfo& b) {
    return a.number == b.number && same(a.frame, b.frame) && same(a.visibleFrame, b.visibleFrame) &&
           same(a.backingScaleFactor, b.backingScaleFactor) && a.localizedName == b.localizedName;
}
bool same(const DisplayInfo& a, const DisplayInfo& b) {
    return a.id == b.id && same(a.physicalFrame, b.physicalFrame) && same(a.logicalFrame, b.logicalFrame) &&
           same(a.visibleFrame, b.visibleFrame) && same(a.visibleFrameTopLeft, b.visibleFrameTopLeft) &&
           same(a.scaleFactor, b.scaleFactor) && a.isMain == b.isMain && a.name == b.name;
}
// Adds the bit-for-bit comparison of the physical size to the type's own equality; both must hold.
bool same(const DisplayHardware& a, const DisplayHardware& b) {
    return a == b && same(a.physicalSize, b.physicalSize);
}
// An overload for another element type must stand above this template. The call inside finds the
// names declared before it, and the look-up by argument type does not reach into this unnamed
// namespace for types declared outside it.
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    // Given both ends of both lists, std::equal finds lists of different length unequal without
    // reading past the shorter one. The lambda is needed because an overloaded name cannot be
    // passed by itself.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return same(x, y); });
}

}  // namespace

// The order of the lists counts: the same displays listed in another order are a change, as the
// answer lists them in that order.
bool MCPBridgeService::DisplaysInputs::sameAs(const DisplaysInputs& other) const {
    return mainId == other.mainId && same(screens, other.screens) && same(displays, other.displays) &&
           same(hardware, other.hardware);
}

MCPBridgeService::WrittenResult MCPBridgeService::listDisplays(const Json&) {
    const Screens& screens = parts_.desktop.screens;
    // Everything the answer is made from is gathered first. The same values then serve as the key
    // for the kept answer and as the source of a new one, so text and key belong together.
    DisplaysInputs inputs;
    inputs.screens = screens.screens();
    inputs.mainId = screens.mainDisplayId();
    inputs.displays = parts_.layoutManager.getAllDisplays();
    inputs.hardware.reserve(inputs.displays.size());
    // One entry per display in the same order, so that hardware[i] belongs to displays[i] when
    // both lists go to captureArrangement.
    for (const DisplayInfo& display : inputs.displays) inputs.hardware.push_back(screens.displayHardware(display.id));
    if (lastDisplays_ && lastDisplays_->inputs.sameAs(inputs)) return lastDisplays_->result;

    // Works from the gathered lists instead of reading the displays again: a display plugged in
    // meanwhile would otherwise appear in the text but not in the inputs kept with it.
    const WindowLayoutManager::CapturedArrangement captured =
        parts_.layoutManager.captureArrangement(inputs.displays, inputs.hardware);
    const DisplayArrangementInfo& arrangement = captured.arrangement;
    Json displays = Json::array();
    for (const ScreenInfo& screen : inputs.screens) {
        const DisplayInfo info = parts_.layoutManager.displayInfo(screen, inputs.screens, inputs.mainId);
        displays.push_back(Json{{"id", std::to_string(info.id)},
                                {"name", info.name.value_or("Unknown")},
                                {"isMain", info.isMain},
                                {"logicalFrame", frame(info.logicalFrame)},
                                {"visibleFrame", frame(info.visibleFrame)},
                                {"scaleFactor", info.scaleFactor}});
    }
    Json fingerprinted = Json::array();
    for (std::size_t i = 0; i < arrangement.displayFingerprints.size(); ++i) {
        // The identifiers are matched to the fingerprints by position, so both lists must have the
        // same order and the identifiers must be at least as many.
        fingerprinted.push_back(fingerprintEntry(arrangement.displayFingerprints[i], captured.stableIdentifiers[i]));
    }
    Json result = Json::object();
    // Counted before the array is moved into the result two steps below; after the move its size
    // would no longer be the number of screens.
    result["displayCount"] = displays.size();
    result["arrangementFingerprint"] = arrangement.arrangementFingerprint;
    result["displays"] = std::move(displays);
    result["fingerprintedDisplays"] = std::move(fingerprinted);
    // Needs both the fingerprint and its place among the identifiers; without either, the answer
    // has no "mainDisplay" key.
    if (arrangement.mainDisplayFingerprint && captured.mainIndex) {
        result["mainDisplay"] =
            mainDisplayEntry(*arrangement.mainDisplayFingerprint, captured.stableIdentifiers[*captured.mainIndex]);
    }
    // Kept as the text it is sent as: an answer again costs neither a copy
    // of the value nor its writing.
    WrittenResult written{std::make_shared<const std::string>(resultText(result))};
    // The inputs are moved away only here, after the loops and the writing have finished with
    // them.
    lastDisplays_ = DisplaysResult{std::move(inputs), written};
    return written;
}

// --- inspection -----------------------------------------------------------------------

Json MCPBridgeService::getWorkspaceLayout(const Json& params) {
    const std::string name = requireString(params, "name");
    const Workspace& workspace = findWorkspace(parts_.workspaces.workspaces.get(), name);
    Json windows = Json::array();
    for (const WindowInfo& window : workspace.windowInfos) windows.push_back(windowLayoutEntry(window));
    Json result{{"name", workspace.name}, {"windowCount", workspace.windowInfos.size()}, {"windows", windows}};
    // A workspace stored without an arrangement gets no "savedDisplayArrangement" key, which tells
    // it apart from one saved with zero displays.
    if (const auto& arrangement = workspace.displayArrangement) {
        Json displays = Json::array();
        for (const DisplayFingerprint& fingerprint : arrangement->displayFingerprints) {
            displays.push_back(fingerprintEntry(fingerprint));
        }
        Json saved{{"displayCount", arrangement->displayFingerprints.size()},
                   {"arrangementFingerprint", arrangement->arrangementFingerprint},
                   {"displays", displays}};
        if (arrangement->mainDisplayFingerprint) saved["mainDisplay"] = mainDisplayEntry(*arrangement->mainDisplayFingerprint);
        result["savedDisplayArrangement"] = saved;
    }
    if (workspace.appDeeplinks && !workspace.appDeeplinks->empty()) {
        result["deeplinks"] = deeplinksObject(*workspace.appDeeplinks);
    }
    return result;
}

Json MCPBridgeService::getWorkspaceDetail(const Json& params) {
    const std::string name = requireString(params, "name");
    const Workspace& workspace = findWorkspace(parts_.workspaces.workspaces.get(), name);
    Json windows = Json::array();
    for (const WindowInfo& window : workspace.windowInfos) windows.push_back(capturedWindowEntry(window));
    Json result{{"id", uuidText(workspace.id)},
                {"name", workspace.name},
                {"windowCount", workspace.windowInfos.size()},
                {"windows", windows}};
    // Tests only that the map is there, so an empty one shows as {}: this method gives the stored
    // state more exactly than the summary does.
    if (workspace.appDeeplinks) result["deeplinks"] = deeplinksObject(*workspace.appDeeplinks);
    if (workspace.spaceId) result["spaceId"] = workspace.spaceId->uuidString();
    return result;
}

// Goes through the same capture and the same filter as captureWorkspace but stores nothing, so a
// client can try out its "bundle_ids" first. The count is taken after filtering.
Json MCPBridgeService::previewCapture(const Json& params) {
    const std::vector<WindowInfo> windows = filtered(capture_->captureCurrentWindows(), params);
    Json list = Json::array();
    for (const WindowInfo& window : windows) list.push_back(capturedWindowEntry(window));
    return Json{{"windowCount", windows.size()}, {"windows", list}};
}

Json MCPBridgeService::getLogs(const Json& params) {
    // Stays at debug when no level is given and also for any text other than the three below,
    // "Error" with a capital included.
    tallywick::LogLevel level = tallywick::LogLevel::debug;
    if (const auto text = optionalString(params, "level")) {
        if (*text == "error") level = tallywick::LogLevel::error;
        if (*text == "warning") level = tallywick::LogLevel::warning;
        if (*text == "info") level = tallywick::LogLevel::info;
    }
    const std::int64_t limit = optionalInteger(params, "limit").value_or(100);
    // Gets a value only when the requested category equals the raw value of a known one, case
    // included. For any other text it stays unset, just as when no category is asked for.
    std::optional<std::unordered_set<std::string>> categories;
    if (const auto category = optionalString(params, "category")) {
        for (const auto& known : LoggingService::allCategories()) {
            if (known.rawValue() == *category) categories = std::unordered_set<std::string>{*category};
        }
    }
    const std::vector<std::string> lines = parts_.logModule.recentEntries(
        level, categories, optionalString(params, "service"), optionalString(params, "search"), limit);
    return Json{{"count", lines.size()}, {"logs", lines}};
}

Json MCPBridgeService::getRestorationStatus(const Json&) {
    // Reads the state of the moment and does not wait for a restore to end; a client that wants to
    // know the end has to ask again.
    return Json{{"isRestoring", parts_.workspaces.isRestoring.get()},
                {"statusMessage", parts_.workspaces.restorationStatusMessage.get()}};
}

Json MCPBridgeService::inspectAppWindows(const Json& params) {
    const std::string bundleID = requireString(params, "bundle_id");
    const RunningApplication app = requireRunning(parts_.desktop.applications, bundleID);
    const WindowReads reads{parts_.desktop.accessibility};
    // A window list that cannot be read is treated as empty, so "rawWindowCount" is 0 for it as
    // for an application without windows. Unlike listWindows, this method keeps minimized windows.
    const std::vector<AXElement> windows = reads.windows(app.pid).value_or(std::vector<AXElement>{});
    // Keeps three outcomes apart: a failed read gives "<ax-error>" and false, a value that is not
    // a string gives "<null>" and true, and a string gives itself and true. The flag settles the
    // doubt when a window's real title is one of those markers.
    const auto outcomeText = [&](const AXElement& window, const char* attribute, bool& succeeded) {
        const auto value = reads.read(window, attribute);
        succeeded = value.has_value();
        if (!value) return std::string("<ax-error>");
        return value->asString() ? *value->asString() : std::string("<null>");
    };
    Json list = Json::array();
    std::int64_t standard = 0;
    std::int64_t closable = 0;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const AXElement& window = windows[index];
        bool titleRead = false;
        bool subroleRead = false;
        const std::string title = outcomeText(window, ax::title, titleRead);
        const std::string subrole = outcomeText(window, ax::subrole, subroleRead);
        const auto closeButton = reads.read(window, ax::closeButton);
        // Any value that is not empty counts as a close button here, while closeAppWindows presses
        // only one that is an element.
        const bool hasCloseButton = closeButton && !closeButton->isEmpty();
        const auto minimized = reads.read(window, ax::minimized);
        if (subroleRead && subrole == "AXStandardWindow") ++standard;
        if (hasCloseButton) ++closable;
        // "axIndex" is the place in the list as read in this call. It is no lasting name for a
        // window, since opening or closing one can shift the rest. A failed read of the minimized
        // state is shown as false.
        list.push_back(Json{{"axIndex", index},
                            {"title", title},
                            {"titleQuerySuccess", titleRead},
                            {"subrole", subrole},
                            {"hasCloseButton", hasCloseButton},
                            {"minimized", minimized && minimized->asBool() && *minimized->asBool()},
                            {"frame", frame(reads.frame(window))}});
    }
    return Json{{"bundleID", bundleID},
                {"appName", app.localizedName},
                {"rawWindowCount", windows.size()},
                {"standardSubroleCount", standard},
                {"closeButtonCount", closable},
                {"windows", list}};
}

Json MCPBridgeService::discoverNewWindowShortcut(const Json& params) {
    const std::string bundleID = requireString(params, "bundle_id");
    const RunningApplication app = requireRunning(parts_.desktop.applications, bundleID);
    // An item not found is an ordinary answer with the same keys and null texts; only an
    // application that is not running is an error.
    if (const auto item = capture_->findNewWindowMenuItem(app.pid)) {
        return Json{{"bundleID", bundleID}, {"found", true}, {"menuName", item->menuTitle}, {"itemTitle", item->itemTitle}};
    }
    return Json{{"bundleID", bundleID}, {"found", false}, {"menuName", nullptr}, {"itemTitle", nullptr}};
}

// --- workspace editing -----------------------------------------------------------------

Json MCPBridgeService::captureWorkspace(const Json& params) {
    // Trimmed before the test for emptiness, so a name of blanks alone is refused as missing, and
    // "  Work " is compared and stored as "Work".
    const std::string name = trimBlanks(optionalString(params, "name").value_or(""));
    if (name.empty()) throw MCPError::missingParam("name");
    Workspace workspace;
    workspace.id = Uuid::random();
    workspace.name = name;
    workspace.windowInfos = filtered(capture_->captureCurrentWindows(), params);
    workspace.displayArrangement = parts_.layoutManager.captureCurrentDisplayArrangement();
    // The capture takes the place of a workspace of that name in one change
    // of the list: a store written between a delete and an add would hold
    // neither.
    std::optional<Uuid> replaced;
    for (const Workspace& existing : parts_.workspaces.workspaces.get()) {
        // Capturing "work" takes the place of "Work". Only the first match is replaced, and the
        // new workspace keeps the fresh id made above, so an id the client remembers from the old
        // one no longer applies.
        if (text::equalsIgnoringCase(existing.name, name)) {
            replaced = existing.id;
            break;
        }
    }
    // The id and the count are read out before the workspace is moved into the list, as the answer
    // needs both afterwards.
    const std::string id = workspace.id->uuidString();
    const std::size_t count = workspace.windowInfos.size();
    parts_.workspaces.replaceWorkspace(replaced, std::move(workspace));
    return Json{{"success", true}, {"id", id}, {"name", name}, {"windowCount", count}};
}

Json MCPBridgeService::deleteWorkspace(const Json& params) {
    const std::string name = requireString(params, "name");
    const Workspace& found = findWorkspace(parts_.workspaces.workspaces.get(), name);
    // Copied before the deletion, because `found` refers to the entry about to go. The answer
    // gives the stored spelling: a request for "work" reports "Work".
    const std::string stored = found.name;
    // Deletion goes by id, so an entry without one is answered as not found and the list stays as
    // it is.
    if (!found.id) throw MCPError::notFound("workspace '" + name + "'");
    parts_.workspaces.deleteWorkspace(found.id);
    return Json{{"success", true}, {"deleted", stored}};
}

namespace {

// Builds the key under which a link is stored, the same way for setting and removing:
// "org.example.Editor" with window 2 gives "org.example.Editor|2". The workspace name comes back
// through `name`, and is checked first, so it is the one reported when several parameters are
// missing.
std::string deeplinkKey(const Json& params, std::string& name) {
    name = requireString(params, "name");
    const std::string bundleID = requireString(params, "bundle_id");
    const std::int64_t index = requireInteger(params, "window_index");
    return bundleID + "|" + std::to_string(index);
}

}  // namespace

Json MCPBridgeService::setDeeplink(const Json& params) {
    std::string name;
    const std::string key = deeplinkKey(params, name);
    const std::string value = requireString(params, "value");
    // Edited as a copy and stored by one update at the end, so a refusal on the way leaves the
    // stored workspace unchanged.
    Workspace copy = findWorkspace(parts_.workspaces.workspaces.get(), name);
    if (!copy.id) throw MCPError::notFound("workspace '" + name + "'");
    // Stored, it would be skipped at every restore without a word to the caller.
    if (const auto reason = deeplinkNeverFiresReason(requireString(params, "bundle_id"), value,
                                                     parts_.desktop.applications)) {
        throw MCPError::invalidParam("deeplink '" + key + "' can never fire: " + *reason);
    }
    // A workspace without links starts from an empty map. A link already held under the key is
    // overwritten, the others are kept.
    auto links = copy.appDeeplinks.value_or(std::map<std::string, std::string>{});
    links[key] = value;
    copy.appDeeplinks = std::move(links);
    parts_.workspaces.updateWorkspace(std::move(copy));
    return Json{{"success", true}, {"key", key}, {"value", value}};
}

Json MCPBridgeService::removeDeeplink(const Json& params) {
    std::string name;
    const std::string key = deeplinkKey(params, name);
    Workspace copy = findWorkspace(parts_.workspaces.workspaces.get(), name);
    if (!copy.id) throw MCPError::notFound("workspace '" + name + "'");
    auto links = copy.appDeeplinks.value_or(std::map<std::string, std::string>{});
    // Erasing a key that is not there does nothing, so removing the same link twice succeeds both
    // times.
    links.erase(key);
    // With the last link gone the map itself is dropped, and the workspace is again like one that
    // had no links: getWorkspaceDetail then leaves out "deeplinks" instead of showing {}.
    if (links.empty()) {
        copy.appDeeplinks.reset();
    } else {
        copy.appDeeplinks = std::move(links);
    }
    parts_.workspaces.updateWorkspace(std::move(copy));
    return Json{{"success", true}, {"removed", key}};
}

Json MCPBridgeService::applyWorkspaceLayout(const Json& params) {
    const std::string name = requireString(params, "name");
    std::optional<std::string> applied;
    // The function is optional; without it each request ends as a layout not found. The answer
    // carries the name it returned, not the one the client sent.
    if (parts_.applyLayoutNamed) applied = parts_.applyLayoutNamed(name);
    if (!applied) throw MCPError::notFound("layout '" + name + "'");
    return Json{{"success", true}, {"layout", *applied}};
}

// --- application control ---------------------------------------------------------------

void MCPBridgeService::openApp(Json params, Completion done) {
    const std::string bundleID = requireString(params, "bundle_id");
    Applications& applications = parts_.desktop.applications;
    // The order matters: an id that looks like a path is refused before the look-up of installed
    // applications gets to see it.
    if (!isPlainApplicationId(bundleID) || !applications.installedApplication(bundleID)) {
        throw MCPError::notFound("app '" + bundleID + "'");
    }
    std::weak_ptr<bool> alive = alive_;
    Scheduler& scheduler = parts_.desktop.scheduler;
    // Shared because two places may answer: the launch callback, and the last line of this method
    // when the launch did not start. Moved into the callback alone, it would be gone for the
    // latter.
    auto shared = std::make_shared<Completion>(std::move(done));
    const bool started = applications.openApplication(
        bundleID, true, [alive, &scheduler, shared, bundleID](Applications::LaunchOutcome outcome) {
            // The outcome is carried over to the scheduler's queue, so the client is answered from
            // there and not from inside the launch callback, whichever thread that runs on.
            scheduler.post([alive, shared, bundleID, outcome = std::move(outcome)] {
                const auto live = alive.lock();
                // The service may be gone, or its flag cleared, by the time this runs; then no
                // answer is given.
                if (!live || !*live) return;
                if (!outcome.error.empty()) {
                    (*shared)(outcome.error);
                } else if (!outcome.application) {
                    (*shared)(std::string("The application '" + bundleID + "' started but did not show up"));
                } else {
                    (*shared)(Json{{"success", true}, {"bundleID", bundleID}});
                }
            });
        });
    // Gives the same text as an id that is not installed, but through `done`, since a throw is
    // used only for what is found before the launch.
    if (!started) (*shared)(std::string(MCPError::notFound("app '" + bundleID + "'").what()));
}

void MCPBridgeService::openNewWindow(Json params, Completion done) {
    const std::string bundleID = requireString(params, "bundle_id");
    const RunningApplication app = requireRunning(parts_.desktop.applications, bundleID);
    NewWindowOpener& opener = *opener_;
    // Asked before any work begins, so the client gets the reason at once instead of waiting out
    // the five seconds for a window that cannot come.
    if (const auto refusal = opener.refusal(app.pid, bundleID, std::nullopt, std::nullopt)) {
        done("Cannot open a new window of '" + bundleID + "': " + *refusal);
        return;
    }
    // Must be counted before the opener runs, or the new window would be in the count it is
    // measured against. With 2 windows before, a later count of 3 is the success.
    const std::size_t before = probes_->findAllWindowElements(app.pid, bundleID).size();
    std::weak_ptr<bool> alive = alive_;
    Scheduler& scheduler = parts_.desktop.scheduler;
    // The opener waits between its attempts; it does so on a task of its own.
    scheduler.runInBackground(
        [this, alive, &scheduler, &opener, bundleID, pid = app.pid, before, done = std::move(done)]() mutable {
            opener.openAdditionalWindows(pid, bundleID, 1, std::nullopt, std::nullopt);
            // Back on the scheduler's queue for the polling. The lambdas are mutable because
            // `done` is moved on from one to the next.
            scheduler.post([this, alive, &scheduler, bundleID, pid, before, done = std::move(done)]() mutable {
                const auto live = alive.lock();
                if (!live || !*live) return;
                // The time is read here, after the opener has finished, so its own waiting does
                // not use up any of the five seconds.
                pollForNewWindow(bundleID, pid, before, scheduler.now() + fromSeconds(5.0), std::move(done));
            });
        },
        serviceName);
}

// Looks once per call and posts itself again, so the main thread is free between looks. `done` is
// moved along with each round, and a round either answers or passes it on, so the client gets no
// second answer.
void MCPBridgeService::pollForNewWindow(std::string bundleID, pid_t pid, std::size_t before, MonoTime deadline,
                                        Completion done) {
    Scheduler& scheduler = parts_.desktop.scheduler;
    // Tested before the count, so a round that starts at or after the deadline gives up without
    // another look.
    if (scheduler.now() >= deadline) {
        done(std::string("window did not appear within 5s"));
        return;
    }
    const std::size_t count = probes_->findAllWindowElements(pid, bundleID).size();
    // Only a rise counts. With 2 windows before, 2 or fewer means another look a tenth of a second
    // later, which makes about fifty looks at most in the five seconds.
    if (count > before) {
        done(Json{{"success", true}, {"bundleID", bundleID}, {"windowCount", count}});
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    scheduler.postAfter(fromSeconds(0.1), [this, alive, bundleID = std::move(bundleID), pid, before, deadline,
                                           done = std::move(done)]() mutable {
        // Checked before anything is reached through `this`, as the service may have gone during
        // the wait.
        const auto live = alive.lock();
        if (live && *live) pollForNewWindow(std::move(bundleID), pid, before, deadline, std::move(done));
    });
}

Json MCPBridgeService::activateApp(const Json& params) {
    const std::string bundleID = requireString(params, "bundle_id");
    const RunningApplication app = requireRunning(parts_.desktop.applications, bundleID);
    const bool activated = parts_.desktop.applications.activate(app.pid);
    // An application that is running but could not be activated gives "success": false in an
    // ordinary answer; one that is not running is an error.
    return Json{{"success", activated}, {"bundleID", bundleID}, {"appName", app.localizedName}};
}

Json MCPBridgeService::closeAppWindows(const Json& params) {
    const std::string bundleID = requireString(params, "bundle_id");
    const RunningApplication app = requireRunning(parts_.desktop.applications, bundleID);
    const WindowReads reads{parts_.desktop.accessibility};
    std::int64_t closed = 0;
    // The windows are read once, before the first press, so one that opens meanwhile, such as a
    // question about unsaved changes, is not pressed. A list that cannot be read closes nothing
    // and reports 0.
    for (const AXElement& window : reads.windows(app.pid).value_or(std::vector<AXElement>{})) {
        const auto button = reads.read(window, ax::closeButton);
        if (!button || !button->asElement()) continue;
        // Counts the presses that were accepted, not the windows that are gone: an application may
        // still ask its user before it closes one. A failed press is passed over and the next
        // window is tried.
        if (parts_.desktop.accessibility.performAction(*button->asElement(), ax::pressAction) == AXError::success) {
            ++closed;
        }
    }
    return Json{{"closed", closed}, {"bundleID", bundleID}};
}

}  // namespace quorvale
