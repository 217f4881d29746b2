// The predefined shortcut names and the combinations they seed, each made once.
#include "shortcuts/shortcut_name.h"

#include <utility>

#include "window/snap_position_table.h"

namespace quorvale {

namespace {

// Defines the accessors for the predefined shortcut names through three macros, then gathers them
// into lists and builds names for single items. An accessor makes its constant on the first call
// and returns the same object by reference afterwards, while the lists and the per-item functions
// return new values. Names of snap positions take their default combination from the position
// table; the others state theirs in the list or have none.
constexpr std::uint64_t kShiftControlOption = modifier::shift | kControlOption;
constexpr std::uint64_t kControlOptionCommand = kControlOption | modifier::command;

}  // namespace

ShortcutName::ShortcutName(std::string rawValue, std::optional<KeyCombination> defaultShortcut)
    : rawValue_(std::move(rawValue)), defaultShortcut_(defaultShortcut) {}

// Each constant is made once, on first use; function-local statics make that
// safe from any thread.
#define QUORVALE_SHORTCUT_NAME(accessor, raw)     \
    const ShortcutName& ShortcutName::accessor() { \
        static const ShortcutName name(raw);       \
        return name;                               \
    }
// A position's name and default combination come from the positions' table.
#define QUORVALE_SNAP_SHORTCUT_NAME(position, ...)                                                \
    const ShortcutName& ShortcutName::position() {                                                 \
        static const ShortcutName name(#position,                                                  \
                                       snapPositionRow(SnapPosition::position)->defaultCombination); \
        return name;                                                                               \
    }
// The key codes are the virtual ones that shortcut.cpp names: 37 is L, 45 is N, 12 is Q, and 124
// and 123 are the right and left arrows.
#define QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(accessor, raw, keyCode, modifiers)   \
    const ShortcutName& ShortcutName::accessor() {                                \
        static const ShortcutName name(raw, KeyCombination{keyCode, modifiers}); \
        return name;                                                              \
    }

// These three names have no default and are not part of predefinedNames(), so the conflict finder
// never compares what is stored under them.
QUORVALE_SHORTCUT_NAME(tempWorkspaceShortcut, "temp_workspace_shortcut")
QUORVALE_SHORTCUT_NAME(tempLayoutShortcut, "temp_layout_shortcut")
QUORVALE_SHORTCUT_NAME(tempSpaceShortcut, "temp_space_shortcut")
QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_SHORTCUT_NAME)
QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(saveWorkspace, "saveWorkspace", 1, kControlOption)
QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(newLayout, "newLayout", 37, kControlOption)
QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(addSpace, "addSpace", 45, kControlOption)
QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(quitApp, "quitApp", 12, kShiftControlOption)
QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(moveToNextDisplay, "moveToNextDisplay", 124, kControlOptionCommand)
QUORVALE_SHORTCUT_NAME_WITH_DEFAULT(moveToPreviousDisplay, "moveToPreviousDisplay", 123, kControlOptionCommand)
QUORVALE_SHORTCUT_NAME(cycleWorkspaces, "cycleWorkspaces")
QUORVALE_SHORTCUT_NAME(cycleSpaces, "cycleSpaces")
QUORVALE_SHORTCUT_NAME(commandPalette, "commandPalette")
QUORVALE_SHORTCUT_NAME(applyLayoutHalves, "applyLayoutHalves")
QUORVALE_SHORTCUT_NAME(applyLayoutThirds, "applyLayoutThirds")
QUORVALE_SHORTCUT_NAME(applyLayoutFourths, "applyLayoutFourths")
QUORVALE_SHORTCUT_NAME(applyLayoutMainLeft, "applyLayoutMainLeft")
QUORVALE_SHORTCUT_NAME(applyLayoutMainRight, "applyLayoutMainRight")
QUORVALE_SHORTCUT_NAME(applyLayoutFull, "applyLayoutFull")

#undef QUORVALE_SHORTCUT_NAME
#undef QUORVALE_SNAP_SHORTCUT_NAME
#undef QUORVALE_SHORTCUT_NAME_WITH_DEFAULT

const ShortcutName& ShortcutName::applyLayout(LayoutTemplate layout) {
    // The last case breaks out to the return after the switch, so every path returns a name. There
    // is no default label, which lets a compiler that checks enum switches warn about a layout
    // that was added without a case.
    switch (layout) {
    case LayoutTemplate::full: return applyLayoutFull();
    case LayoutTemplate::halves: return applyLayoutHalves();
    case LayoutTemplate::thirds: return applyLayoutThirds();
    case LayoutTemplate::fourths: return applyLayoutFourths();
    case LayoutTemplate::mainLeft: return applyLayoutMainLeft();
    case LayoutTemplate::mainRight: break;
    }
    return applyLayoutMainRight();
}

// Built from the table rows and not from the accessors, so a row added to the table shows up here,
// and in predefinedNames(), without a change to this function.
std::vector<ShortcutName> ShortcutName::snapPositionNames() {
    std::vector<ShortcutName> names;
    for (const SnapPositionRow& row : snapPositionRows()) names.emplace_back(row.name(), row.defaultCombination);
    return names;
}

// The order matters: findShortcutConflict walks this list and reports the first name that holds
// the combination, so snap positions win over the actions after them. An action added above has to
// be listed here by hand before its combination is checked for conflicts. Each call builds and
// copies the whole list.
std::vector<ShortcutName> ShortcutName::predefinedNames() {
    std::vector<ShortcutName> names = snapPositionNames();
    names.insert(names.end(), {
                                  moveToNextDisplay(), moveToPreviousDisplay(), saveWorkspace(), addSpace(), quitApp(),
                                  cycleWorkspaces(), cycleSpaces(), commandPalette(), applyLayoutHalves(),
                                  applyLayoutThirds(), applyLayoutFourths(), applyLayoutMainLeft(),
                                  applyLayoutMainRight(), applyLayoutFull(),
                              });
    return names;
}

// The prefix keeps the kinds apart, so a workspace and a space with the same id would still get
// different names. None of these three functions gives a default combination.
ShortcutName ShortcutName::workspace(const Uuid& id) { return ShortcutName("workspace_" + id.uuidString()); }

ShortcutName ShortcutName::space(const Uuid& id) { return ShortcutName("space_" + id.uuidString()); }

// The text is the key the combination is kept under, so a changed prefix would no longer find what
// was stored with the old one.
ShortcutName ShortcutName::layout(const Uuid& id) { return ShortcutName("layout_" + id.uuidString()); }

}  // namespace quorvale
