// The settings window's page list, selection, switch direction and title.
#include "settings/settings_window.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/notification_names.h"
#include "window/defaults_manager.h"

namespace quorvale {

namespace {

// Derives the page list from a fixed table and the window management flag on each call, so a
// change of the flag needs no list to be rebuilt. The selection is held as a page id and may name
// a page that is not listed; the title then falls back, and handleAppear() corrects the selection
// the next time the window shows. User switches and notifications go through selectTab(), which
// works out the drift, while corrections go straight to setSelection() and leave the drift alone.
struct PageRow {
    SettingsPage page;
    // Listed only while window management is on.
    bool needsWindowManagement;
};

const std::array<PageRow, 6>& allPages() {
    static const std::array<PageRow, 6> rows{{
        {{SettingsWindow::generalPage, "General", "Settings"}, false},
        {{SettingsWindow::snapsPage, "Snaps", "Command"}, true},
        {{"workspaces", "Workspaces", "MacWindow"}, false},
        {{"layouts", "Layouts", "Layout"}, false},
        {{"themes", "Themes", "paintpalette"}, false},
        {{"spaces", "Spaces", "MacWindowStack"}, false},
    }};
    return rows;
}

// The position of `id` among `pages`; 0 when it is not listed.
std::size_t positionOf(const std::vector<SettingsPage>& pages, const std::string& id) {
    const auto found = std::find_if(pages.begin(), pages.end(), [&](const SettingsPage& page) { return page.id == id; });
    return found == pages.end() ? 0 : static_cast<std::size_t>(found - pages.begin());
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsWindowParts parts) : defaults_(parts.defaults) {
    windowManagementEnabled.set(DefaultsManager(defaults_).windowManagementEnabled());
    title.set(windowTitle());
    openTabObserver_ = parts.notifications.addObserver(
        notification_names::openSettingsTab, [this](const Notification& notification) { handleOpenSettingsTab(notification); });
    windowManagementObserver_ = parts.notifications.addObserver(
        notification_names::windowManagementEnabledChanged,
        [this](const Notification& notification) { handleWindowManagementChanged(notification); });
}

std::vector<SettingsPage> SettingsWindow::tabs() const {
    std::vector<SettingsPage> listed;
    for (const PageRow& row : allPages()) {
        if (!row.needsWindowManagement || *windowManagementEnabled) listed.push_back(row.page);
    }
    return listed;
}

std::optional<SettingsPage> SettingsWindow::page(const std::string& id) const {
    for (SettingsPage& listed : tabs()) {
        // tabs() returns a fresh list that lives until the loop ends, so moving an entry out of it
        // leaves the table untouched.
        if (listed.id == id) return std::move(listed);
    }
    return std::nullopt;
}

std::string SettingsWindow::windowTitle() const { return std::string(programName) + " \u2014 " + currentTabTitle(); }

std::string SettingsWindow::currentTabTitle() const {
    const std::optional<SettingsPage> shown = page(*selectedTab);
    return shown ? shown->title : fallbackTitle;
}

void SettingsWindow::selectTab(const std::string& id) {
    if (id == *selectedTab) return;
    const std::vector<SettingsPage> listed = tabs();
    // Going from Themes (position 4) to Snaps (1) gives -10. Equal positions give +10, as when
    // General (0) gives way to an id that is not listed, which also counts as 0.
    tabDrift_ = positionOf(listed, id) < positionOf(listed, *selectedTab) ? driftUp : driftDown;
    setSelection(id, true);
}

void SettingsWindow::ensureValidSelection() {
    const std::vector<SettingsPage> listed = tabs();
    if (listed.empty() || page(*selectedTab)) return;
    setSelection(listed.front().id, false);
}

void SettingsWindow::handleAppear() {
    // The order matters: the flag decides which pages are listed, the list decides whether the
    // selection is valid, and the title is built from both.
    windowManagementEnabled.set(DefaultsManager(defaults_).windowManagementEnabled());
    ensureValidSelection();
    title.set(windowTitle());
}

void SettingsWindow::setSelection(const std::string& id, bool animated) {
    lastChangeAnimated_ = animated;
    selectedTab.set(id);
    title.set(windowTitle());
}

void SettingsWindow::handleOpenSettingsTab(const Notification& notification) {
    // An id that is not listed is selected all the same; a notification without a string is
    // ignored.
    if (const std::string* id = notification.objectAs<std::string>()) selectTab(*id);
}

void SettingsWindow::handleWindowManagementChanged(const Notification& notification) {
    const bool* enabled = notification.objectAs<bool>();
    if (!enabled) return;
    // Set before the steps below, which read the list through it. Switched off while Snaps is
    // selected, the title first becomes "Quorvale — Settings" and then, with the move to General,
    // "Quorvale — General".
    windowManagementEnabled.set(*enabled);
    // Snaps listed again names a selection that was left on it.
    if (windowTitle() != *title) title.set(windowTitle());
    // Snaps is no longer listed: it counts as the first position, so General
    // comes in from below.
    if (!*enabled && *selectedTab == snapsPage) selectTab(generalPage);
}

}  // namespace quorvale
