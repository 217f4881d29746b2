// The General page's switches, sliders, modifier picker, shortcut rows and tips.
#include "settings/general/general_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layouts/divider_drag_controller.h"
#include "layouts/layout_lock_manager.h"
#include "layouts/learned_min_size_store.h"
#include "logging/logging_service.h"
#include "platform/login_items.h"
#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "settings/settings_services.h"
#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_titles.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "themes/theme_manager.h"
#include "ui/kit_banner.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/defaults_manager.h"

namespace quorvale {

namespace {

// Keeps the General page's switches, picker and spacing in step with the stored settings and the
// running services. A switch set from outside runs through watch() to its handler, which stores
// the value or hands it to a service and, for some switches, posts a notification. The way back is
// syncFromStore(), which reads the values again and sets the flags through setQuietly(); syncing_
// then keeps the handlers silent. Several notifications posted here also reach this page's own
// observers, so a handler has to store before it posts, or the re-read would put the old value
// back.
const char* enabledText(bool on) { return on ? "enabled" : "disabled"; }

}  // namespace

// Filled by position, so the order here has to match the order of the fields in
// GeneralSettingsParts.
GeneralSettingsParts GeneralSettingsParts::from(const SettingsServices& services) {
    return {services.defaults,     services.notifications, services.logger,     services.shortcuts,
            services.toasts,       services.layoutLock,    services.learnedSizes, services.themes,
            services.loginItems,   services.refreshStatusItemAppearance};
}

const std::vector<ModifierOption>& GeneralSettings::modifierOptions() {
    static const std::vector<ModifierOption> options = [] {
        std::vector<ModifierOption> list{{0, "None"}};
        // The order fixes the picker's positions: "None" takes 0, so Command lands on 1, which
        // defaultModifierIndex counts on.
        for (const std::uint64_t flags : {modifier::command, modifier::option, modifier::control, modifier::shift}) {
            list.push_back({flags, modifiersDisplayString(flags)});
        }
        return list;
    }();
    return options;
}

const std::vector<GeneralShortcutRow>& GeneralSettings::shortcutRows() {
    static const std::vector<GeneralShortcutRow> rows = [] {
        const auto row = [](const char* caption, const ShortcutName& name) {
            // A name without a predefined title shows its raw name, so a row is never left without
            // a title.
            return GeneralShortcutRow{predefinedShortcutTitle(name.rawValue()).value_or(name.rawValue()), caption,
                                      name};
        };
        return std::vector<GeneralShortcutRow>{
            row("Capture the current window layout as a new workspace.", ShortcutName::saveWorkspace()),
            row("Open the layout builder to create a new layout.", ShortcutName::newLayout()),
            row("Create a new named space.", ShortcutName::addSpace()),
            row("Quit Quorvale.", ShortcutName::quitApp()),
            row("Switch to the next workspace in the active space.", ShortcutName::cycleWorkspaces()),
            row("Switch to the next named space.", ShortcutName::cycleSpaces()),
            row("Jump to any workspace or space instantly.", ShortcutName::commandPalette()),
        };
    }();
    return rows;
}

std::optional<std::string> GeneralSettings::shortcutProblem(const GeneralShortcutRow& row) const {
    // A name the rows show is kept from it only by an earlier predefined
    // name: those are bound before any item's.
    return unavailableShortcutReason(parts_.shortcuts, row.name,
                                     [](const ShortcutName& name) { return actionTitle(name.rawValue()); });
}

std::string GeneralSettings::percentageLabel(double translucency) {
    // NaN and both infinities show as "0%"; only finite values outside the range go to the nearest
    // end, so 1.7 gives "100%".
    if (!std::isfinite(translucency)) translucency = 0;
    // Truncated, not rounded: 0.29 × 100 lies just below 29.
    const auto percent = static_cast<long long>(std::clamp(translucency, 0.0, 1.0) * 100);
    return std::to_string(percent) + "%";
}

std::string GeneralSettings::spacingLabel(double spacing) {
    // Only an exact zero reads "Off". A stored fraction is cut, so 0.5 would show as "0 pt" and
    // 8.9 as "8 pt".
    if (!std::isfinite(spacing) || spacing == 0) return "Off";
    return std::to_string(static_cast<long long>(spacing)) + " pt";
}

// Connects the handlers and observers first and reads the stored values last. That first read goes
// through setQuietly(), so opening the page neither stores nor announces what it has just read.
// The lambdas hold `this`, which is why the class can't be copied.
GeneralSettings::GeneralSettings(GeneralSettingsParts parts) : parts_(std::move(parts)) {
    watch(startAtLogin, [this](bool on) { startAtLoginChanged(on); });
    watch(windowManagementEnabled, [this](bool on) { windowManagementChanged(on); });
    watch(showWindowMenu, [this](bool on) { showWindowMenuChanged(on); });
    watch(toastsEnabled, [this](bool on) { toastsChanged(on); });
    watch(autoRestoreOnWake, [this](bool on) { autoRestoreChanged(on); });
    watch(showSpaceLabel, [this](bool on) { showSpaceLabelChanged(on); });
    watch(dragToSnapEnabled, [this](bool on) { dragToSnapChanged(on); });
    watch(avoidSystemConflicts, [this](bool on) { avoidSystemConflictsChanged(on); });
    watch(layoutLockEnabled, [this](bool on) { layoutLockChanged(on); });
    watch(dividerDragEnabled, [this](bool on) { dividerDragChanged(on); });
    // A combination changed (recorded, reset, imported) may work now, or no
    // longer: the rows look again.
    observers_.push_back(parts_.notifications.addObserver(
        notification_names::shortcutByNameDidChange,
        [this](const Notification&) { shortcutsVersion.set(*shortcutsVersion + 1); }));
    // Another control of the program (the status menu, an import from this
    // very page) may change what the page shows while it is open.
    for (const char* name :
         {notification_names::windowManagementEnabledChanged, notification_names::dragToSnapEnabledChanged,
          notification_names::snapModifiersChanged, notification_names::avoidSystemConflictsChanged,
          notification_names::refreshStatusMenu}) {
        // These also fire for the page's own posts. The re-read then finds the flags equal to the
        // store and changes nothing.
        observers_.push_back(parts_.notifications.addObserver(name, [this](const Notification&) { syncFromStore(); }));
    }
    // The toast manager holds this value itself, so its changes arrive by subscription and not by
    // notification. Setting the flag quietly keeps toastsChanged() from handing the same value
    // back to the manager.
    handlers_.push_back(parts_.toasts.subscribeIsEnabled([this](bool on) { setQuietly(toastsEnabled, on); }));
    syncFromStore();
}

// Members are destroyed in reverse order of declaration, so observers_ and handlers_ go before the
// flags and parts_ that their lambdas use.
GeneralSettings::~GeneralSettings() = default;

void GeneralSettings::watch(Published<bool>& flag, std::function<void(bool)> handler) {
    handlers_.push_back(flag.subscribe([this, handler = std::move(handler)](bool on) {
        // Tested when a value arrives, not when subscribing: a quiet set still reaches the view's
        // own subscribers, and only this page's handlers are skipped. It relies on set() calling
        // its handlers before it returns.
        if (!syncing_) handler(on);
    }));
}

void GeneralSettings::setQuietly(Published<bool>& flag, bool value) {
    if (flag.get() == value) return;
    // The former state is put back, not plain false: if a subscriber of the flag causes another
    // quiet set, the inner call must leave the outer one still silent.
    const bool wasSyncing = std::exchange(syncing_, true);
    flag.set(value);
    syncing_ = wasSyncing;
}

void GeneralSettings::load() {
    // The autostart entry is the truth; the key only remembers what was shown.
    if (!startAtLoginProblem.get().empty()) startAtLoginProblem.set({});
    const bool startsAtLogin = parts_.loginItems.isStartAtLoginEnabled();
    parts_.defaults.setBool(settings_keys::startAtLogin, startsAtLogin);
    // Tests whether a value is there, not whether it is zero: a stored 0 is the choice "None" and
    // stays. The default is stored before syncFromStore() reads the modifier, and without a
    // notification.
    if (!DefaultsManager(parts_.defaults).snapModifiers()) {
        DefaultsManager(parts_.defaults).setSnapModifiers(defaultSnapModifiers);
    }
    syncFromStore();
}

void GeneralSettings::syncFromStore() {
    const DefaultsManager stored(parts_.defaults);
    // Asks the autostart entry, not the stored key, which may be out of date if the entry was
    // changed elsewhere.
    setQuietly(startAtLogin, parts_.loginItems.isStartAtLoginEnabled());
    setQuietly(windowManagementEnabled, stored.windowManagementEnabled());
    // The key says "hide" and the switch says "show", so the value is inverted here and again in
    // showWindowMenuChanged().
    setQuietly(showWindowMenu, !parts_.defaults.boolValue(settings_keys::hideWindowManagementMenuItems));
    setQuietly(toastsEnabled, parts_.toasts.isEnabled().get());
    setQuietly(autoRestoreOnWake, parts_.defaults.boolValue(settings_keys::autoRestoreOnWakeEnabled));
    setQuietly(showSpaceLabel, stored.showSpaceLabelInStatusBar());
    setQuietly(dragToSnapEnabled, stored.dragToSnapEnabled());
    setQuietly(avoidSystemConflicts, stored.avoidSystemConflicts());
    setQuietly(layoutLockEnabled, stored.layoutLockEnabled());
    setQuietly(dividerDragEnabled, DividerDragController::isEnabled(parts_.defaults));
    selectModifierFor(stored.snapModifiers().value_or(defaultSnapModifiers));
    const double spacing = parts_.defaults.doubleValue(settings_keys::layoutSpacing);
    // No handler of this page watches the spacing, so a plain set can't write it back to the
    // store.
    if (layoutSpacing_.get() != spacing) layoutSpacing_.set(spacing);
}

void GeneralSettings::selectModifierFor(std::uint64_t flags) {
    // The flags are kept even when no option matches them. With Command and Shift stored together,
    // snapModifiers() returns both while the picker falls back to position 1, and the store is
    // left as it is.
    snapModifiers_ = flags;
    const auto& options = modifierOptions();
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const ModifierOption& option) { return option.flags == flags; });
    const int index = found == options.end() ? defaultModifierIndex : static_cast<int>(found - options.begin());
    if (selectedModifier_.get() != index) selectedModifier_.set(index);
}

void GeneralSettings::logInfo(const std::string& message) const { parts_.logger.info(message, serviceName); }

void GeneralSettings::postToggleChange(const char* name, bool value) { parts_.notifications.post(name, value); }

// --- Application ---

void GeneralSettings::startAtLoginChanged(bool on) {
    // On failure the entry is asked again for what really holds. Say the user turns the switch on
    // and the entry can't be written: `holds` is false, the key stores false, the switch goes back
    // off and the line reads "Start at login stays off: " with the reason.
    const LoginItemChange change = parts_.loginItems.setStartAtLogin(on);
    // The switch never shows what does not hold: it goes back, and the line
    // under it says why.
    const bool holds = change.ok() ? on : parts_.loginItems.isStartAtLoginEnabled();
    parts_.defaults.setBool(settings_keys::startAtLogin, holds);
    // Quiet, because this runs inside the switch's own handler: a loud set back would call
    // setStartAtLogin() a second time.
    setQuietly(startAtLogin, holds);
    startAtLoginProblem.set(change.ok() ? std::string()
                                        : std::string("Start at login stays ") + (holds ? "on" : "off") + ": " +
                                              change.failure + ".");
}

void GeneralSettings::windowManagementChanged(bool on) {
    // Stored before either post below, since both make this page read the key again; the other way
    // round, the switch would jump back.
    parts_.defaults.setBool(settings_keys::windowManagementEnabled, on);
    logInfo(std::string("Window management features ") + enabledText(on));
    postToggleChange(notification_names::windowManagementEnabledChanged, on);
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

void GeneralSettings::showWindowMenuChanged(bool on) {
    parts_.defaults.setBool(settings_keys::hideWindowManagementMenuItems, !on);
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

void GeneralSettings::toastsChanged(bool on) {
    parts_.toasts.setEnabled(on);
    logInfo(std::string("Toast notifications ") + enabledText(on));
}

void GeneralSettings::autoRestoreChanged(bool on) {
    parts_.defaults.setBool(settings_keys::autoRestoreOnWakeEnabled, on);
    logInfo(std::string("Auto-restore on display change ") + enabledText(on));
}

void GeneralSettings::showSpaceLabelChanged(bool on) {
    parts_.defaults.setBool(settings_keys::showSpaceLabelInStatusBar, on);
    // The callback may be empty, and calling an empty std::function throws.
    if (parts_.refreshStatusItemAppearance) parts_.refreshStatusItemAppearance();
}

// --- Appearance ---

const Published<double>& GeneralSettings::translucency() const { return parts_.themes.vibrancyTranslucency(); }

void GeneralSettings::setTranslucency(double value) {
    // Clamping doesn't stop NaN, so values that are not finite are dropped before it and the theme
    // keeps its share.
    if (!std::isfinite(value)) return;
    parts_.themes.setVibrancyTranslucency(std::clamp(value, 0.0, 1.0));
}

Subscription GeneralSettings::subscribeTranslucency(std::function<void(double)> handler) {
    // The theme store's signal carries no value, so the share is read when it fires; the handler
    // may get the same number twice. The lambda holds `this`, so the subscription must not outlive
    // the page.
    return parts_.themes.subscribeChanges(
        [this, handler = std::move(handler)] { handler(parts_.themes.vibrancyTranslucency().get()); });
}

// --- Drag to Snap ---

void GeneralSettings::dragToSnapChanged(bool on) {
    parts_.defaults.setBool(settings_keys::dragToSnapEnabled, on);
    postToggleChange(notification_names::dragToSnapEnabledChanged, on);
}

void GeneralSettings::avoidSystemConflictsChanged(bool on) {
    parts_.defaults.setBool(settings_keys::avoidSystemConflicts, on);
    postToggleChange(notification_names::avoidSystemConflictsChanged, on);
}

void GeneralSettings::applyModifierSelection(int position) {
    const auto& options = modifierOptions();
    if (position < 0 || position >= static_cast<int>(options.size())) return;
    const std::uint64_t flags = options[static_cast<std::size_t>(position)].flags;
    // Set before the picker's position, so a subscriber to the position that asks for
    // snapModifiers() gets the matching flags. The store follows before the post, because the
    // observer of that post reads the modifier back from it.
    snapModifiers_ = flags;
    if (selectedModifier_.get() != position) selectedModifier_.set(position);
    DefaultsManager(parts_.defaults).setSnapModifiers(flags);
    parts_.notifications.post(notification_names::snapModifiersChanged, flags);
}

// --- Layouts ---

void GeneralSettings::setLayoutSpacing(double points) {
    if (!std::isfinite(points)) return;
    // Rounded first, then limited: 7.6 becomes 8, 25 becomes 20 and -3 becomes 0. The stored value
    // and the shown one are the same number.
    const double spacing = std::clamp(std::round(points), 0.0, maximumSpacing);
    parts_.defaults.setDouble(settings_keys::layoutSpacing, spacing);
    if (layoutSpacing_.get() != spacing) layoutSpacing_.set(spacing);
}

void GeneralSettings::layoutLockChanged(bool on) {
    parts_.defaults.setBool(settings_keys::layoutLockEnabled, on);
    layoutLockToggled(on);
}

void GeneralSettings::layoutLockToggled(bool on) {
    // Runs after layoutLockChanged() has stored the key, so the lock is already off in the
    // settings when it is stopped.
    if (!on) parts_.layoutLock.stop();
}

void GeneralSettings::dividerDragChanged(bool on) { parts_.defaults.setBool(settings_keys::dividerDragEnabled, on); }

void GeneralSettings::resetLearnedSizes() { parts_.learnedSizes.reset(); }

// --- Keyboard Shortcuts, Support ---

void GeneralSettings::shortcutChanged(const std::string& title) {
    parts_.logger.debug(title + " shortcut changed", serviceName, LoggingService::LogCategory(shortcutsCategory));
    // The page observes this notification too, so its switches are read again along with the
    // menu's rebuild.
    parts_.notifications.post(notification_names::refreshStatusMenu);
}

// The qualified name is needed: a plain showTipsAgain would find this member, which takes no
// argument.
void GeneralSettings::showTipsAgain() { quorvale::showTipsAgain(parts_.defaults); }

}  // namespace quorvale
