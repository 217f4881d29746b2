// The settings window's rules: its page list, the selected page and the direction of each switch, the title, and what reaches it from outside.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/published.h"

namespace quorvale {

class UserDefaults;

// One entry of the sidebar.
struct SettingsPage {
    // What "openSettingsTab" names and the selection holds.
    std::string id;
    // The entry's label, and the window's title while the page shows.
    std::string title;
    // An own icon name or a system symbol name, for the icon loader.
    std::string icon;

    bool operator==(const SettingsPage&) const = default;
};

struct SettingsWindowParts {
    // Read for "windowManagementEnabled" each time the window shows.
    UserDefaults& defaults;
    // "openSettingsTab" and "WindowManagementEnabledChanged" arrive here.
    NotificationCenter& notifications;
};

// The state the settings window renders: which pages the sidebar lists
// (Snaps only while window management is on), which one is selected, which
// way the last switch went (+10 down the list, -10 up it: the offset in
// points the arriving page starts from), and the window's title, which
// follows the selection: the program's name and the page's, as the
// desktop's own settings windows are titled, so that the taskbar and the
// window switcher say whose window it is ("Quorvale — General"; "Quorvale —
// Settings" while the selection names no listed page).
//
// The window lives for the process and shows many times; its two
// observations are made once, here, and end with it, so that showing the
// window again never adds a second reaction to the same notification.
//
// Main thread only.
class SettingsWindow {
public:
    static constexpr const char* programName = "Quorvale";
    static constexpr const char* fallbackTitle = "Settings";
    static constexpr const char* generalPage = "general";
    static constexpr const char* snapsPage = "hotkeys";
    static constexpr double driftDown = 10;
    static constexpr double driftUp = -10;

    explicit SettingsWindow(SettingsWindowParts parts);
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // The id of the page shown; need not name a listed page.
    Published<std::string> selectedTab{generalPage};
    // Whether the Snaps page is listed.
    Published<bool> windowManagementEnabled{true};
    // The window's title: "Quorvale — " and the selected page's title, else
    // "Settings". Set anew each time the window shows, also when unchanged.
    Published<std::string> title{"Quorvale \u2014 General"};

    // Every page in list order, as listed now.
    std::vector<SettingsPage> tabs() const;
    std::optional<SettingsPage> page(const std::string& id) const;
    // The selected page's title, else "Settings".
    std::string currentTabTitle() const;
    // The window's title for the selection as it is now.
    std::string windowTitle() const;
    double tabDrift() const { return tabDrift_; }
    // Whether the last change of selection was a switch the user asked for
    // (animated) rather than a correction as the window showed.
    bool lastChangeAnimated() const { return lastChangeAnimated_; }

    // The switch to a page: nothing when it is the one shown; otherwise the
    // drift follows the positions in the list (a page not listed counts as
    // the first) and the selection changes.
    void selectTab(const std::string& id);
    // Moves a selection that names no listed page to the first one, without
    // a switch: the drift stays as it was.
    void ensureValidSelection();
    // The window comes on screen: window management is read again, the
    // selection made valid, the title set.
    void handleAppear();

private:
    void setSelection(const std::string& id, bool animated);
    void handleOpenSettingsTab(const Notification& notification);
    void handleWindowManagementChanged(const Notification& notification);

    UserDefaults& defaults_;
    double tabDrift_ = driftDown;
    bool lastChangeAnimated_ = false;
    ObserverToken openTabObserver_;
    ObserverToken windowManagementObserver_;
};

}  // namespace quorvale
