// The General settings page's state and commands: its switches, the drag-to-snap modifier, spacing and
// translucency, Layout Lock, the shortcut rows, the tips, and the reset to defaults.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notification_center.h"
#include "platform/published.h"
#include "shortcuts/shortcut_name.h"
#include "window/defaults_manager.h"

namespace quorvale {

class LayoutLockManager;
class LearnedMinSizeStore;
class LoggingService;
class LoginItems;
class ShortcutRegistry;
class ThemeManager;
class UserDefaults;
struct SettingsServices;

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

// The running services the General page writes to; each must outlive it.
struct GeneralSettingsParts {
    UserDefaults& defaults;
    NotificationCenter& notifications;
    LoggingService& logger;
    ShortcutRegistry& shortcuts;
    pipbloom::ToastManager& toasts;
    LayoutLockManager& layoutLock;
    LearnedMinSizeStore& learnedSizes;
    ThemeManager& themes;
    LoginItems& loginItems;
    // Redraws the tray icon with or without the active space's name.
    std::function<void()> refreshStatusItemAppearance;

    static GeneralSettingsParts from(const SettingsServices& services);
};

// One choice of the drag-to-snap modifier: its stored flags and its label.
struct ModifierOption {
    std::uint64_t flags;
    std::string label;
};

// One row of the Keyboard Shortcuts section.
struct GeneralShortcutRow {
    std::string title;
    std::string caption;
    ShortcutName name;
};

// The General page's state and commands. There is no Apply step: a change
// of a switch is stored at once in the key the running services read and,
// where a service must act on it at once, announced right after it is
// stored, so the observers read the new value.
//
// The switches are Published flags for the view to bind to; setting one
// runs its change handler. `load()` (each time the page comes on screen),
// the reset, and the drag-to-snap and window-management notifications
// (an import on this page posts them) bring them in step with what is
// stored without running the handlers, so a value is announced once, by
// whoever changed it.
//
// Main thread only.
class GeneralSettings {
public:
    static constexpr const char* serviceName = "GeneralSettingsView";
    static constexpr const char* shortcutsCategory = "shortcuts";
    // The modifier a drag needs unless the user picks another: Command, the
    // Super key.
    static constexpr std::uint64_t defaultSnapModifiers = DefaultsManager::defaultSnapModifiers;
    static constexpr int defaultModifierIndex = 1;
    static constexpr double maximumSpacing = DefaultsManager::maximumLayoutSpacing;

    explicit GeneralSettings(GeneralSettingsParts parts);
    ~GeneralSettings();
    GeneralSettings(const GeneralSettings&) = delete;
    GeneralSettings& operator=(const GeneralSettings&) = delete;

    // "None", then Command, Option, Control and Shift, labelled with the
    // desktop's names of those keys.
    static const std::vector<ModifierOption>& modifierOptions();
    // The seven recorders, in display order.
    static const std::vector<GeneralShortcutRow>& shortcutRows();
    // Why the row's combination does nothing when pressed, for its row to
    // say ("Ctrl+Alt+L is used by another program"); nothing while it
    // works, or while the program does not bind it.
    std::optional<std::string> shortcutProblem(const GeneralShortcutRow& row) const;
    // Moves at every change of a stored combination, for the rows to look
    // at shortcutProblem again.
    Published<std::uint64_t> shortcutsVersion{0};

    // "28%" for 0.29: the share truncated toward zero. Values outside 0...1
    // show as the nearest end.
    static std::string percentageLabel(double translucency);
    // "Off" for 0, else the whole points ("8 pt").
    static std::string spacingLabel(double spacing);

    // The page came on screen: start at login as the autostart entry has it
    // (the stored key follows it), the stored modifier (a missing or
    // unreadable one stored as Command) and every switch as stored.
    void load();

    // The words of the two switches about the tray icon and its menu (the
    // desktop's tray has no menu bar, and the icon is too small for a name).
    static constexpr const char* showWindowMenuTitle = "Show Window Menu";
    static constexpr const char* showWindowMenuCaption =
        "Show snapping positions in the tray menu. Shortcuts continue to work when hidden.";
    static constexpr const char* showSpaceLabelTitle = "Show Active Space in Tray";
    static constexpr const char* showSpaceLabelCaption =
        "Name the current space in the tooltip of the Quorvale tray icon.";

    // What the page says where an updater would offer its choices, and what
    // "Check for Updates..." tells the user: this build has no updater.
    static constexpr const char* noUpdaterLine =
        "This build does not update itself: new versions come from where you installed it.";

    // --- Application ---
    Published<bool> startAtLogin{false};
    // Why the last change of startAtLogin did not hold ("Start at login
    // stays off: ~/.config/autostart is not a folder."), for the line under
    // the switch, which has gone back to what holds; empty after a change
    // that held and from each load() on.
    Published<std::string> startAtLoginProblem;
    Published<bool> windowManagementEnabled{true};
    // Shown only while window management is on (see showWindowMenuDisabled).
    Published<bool> showWindowMenu{true};
    Published<bool> toastsEnabled{true};
    Published<bool> autoRestoreOnWake{false};
    Published<bool> showSpaceLabel{true};
    bool showWindowMenuDisabled() const { return !windowManagementEnabled.get(); }

    // --- Appearance ---
    const Published<double>& translucency() const;
    void setTranslucency(double value);
    // Told the share after every change of the theme store, this page's or not.
    [[nodiscard]] Subscription subscribeTranslucency(std::function<void(double)> handler);
    std::string translucencyLabel() const { return percentageLabel(translucency().get()); }

    // --- Drag to Snap ---
    Published<bool> dragToSnapEnabled{true};
    Published<bool> avoidSystemConflicts{true};
    // The position in modifierOptions() the picker shows.
    const Published<int>& selectedModifier() const { return selectedModifier_; }
    [[nodiscard]] Subscription subscribeSelectedModifier(Published<int>::Handler handler) {
        return selectedModifier_.subscribe(std::move(handler));
    }
    // The flags drag-to-snap needs, which may be a combination no position
    // stands for (the picker then shows Command).
    std::uint64_t snapModifiers() const { return snapModifiers_; }
    // The picker's change: stores the position's flags and announces them.
    // A position outside the table changes nothing.
    void applyModifierSelection(int position);

    // --- Layouts ---
    const Published<double>& layoutSpacing() const { return layoutSpacing_; }
    [[nodiscard]] Subscription subscribeLayoutSpacing(Published<double>::Handler handler) {
        return layoutSpacing_.subscribe(std::move(handler));
    }
    // Whole points from 0 to 20.
    void setLayoutSpacing(double points);
    std::string spacingText() const { return spacingLabel(layoutSpacing_.get()); }
    Published<bool> layoutLockEnabled{true};
    Published<bool> dividerDragEnabled{true};
    // Ends a running Layout Lock when turned off; turning it on starts
    // nothing (it starts with the next layout applied).
    void layoutLockToggled(bool on);
    // Forgets every application's learned minimum size.
    void resetLearnedSizes();

    // --- Keyboard Shortcuts, Support ---
    // A row's recorder stored or cleared a combination: the status menu
    // shows combinations, so it is rebuilt.
    void shortcutChanged(const std::string& title);
    void showTipsAgain();

    // Posts `name` with the Bool as its object.
    void postToggleChange(const char* name, bool value);

    // Puts the page's settings back to their defaults: start at login off,
    // six shortcuts back to their defaults, window management, toasts,
    // drag-to-snap with Command, conflict avoidance on, no spacing.
    void resetToDefaults();

private:
    // Re-reads every stored value into the flags, running no handler.
    void syncFromStore();
    void setQuietly(Published<bool>& flag, bool value);
    void watch(Published<bool>& flag, std::function<void(bool)> handler);
    void selectModifierFor(std::uint64_t flags);
    void logInfo(const std::string& message) const;

    void startAtLoginChanged(bool on);
    void windowManagementChanged(bool on);
    void showWindowMenuChanged(bool on);
    void toastsChanged(bool on);
    void autoRestoreChanged(bool on);
    void showSpaceLabelChanged(bool on);
    void dragToSnapChanged(bool on);
    void avoidSystemConflictsChanged(bool on);
    void layoutLockChanged(bool on);
    void dividerDragChanged(bool on);

    GeneralSettingsParts parts_;
    Published<int> selectedModifier_{defaultModifierIndex};
    std::uint64_t snapModifiers_ = defaultSnapModifiers;
    Published<double> layoutSpacing_{0.0};
    bool syncing_ = false;
    std::vector<Subscription> handlers_;
    std::vector<ObserverToken> observers_;
};

}  // namespace quorvale
