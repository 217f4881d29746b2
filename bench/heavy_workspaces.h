// Workspace, layout and space lists of a heavy user's size, for the benchmarks at scale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/hot_keys.h"
#include "workspaces/workspace.h"

namespace quorvale::bench {

inline constexpr int kHeavyWindowsPerWorkspace = 10;

// The modifiers of the shortcuts on every tenth item of the heavy lists,
// whose key is the item's index modulo 50 (the first item's: A): one set per
// list, so that no list's combination is another's.
inline constexpr std::uint64_t kHeavyWorkspaceModifiers = modifier::option | modifier::command;
inline constexpr std::uint64_t kHeavySpaceModifiers = modifier::control | modifier::option | modifier::command;
inline constexpr std::uint64_t kHeavyLayoutModifiers = modifier::shift | modifier::option | modifier::command;

// The settings file of a program started with HOME=`home` (and no XDG
// folders set).
std::filesystem::path settingsFileOf(const std::filesystem::path& home);

// A list shaped like a heavy user's: every window with its display, title
// and menu names, a display arrangement and deeplinks per workspace, a
// shortcut on every tenth.
std::vector<Workspace> heavyWorkspaceList(int count);

// The settings of a program started with HOME=`home` (and no XDG folders
// set) holding `count` such workspaces. Throws when they cannot be written.
void storeHeavyWorkspaceList(const std::filesystem::path& home, int count);

// The same settings holding `count` user layouts of three to five panes,
// one in four in a folder and a shortcut on every tenth, with the built-in copies marked as seeded so
// that the program adds none: the list is exactly these. Throws when they
// cannot be written.
void storeLayoutList(const std::filesystem::path& home, int count);

// The spaces file of a program started with HOME=`home` holding `count`
// spaces, one in four in a folder and a shortcut on every tenth. Throws
// when it cannot be written.
void storeSpaceList(const std::filesystem::path& home, int count);

// The settings and spaces file of a user who has one space, one workspace
// (of no windows, in the global space) and one layout (of the global
// space), each with the given shortcut. Throws when they cannot be written.
void storeOneOfEach(const std::filesystem::path& home, KeyCombination space, KeyCombination workspace,
                    KeyCombination layout);

// Marks the first-run welcome as done in the settings of a program started
// with HOME=`home`, as it is for any user who has made lists: its window
// would otherwise take the focus a while after each start. Throws when they
// cannot be written.
void storeOnboardingDone(const std::filesystem::path& home);

}  // namespace quorvale::bench
