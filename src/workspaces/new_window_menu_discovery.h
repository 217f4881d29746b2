// Finds the menu item that opens a new window in an application, for capture and restore.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/accessibility.h"

namespace quorvale {

class Applications;

// The menu item that opens a new window in an application: the title of the
// menu-bar item that holds it ("File") and its own title ("New Window").
struct NewWindowMenuItem {
    std::string menuTitle;
    std::string itemTitle;

    friend bool operator==(const NewWindowMenuItem&, const NewWindowMenuItem&) = default;
};

// Finds an application's new-window command in its menu bar: every menu
// item's title is scored against small word tables in thirteen languages,
// and when no title scores, the item bound to the application's usual
// new-window shortcut is taken. Capture records the result; the restore
// engine presses it to open further windows and reuses the scorers to check
// that a remembered title is still safe to press.
//
// The scorers and tables are pure and safe on any thread; the search asks
// the accessibility interface and blocks on the target application.
class NewWindowMenuDiscovery {
public:
    static constexpr const char* menuItemCmdCharAttribute = "AXMenuItemCmdChar";
    static constexpr const char* menuItemCmdModifiersAttribute = "AXMenuItemCmdModifiers";

    // Word tables: lower case, NFC. An entry matches anywhere in the
    // lower-cased title, also inside a longer word ("tab" in "Table").
    static const std::array<std::string_view, 12> tabMenuWords;
    static const std::array<std::string_view, 52> closeMenuWords;
    static constexpr std::string_view topPhrase = "new os window";
    static const std::array<std::string_view, 19> newWindowPhrases;
    static const std::array<std::string_view, 13> windowWords;
    static const std::array<std::string_view, 18> newWords;

    // Applications whose new window is Shift-Command-N (prefix test, in order).
    static const std::array<std::string_view, 5> shiftNewWindowBundleIDPrefixes;

    // Platform modifier bits.
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    static constexpr std::uint64_t commandFlag = 0x100000;

    // 0 to 5: 5 for "new os window", 4 for a new-window phrase, 3 for a
    // window word, 2 for a "new" word, 0 otherwise. A tab word vetoes all of
    // it; a close word vetoes only 3 and 2, so "Hide New Window" still
    // scores 4. Never 1.
    static int newWindowTitleScore(std::string_view title);
    static bool isTabMenuTitle(std::string_view title);
    static bool isCloseMenuTitle(std::string_view title);

    // The modifiers that, with "N", open a new window in the application:
    // Shift-Command for the editors of shiftNewWindowBundleIDPrefixes,
    // Option-Command for "com.apple.finder", Command for the rest (and for
    // no bundle identifier).
    static std::uint64_t expectedNewWindowModifiers(std::string_view bundleID);

    // Platform modifier bits to the menu-item modifier mask: shift 1,
    // option 2, control 4; command is implied by the mask and adds nothing.
    static int axMenuItemModifiers(std::uint64_t flags);

    // The item's "AXMenuItemCmdChar"; nothing when it cannot be read or is
    // no text.
    static std::optional<std::string> menuItemCommandCharacter(const Accessibility& accessibility,
                                                               const AXElement& menuItem);
    // The item's "AXMenuItemCmdModifiers"; nothing when it cannot be read or
    // is no whole number.
    static std::optional<int> menuItemCommandModifiers(const Accessibility& accessibility, const AXElement& menuItem);

    // Searches the menu bar of the process: every menu except the first (the
    // system's own at the left end), one level deep, disabled items left out.
    // The best-scoring title wins, the earlier one on a tie; without any
    // scoring title, the first item bound to the expected new-window shortcut.
    // Nothing when the application has no readable menu bar or no such item.
    // Never throws and logs nothing.
    static std::optional<NewWindowMenuItem> findNewWindowMenuItem(const Accessibility& accessibility,
                                                                  const Applications& applications, pid_t pid);
    // The same with the bundle identifier already known (empty: none).
    static std::optional<NewWindowMenuItem> findNewWindowMenuItem(const Accessibility& accessibility, pid_t pid,
                                                                  std::string_view bundleID);
};

}  // namespace quorvale
