// The notification names: the program's own first, then the desktop's that the platform layer posts.
#pragma once

// The names of the notifications posted on the program's notification
// centres, each defined once here, so that a poster and its observers can
// never drift apart by a letter. The texts are what other processes, stored
// preferences and logs already know; they never change.
namespace quorvale::notification_names {

// --- the program's own ---

// After every save of the workspace list (no object).
inline constexpr const char* workspacesDidChange = "com.quorvale.workspacesDidChange";
// When a save of the workspace list failed and the list went back to what
// is stored; the reason is the object (a std::string).
inline constexpr const char* workspacesSaveFailed = "com.quorvale.workspacesSaveFailed";
// When the active space changed, or a space was added, renamed or deleted
// (no object).
inline constexpr const char* spaceDidChange = "spaceDidChange";
// When the status menu shows something out of date (no object).
inline constexpr const char* refreshStatusMenu = "RefreshStatusMenu";
// After a stored shortcut combination changed; the raw shortcut name is
// under "name" (a std::string).
inline constexpr const char* shortcutByNameDidChange = "KeyboardShortcuts_shortcutByNameDidChange";
// When a shortcut recorder starts or stops listening; whether one listens
// now is under "isActive" (a bool).
inline constexpr const char* recorderActiveStatusDidChange = "KeyboardShortcuts_recorderActiveStatusDidChange";
// After the window-management switch was stored; whether it is on now is
// the object (a bool).
inline constexpr const char* windowManagementEnabledChanged = "WindowManagementEnabledChanged";
// After the drag-to-snap switch was stored; whether it is on now is the
// object (a bool).
inline constexpr const char* dragToSnapEnabledChanged = "DragToSnapEnabledChanged";
// After the modifier choice of drag-to-snap was stored; the raw modifier
// flags it now requires are the object (a std::uint64_t).
inline constexpr const char* snapModifiersChanged = "SnapModifiersChanged";
// After the conflict-avoidance option was stored; its new value is the
// object (a bool).
inline constexpr const char* avoidSystemConflictsChanged = "AvoidSystemConflictsChanged";
// Asks an open settings window to show one page; the page's identifier,
// such as "general", is the object (a std::string).
inline constexpr const char* openSettingsTab = "openSettingsTab";
// The command palette's keys, from its panel to its view (no object):
// Down arrow and Tab, Up arrow, Return and keypad Enter, Escape, Command-K.
inline constexpr const char* paletteNavigateDown = "PaletteNavigateDown";
inline constexpr const char* paletteNavigateUp = "PaletteNavigateUp";
inline constexpr const char* paletteConfirm = "PaletteConfirm";
inline constexpr const char* paletteEscape = "PaletteEscape";
inline constexpr const char* paletteOpenItemActions = "PaletteOpenItemActions";
// Asks for the follow banner to be shown (no object).
inline constexpr const char* showFollowOnXBanner = "ShowFollowOnXBanner";
// After the permission monitor saw the trust change; whether the program is
// trusted now is the object (a bool).
inline constexpr const char* permissionStatusChanged = "PermissionStatusChanged";
// Asks for a just-saved workspace's shortcut to be bound at once; the
// `Workspace` is under "workspace".
inline constexpr const char* registerWorkspaceShortcutImmediately = "RegisterWorkspaceShortcutImmediately";
// After every write or removal in the older shortcut store; the store's name
// for the shortcut is under "name" (a std::string).
inline constexpr const char* shortcutManagerShortcutChanged = "ShortcutManager.shortcutChanged";
// After the display configuration was analysed anew; the analysis is the
// object.
inline constexpr const char* displayConfigurationChanged = "DisplayConfigurationChanged";
// After every change the logging presets make; a text naming the change
// ("preset.workspaces", "LoggingService.minimumLogLevel", …) is the object
// (a std::string).
inline constexpr const char* loggingSettingsChanged = "com.quorvale.loggingSettingsChanged";
// After every write of the log settings; the writing instance (a
// `Tallywick*`) is the object.
inline constexpr const char* tallywickSettingsChanged = "Tallywick.settingsChanged";

// --- the desktop's, posted by the platform layer ---

// Posted without object on the main thread when the machine has come back
// from suspend (platform/sleep_wake.h).
inline constexpr const char* systemDidWake = "NSWorkspaceDidWakeNotification";

// The screens were added, removed, moved or resized (no object).
inline constexpr const char* screenParametersChanged = "NSApplicationDidChangeScreenParametersNotification";
// An application became frontmost; the activated application is the
// object.
inline constexpr const char* applicationActivated = "NSWorkspaceDidActivateApplicationNotification";
// A compositing manager started or stopped; whether one runs now is the
// object (a bool).
inline constexpr const char* compositingManagerChanged = "QuorvaleCompositingManagerChanged";
// A system tray (the XEmbed tray selection's owner) started or stopped;
// whether one runs now is the object (a bool).
inline constexpr const char* trayHostChanged = "QuorvaleTrayHostChanged";

// The light/dark appearance changed (no object).
inline constexpr const char* interfaceThemeChanged = "AppleInterfaceThemeChangedNotification";
// The accent or highlight colour changed (no object).
inline constexpr const char* colorPreferencesChanged = "AppleColorPreferencesChangedNotification";
// Any system colour changed, the accent among them (no object).
inline constexpr const char* systemColorsDidChange = "NSSystemColorsDidChangeNotification";
// The program became the active application (no object).
inline constexpr const char* applicationDidBecomeActive = "NSApplicationDidBecomeActiveNotification";

}  // namespace quorvale::notification_names
