// The 79 own icon names, their freedesktop stand-ins, and the screen regions the snap position icons show.
#include "ui/own_icons.h"

#include <array>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace quorvale {

namespace {

// Resolves the program's icon names in one of two ways: to a ranked list of icon-theme names, or
// to a rectangle of the screen that is to be drawn. The snap positions and FullWidth appear only
// in the rectangle table, and the remaining own names only in the theme-name table, which also
// takes system symbol names. The list and the set of own names both come from the one array here,
// so they cannot drift apart. All tables are constant once built, and the spans handed out point
// straight into them.
constexpr std::array<std::string_view, 79> ownNames{
    "LeftHalf",        "RightHalf",          "TopHalf",          "BottomHalf",
    "TopLeft",         "TopRight",           "BottomLeft",       "BottomRight",
    "LeftThird",       "CenterThird",        "RightThird",       "LeftTwoThirds",
    "CenterTwoThirds", "RightTwoThirds",     "Workspace",        "FullWidth",
    "Settings",        "Command",            "Info",             "InfoFilled",
    "Question",        "Check",              "CheckFilled",      "CheckmarkSealFilled",
    "LockFilled",      "LockOpen",           "Warning",          "WarningFilled",
    "Window",          "Key",                "Power",            "Keyboard",
    "Search",          "MenuIcon",           "ArrowUp",          "ArrowDown",
    "ArrowRight",      "ArrowUpDown",        "ArrowClockwise",   "ChevronDown",
    "ChevronLeft",     "Folder",             "FolderFilled",     "FolderPlus",
    "Globe",           "HouseFilled",        "MacWindow",        "MacWindowOnRectangle",
    "MacWindowStack",  "MacWindowPlus",      "Return",           "Save",
    "Escape",          "RectangleStackFilled", "XmarkCircleFilled", "Ellipsis",
    "Pencil",          "Trash",              "XMark",            "CheckmarkCircleFilled",
    "Display",         "Checkmark",          "Plus",             "NextDisplay",
    "PreviousDisplay", "Layout",             "NewLayout",        "NewWorkspace",
    "NewSpace",        "PlayFilled",         "PlayCircleFilled", "ArrowCounterClockwise",
    "CheckmarkShieldFilled", "HandRaisedFilled", "Sparkles",     "ExclamationMarkCircleFilled",
    "LightBulbFilled", "XLogo",              "DocumentOnDocumentFilled"};

using Candidates = std::vector<std::string_view>;

// Names from the freedesktop icon naming standard come first where
// one fits, so that any complete icon theme has them; names only Breeze (the
// fallback theme) carries follow.
const std::unordered_map<std::string_view, Candidates>& table() {
    // Built on the first call and kept until the program ends. Keys and candidates are views of
    // string literals, so the table owns no text; an entry made from a temporary string would be
    // left dangling. Each key must be listed once, because the map keeps a single entry per key
    // and drops a repeat without a word. The order inside a candidate list is its ranking, so
    // moving a name changes which icon is preferred.
    static const std::unordered_map<std::string_view, Candidates> names{
        // own names (the snap positions are drawn: see screenRegionGlyph)
        {"Workspace", {"preferences-system-windows", "view-grid", "desktop"}},
        // own names: general
        {"Settings", {"configure", "preferences-system", "settings-configure"}},
        {"Command", {"input-keyboard", "key-enter"}},
        {"Info", {"help-about", "dialog-information"}},
        {"InfoFilled", {"dialog-information", "help-about"}},
        // Not help-contextual: Breeze draws it as help-about, and Help would
        // look like About beside it in the status menu.
        {"Question", {"help-contents", "help-faq", "question", "dialog-question"}},
        {"Check", {"checkmark", "dialog-ok"}},
        {"CheckFilled", {"emblem-checked", "dialog-ok-apply", "checkmark"}},
        {"CheckmarkSealFilled", {"emblem-success", "emblem-checked", "dialog-ok-apply"}},
        {"LockFilled", {"object-locked", "emblem-locked"}},
        {"LockOpen", {"object-unlocked", "emblem-unlocked"}},
        {"Warning", {"emblem-warning", "dialog-warning"}},
        {"WarningFilled", {"dialog-warning", "emblem-warning"}},
        {"Window", {"window", "window-new"}},
        {"Key", {"dialog-password", "key-enter"}},
        {"Power", {"system-shutdown", "application-exit"}},
        {"Keyboard", {"input-keyboard", "input-keyboard-symbolic"}},
        {"Search", {"edit-find", "system-search"}},
        {"MenuIcon", {"application-menu", "open-menu-symbolic", "show-menu"}},
        {"ArrowUp", {"go-up", "arrow-up"}},
        {"ArrowDown", {"go-down", "arrow-down"}},
        {"ArrowRight", {"go-next", "arrow-right"}},
        {"ArrowUpDown", {"transform-move-vertical", "handle-sort", "view-sort"}},
        {"ArrowClockwise", {"view-refresh", "object-rotate-right"}},
        {"ChevronDown", {"go-down", "arrow-down"}},
        {"ChevronLeft", {"go-previous", "arrow-left"}},
        {"Folder", {"folder", "document-open-folder"}},
        {"FolderFilled", {"folder", "folder-open"}},
        {"FolderPlus", {"folder-new", "list-add"}},
        {"Globe", {"globe", "applications-internet", "network-workgroup"}},
        {"HouseFilled", {"go-home", "user-home"}},
        {"MacWindow", {"window", "window-new"}},
        {"MacWindowOnRectangle", {"window-duplicate", "window"}},
        {"MacWindowStack", {"window-duplicate", "preferences-system-windows"}},
        {"MacWindowPlus", {"window-new", "tab-new"}},
        {"Return", {"key-enter", "go-jump"}},
        {"Save", {"document-save", "document-save-as"}},
        {"Escape", {"dialog-cancel", "window-close"}},
        {"RectangleStackFilled", {"view-list-icons", "view-grid"}},
        {"XmarkCircleFilled", {"dialog-close", "window-close", "edit-clear"}},
        {"Ellipsis", {"overflow-menu", "view-more-horizontal-symbolic", "view-more-symbolic"}},
        {"Pencil", {"document-edit", "edit-rename"}},
        {"Trash", {"edit-delete", "user-trash"}},
        {"XMark", {"window-close", "dialog-close", "edit-delete-remove"}},
        {"CheckmarkCircleFilled", {"emblem-success", "dialog-ok-apply", "checkmark"}},
        {"Display", {"video-display", "monitor", "preferences-desktop-display"}},
        {"Checkmark", {"checkmark", "dialog-ok"}},
        {"Plus", {"list-add", "tab-new"}},
        {"NextDisplay", {"go-next-view", "go-next"}},
        {"PreviousDisplay", {"go-previous-view", "go-previous"}},
        {"Layout", {"object-columns", "view-grid"}},
        {"NewLayout", {"view-grid", "list-add"}},
        {"NewWorkspace", {"window-new", "list-add"}},
        {"NewSpace", {"tab-new", "list-add"}},
        {"PlayFilled", {"media-playback-start"}},
        {"PlayCircleFilled", {"media-playback-start", "media-playback-playing"}},
        {"ArrowCounterClockwise", {"edit-undo", "object-rotate-left"}},
        {"CheckmarkShieldFilled", {"security-high", "security-high-symbolic"}},
        {"HandRaisedFilled", {"hand", "process-stop"}},
        {"Sparkles", {"tools-wizard", "kstars_stars", "favorite"}},
        {"ExclamationMarkCircleFilled", {"dialog-error", "emblem-error"}},
        {"LightBulbFilled", {"help-hint", "games-hint"}},
        {"XLogo", {"im-twitter", "internet-web-browser"}},
        {"DocumentOnDocumentFilled", {"edit-copy", "document-duplicate"}},
        // system symbol names the program uses
        {"checkmark.circle.fill", {"emblem-success", "dialog-ok-apply"}},
        {"info.circle.fill", {"dialog-information", "help-about"}},
        {"exclamationmark.triangle.fill", {"dialog-warning", "emblem-warning"}},
        {"xmark.circle.fill", {"dialog-close", "window-close"}},
        {"ellipsis.circle", {"view-more-horizontal-symbolic", "overflow-menu"}},
        {"square.grid.2x2", {"view-grid", "view-list-icons"}},
        {"list.bullet", {"view-list-details", "view-list-text"}},
        {"play.circle", {"media-playback-start"}},
        {"arrow.right", {"go-next", "arrow-right"}},
        {"arrow.left", {"go-previous", "arrow-left"}},
        {"chevron.left", {"go-previous", "arrow-left"}},
        {"chevron.up.circle.fill", {"go-up", "arrow-up"}},
        {"chevron.down.circle.fill", {"go-down", "arrow-down"}},
        {"arrow.down.circle.fill", {"go-down", "arrow-down"}},
        {"arrow.triangle.2.circlepath", {"view-refresh"}},
        {"folder.badge.plus", {"folder-new"}},
        // The deeplink field's kinds: "globe", "folder" and "link" are icon
        // theme names already.
        {"terminal", {"utilities-terminal", "terminal"}},
        {"paintpalette", {"color-management", "preferences-desktop-color"}},
        {"inset.filled.leadinghalf.toptrailing.bottomtrailing.rectangle", {"view-split-left-right"}},
    };
    // Returned by reference, not by value: freedesktopIconNames hands out spans into these
    // vectors, and a copy would be gone before the caller could read them.
    return names;
}

}  // namespace

// The span covers the constant array itself, so it stays valid for the whole run and its order is
// the order written above. A new name needs the array's size raised with it, and an entry in
// either the theme-name table or the region table if it is to have a picture.
std::span<const std::string_view> customIconNameList() { return ownNames; }

const std::unordered_set<std::string>& customIconNames() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> out;
        // emplace builds a std::string from each view, a conversion that is not implicit and so
        // would not work with a plain insert. The set therefore owns its text. A name listed twice
        // in the array would be stored once, leaving the set smaller than the list.
        for (const std::string_view name : ownNames) out.emplace(name);
        return out;
    }();
    return names;
}

// Looks the name up by exact text, so "Save" yields document-save and then document-save-as, while
// "save" yields nothing.
std::span<const std::string_view> freedesktopIconNames(std::string_view iconName) {
    const auto& names = table();
    const auto found = names.find(iconName);
    // An empty span is a normal answer, not an error. The snap positions, such as LeftHalf, end
    // here too, so a caller should ask screenRegionGlyph about a name before taking it to have no
    // picture.
    if (found == names.end()) return {};
    // The vector converts to a span over its own storage, so nothing is copied. The result stays
    // valid because the table is static and never altered after it is built.
    return found->second;
}

std::optional<ScreenRegionGlyph> screenRegionGlyph(std::string_view iconName) {
    constexpr double third = 1.0 / 3.0;
    // Each entry is x, y, width and height, and must keep x + width and y + height within 1 to
    // stay on the screen. CenterTwoThirds starts at half a third, 1/6, and is 2/3 wide, so it ends
    // at 5/6 and leaves an equal 1/6 on both sides. RightThird starts at 2/3 and is 1/3 wide,
    // which brings it to the right edge.
    static const std::unordered_map<std::string_view, ScreenRegionGlyph> glyphs{
        {"LeftHalf", {0, 0, 0.5, 1}},          {"RightHalf", {0.5, 0, 0.5, 1}},
        {"TopHalf", {0, 0, 1, 0.5}},           {"BottomHalf", {0, 0.5, 1, 0.5}},
        {"TopLeft", {0, 0, 0.5, 0.5}},         {"TopRight", {0.5, 0, 0.5, 0.5}},
        {"BottomLeft", {0, 0.5, 0.5, 0.5}},    {"BottomRight", {0.5, 0.5, 0.5, 0.5}},
        {"LeftThird", {0, 0, third, 1}},       {"CenterThird", {third, 0, third, 1}},
        {"RightThird", {2 * third, 0, third, 1}}, {"LeftTwoThirds", {0, 0, 2 * third, 1}},
        {"CenterTwoThirds", {third / 2, 0, 2 * third, 1}}, {"RightTwoThirds", {third, 0, 2 * third, 1}},
        {"FullWidth", {0, 0, 1, 1}},
    };
    const auto it = glyphs.find(iconName);
    // The absence has to be told apart from a full-screen region: FullWidth is {0, 0, 1, 1}, the
    // same as a default-made glyph, so returning a default here would make every unknown name look
    // like FullWidth.
    if (it == glyphs.end()) return std::nullopt;
    // Returned as a copy, so a caller may scale or shift the glyph without disturbing the table.
    return it->second;
}

}  // namespace quorvale
