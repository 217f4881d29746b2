// Workspace, layout and space lists of a heavy user's size, for the benchmarks at scale.
#pragma once

#include <filesystem>
#include <vector>

#include "workspaces/workspace.h"

namespace quorvale::bench {

inline constexpr int kHeavyWindowsPerWorkspace = 10;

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
// one in four in a folder, with the built-in copies marked as seeded so
// that the program adds none: the list is exactly these. Throws when they
// cannot be written.
void storeLayoutList(const std::filesystem::path& home, int count);

// The spaces file of a program started with HOME=`home` holding `count`
// spaces, one in four in a folder and a shortcut on every tenth. Throws
// when it cannot be written.
void storeSpaceList(const std::filesystem::path& home, int count);

}  // namespace quorvale::bench
