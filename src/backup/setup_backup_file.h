// The setup backup file (version "2.0"): its records, the settings section gathered from the user defaults, and the import's records and errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deeplinks/deeplink_entries.h"
#include "layouts/layout_template.h"
#include "platform/date.h"
#include "platform/json_codec.h"
#include "platform/settings_keys.h"
#include "platform/shared_list.h"
#include "spaces/workspace_space.h"
#include "window/defaults_manager.h"
#include "workspaces/workspace.h"

namespace quorvale {

class ShortcutRegistry;
class UserDefaults;

// One predefined shortcut: the virtual key code and the modifier flags.
struct ExportedShortcut {
    std::int64_t keyCode = 0;
    std::uint64_t modifiers = 0;
    friend bool operator==(const ExportedShortcut&, const ExportedShortcut&) = default;
};

// The window-management settings as they are in force, and the combinations
// of the predefined shortcuts. The eight size settings are single-precision
// values in the user defaults, widened as read (a stored 0.3 becomes
// 0.30000001192092896); a replacement for a value out of range is exact.
struct ExportedSettings {
    static constexpr std::uint64_t defaultSnapModifiers = DefaultsManager::defaultSnapModifiers;
    // The widest spacing between a layout's windows that the settings offer.
    static constexpr double maximumLayoutSpacing = DefaultsManager::maximumLayoutSpacing;

    double gapSize = 5;
    double sizeOffset = 30;
    double minimumWindowWidth = 0.25;
    double minimumWindowHeight = 0.25;
    double almostMaximizeHeight = 0.9;
    double almostMaximizeWidth = 0.9;
    double specifiedHeight = 0;
    double specifiedWidth = 0;
    bool curtainChangeSize = false;
    double layoutSpacing = 0;
    bool windowManagementEnabled = true;
    bool hideWindowManagementMenuItems = false;
    bool dragToSnapEnabled = true;
    std::uint64_t snapModifiers = defaultSnapModifiers;
    bool avoidSystemConflicts = true;
    bool showToastNotifications = true;
    std::vector<std::string> userExcludedBundleIDs;
    // Predefined name -> combination; none when no name has one.
    std::optional<std::map<std::string, ExportedShortcut>> shortcuts;

    // Reads the settings from `defaults` with the values in force where a
    // key is absent or out of range, and the predefined names' combinations
    // from `registry`; `showToastNotifications` is the caller's.
    static ExportedSettings fromUserDefaults(UserDefaults& defaults, ShortcutRegistry& registry,
                                             bool showToastNotifications);

    friend bool operator==(const ExportedSettings&, const ExportedSettings&) = default;
};

// The eight size settings in the order the file lists them: the key, the
// field, and the value the calculations use in place of a stored one out of
// range (a share of the area outside (0, 1], a step not positive). The two
// fixed sizes have no replacement: what is stored is what is in force.
struct ExportedSize {
    enum class Range { positive, share, any };
    const char* key;
    double ExportedSettings::*field;
    Range range;
    double replacement;
};
inline constexpr std::array<ExportedSize, 8> exportedSizes{{
    {settings_keys::gapSize, &ExportedSettings::gapSize, ExportedSize::Range::positive, 5},
    {settings_keys::sizeOffset, &ExportedSettings::sizeOffset, ExportedSize::Range::positive, 30},
    {settings_keys::minimumWindowWidth, &ExportedSettings::minimumWindowWidth, ExportedSize::Range::share, 0.25},
    {settings_keys::minimumWindowHeight, &ExportedSettings::minimumWindowHeight, ExportedSize::Range::share, 0.25},
    {settings_keys::almostMaximizeHeight, &ExportedSettings::almostMaximizeHeight, ExportedSize::Range::share, 0.9},
    {settings_keys::almostMaximizeWidth, &ExportedSettings::almostMaximizeWidth, ExportedSize::Range::share, 0.9},
    {settings_keys::specifiedHeight, &ExportedSettings::specifiedHeight, ExportedSize::Range::any, 0},
    {settings_keys::specifiedWidth, &ExportedSettings::specifiedWidth, ExportedSize::Range::any, 0},
}};

// Every key but "shortcuts" is required on reading. DecodingError otherwise.
void to_json(Json& j, const ExportedSettings& settings);
void from_json(const Json& j, ExportedSettings& settings);

// The whole file.
struct WorkspaceExportData {
    static constexpr const char* currentVersion = "2.0";

    std::string version = currentVersion;
    Date exportDate;
    std::vector<Workspace> workspaces;
    // Written only when not empty.
    std::vector<WorkspaceSpace> spaces;
    std::vector<CustomLayoutTemplate> customLayouts;
    std::optional<ExportedSettings> settings;
};

// Indented, keys sorted, every date ISO 8601 text in UTC (whole seconds).
// Throws std::domain_error for a number that is not finite.
std::string encodeExportFile(const WorkspaceExportData& data);
// The current form, its dates as ISO 8601 text or as numbers. Throws
// DecodingError (or the parser's error) when `document` is not one.
WorkspaceExportData decodeExportFile(const Json& document);

// A deeplink of a workspace to add that may run as a command when the
// workspace is restored (mayRunAsCommand).
struct ImportedCommand {
    std::string workspaceName;
    // The text a terminal would be given, trimmed.
    std::string command;
    // Where it is: the workspace's place in the list it came in, and the
    // deeplink's key there.
    std::size_t workspace = 0;
    std::string key;

    friend bool operator==(const ImportedCommand&, const ImportedCommand&) = default;
};

// A deeplink whose text alone says it may run as a command (commandChance):
// always; only where `bundleID` is a terminal here; or unless an installed
// application that is no terminal has it. What can be learnt of a file's
// commands off the main thread, which alone asks the applications
// (runsAsCommand).
struct CommandCandidate {
    ImportedCommand command;
    std::string bundleID;
    CommandChance chance = CommandChance::always;

    friend bool operator==(const CommandCandidate&, const CommandCandidate&) = default;
};

// What reading a file gave.
struct ImportResult {
    std::vector<Workspace> workspaces;
    std::vector<WorkspaceSpace> spaces;
    std::vector<CustomLayoutTemplate> customLayouts;
    // The file's "version", or "legacy" for the bare list of workspaces.
    std::string version;
    std::optional<Date> exportDate;
    std::optional<ExportedSettings> settings;
    // The workspaces' command candidates, once found where the file was
    // read; none: resolving finds them.
    std::optional<std::vector<CommandCandidate>> commandCandidates;
};

// A predefined shortcut whose combination an import changes, as the user
// reads it: "Center Third", "Ctrl+Alt+Shift+E" (or "none"), "Ctrl+Alt+F".
struct ImportedShortcutChange {
    std::string title;
    std::string current;
    std::string replacement;

    friend bool operator==(const ImportedShortcutChange&, const ImportedShortcutChange&) = default;
};

// What an import adds once clashes are resolved. Copies share the
// workspaces: the preview and its confirmation pass it along whole.
struct ResolvedImport {
    std::vector<WorkspaceSpace> spacesToCreate;
    std::vector<CustomLayoutTemplate> layoutsToAdd;
    SharedList<Workspace> workspacesToAdd;
    // Why each of workspacesToAdd cannot be encoded (none: it can), by
    // place, once checked off the main thread; none: applying checks them.
    std::optional<std::vector<std::optional<std::string>>> workspaceProblems;
    int clearedShortcutCount = 0;
    int renamedCount = 0;
    std::optional<ExportedSettings> settings;
    // The settings' predefined shortcuts that will change, in the names'
    // order; those the import would refuse are not among them.
    std::vector<ImportedShortcutChange> shortcutChanges;
    // The deeplinks of workspacesToAdd that may run as commands, in order.
    std::vector<ImportedCommand> terminalCommands;

    // How many of workspacesToAdd carry such a deeplink.
    int workspacesWithTerminalCommands() const;
};

struct ExportError {
    enum class Kind { encodingFailed, userCancelled };
    Kind kind = Kind::encodingFailed;
    // The underlying error's description, for encodingFailed.
    std::string underlying;

    std::string description() const;
};

struct ImportError {
    enum class Kind { decodingFailed, userCancelled, fileNotFound, invalidFormat };
    Kind kind = Kind::invalidFormat;
    // The underlying error's description, for decodingFailed.
    std::string underlying;

    std::string description() const;
};

}  // namespace quorvale
