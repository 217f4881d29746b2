// The identifier of one global shortcut and the combination seeded for it when nothing is stored.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layouts/layout_template.h"
#include "platform/hot_keys.h"
#include "platform/uuid.h"
#include "window/snap_position_rows.h"

namespace quorvale {

// Control+Option, the modifiers of most default shortcuts.
inline constexpr std::uint64_t kControlOption = modifier::control | modifier::option;

// The identifier of one global shortcut: the key under which the shortcut
// registry stores its combination and calls its handlers, plus the
// combination the registry seeds for it when nothing is stored yet.
//
// Names compare and hash by their raw text alone, so a name rebuilt from text
// (say, from a notification) finds the constant of the same text in any map.
class ShortcutName {
public:
    explicit ShortcutName(std::string rawValue, std::optional<KeyCombination> defaultShortcut = std::nullopt);

    const std::string& rawValue() const { return rawValue_; }
    const std::optional<KeyCombination>& defaultShortcut() const { return defaultShortcut_; }

    friend bool operator==(const ShortcutName& a, const ShortcutName& b) { return a.rawValue_ == b.rawValue_; }

    // Recorders of items that have no id yet keep their combination here.
    static const ShortcutName& tempWorkspaceShortcut();
    static const ShortcutName& tempLayoutShortcut();
    static const ShortcutName& tempSpaceShortcut();

    // One per named position, of the position's name.
#define QUORVALE_SNAP_SHORTCUT_ACCESSOR(position, ...) static const ShortcutName& position();
    QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_SHORTCUT_ACCESSOR)
#undef QUORVALE_SNAP_SHORTCUT_ACCESSOR
    static const ShortcutName& saveWorkspace();
    static const ShortcutName& newLayout();
    static const ShortcutName& addSpace();
    static const ShortcutName& quitApp();
    static const ShortcutName& moveToNextDisplay();
    static const ShortcutName& moveToPreviousDisplay();
    static const ShortcutName& cycleWorkspaces();
    static const ShortcutName& cycleSpaces();
    static const ShortcutName& commandPalette();
    static const ShortcutName& applyLayoutHalves();
    static const ShortcutName& applyLayoutThirds();
    static const ShortcutName& applyLayoutFourths();
    static const ShortcutName& applyLayoutMainLeft();
    static const ShortcutName& applyLayoutMainRight();
    static const ShortcutName& applyLayoutFull();
    // The name that applies a built-in layout.
    static const ShortcutName& applyLayout(LayoutTemplate layout);

    // The positions' names, in their table's order.
    static std::vector<ShortcutName> snapPositionNames();

    // The 33 action names the conflict finder walks and the backup exports,
    // in that order. The temporary names and newLayout are not among them.
    static std::vector<ShortcutName> predefinedNames();

    // Per-item names: the kind, "_" and the item's id in upper case. They
    // never carry a default.
    static ShortcutName workspace(const Uuid& id);
    static ShortcutName space(const Uuid& id);
    static ShortcutName layout(const Uuid& id);

private:
    std::string rawValue_;
    std::optional<KeyCombination> defaultShortcut_;
};

}  // namespace quorvale

template <>
struct std::hash<quorvale::ShortcutName> {
    std::size_t operator()(const quorvale::ShortcutName& name) const noexcept {
        return std::hash<std::string>{}(name.rawValue());
    }
};
