// The setup backup file's JSON, the settings gathered in force, and the error texts.
#include "backup/setup_backup_file.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "platform/settings_keys.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"

namespace quorvale {

namespace {

// A fraction of the visible frame: the replacement outside (0, 1].
// The tests are made on the single-precision value, before it is widened.
double fractionOr(float value, double replacement) {
    // Zero counts as out of range while 1 is allowed: 1 stays 1, but 0, -0.5 and 1.5 each give the
    // replacement.
    return value <= 0 || value > 1 ? replacement : static_cast<double>(value);
}
// Zero is replaced as well, and there is no upper limit: 0 and -2 give the replacement, 500 stays
// 500.
double positiveOr(float value, double replacement) { return value <= 0 ? replacement : static_cast<double>(value); }

// A key that was never stored has to be told apart from a stored false, since some settings are on
// until the user turns them off. The presence test comes first for that reason.
bool boolOr(const UserDefaults& defaults, const char* key, bool absent) {
    return defaults.contains(key) ? defaults.boolValue(key) : absent;
}

// Reads a number that must fit 64 unsigned bits, in whichever of the JSON library's three number
// kinds it is held. Anything else, a negative or fractional number included, is a type mismatch
// under `key`.
std::uint64_t requireUnsigned(const Json& object, const char* key) {
    const Json& value = jsoncodec::requireRef(object, key);
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // A Json built in code from a signed integer is held as signed even when it is not negative,
    // so the unsigned test above misses it.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    // A whole number written with a point or an exponent counts too: 1048576.0 is taken, 1.5 is
    // not. The limit is 2 to the 64th, the first value that no longer fits, and the tests come
    // before the cast because casting a double out of range is undefined.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && d >= 0 && d < 18446744073709551616.0) {
            return static_cast<std::uint64_t>(d);
        }
    }
    throw DecodingError::typeMismatch("UInt", {key});
}

// A date as ISO 8601 text, or as seconds since 2001 (older exports).
Date decodeEitherDate(const Json& object, const char* key) {
    // A missing key throws here, outside the try, so that only errors from the date's own text or
    // number are rethrown under the key.
    const Json& value = jsoncodec::requireRef(object, key);
    try {
        return value.is_number() ? jsoncodec::decodeDate(value) : jsoncodec::decodeIso8601Date(value);
    } catch (const DecodingError& error) {
        // This call has to leave by throwing: the function has no value to return after it.
        jsoncodec::detail::rethrowUnderKey(error, key);
    }
}

// Reads an array with one `decode` call per element, in file order. An element that fails throws
// out of the whole list, so no partial list is returned.
template <class T, class Decode>
std::vector<T> decodeList(const Json& object, const char* key, bool required, Decode decode) {
    // A required list throws when its key is missing; an optional one comes back as a null pointer
    // and gives an empty list.
    const Json* list = required ? &jsoncodec::requireRef(object, key) : jsoncodec::optionalRef(object, key);
    std::vector<T> out;
    // An explicit null stands for an absent list only where the list is optional; for a required
    // one it falls through to the array test and is refused.
    if (!list || (!required && list->is_null())) return out;
    if (!list->is_array()) throw DecodingError::typeMismatch("Array", {key});
    out.reserve(list->size());
    for (const Json& element : *list) out.push_back(decode(element));
    return out;
}

}  // namespace

// Starts from the struct's defaults and overwrites them with what the stores hold. Nothing is
// written to `defaults` or `registry`.
ExportedSettings ExportedSettings::fromUserDefaults(UserDefaults& defaults, ShortcutRegistry& registry,
                                                    bool showToastNotifications) {
    ExportedSettings s;
    std::map<std::string, ExportedShortcut> shortcuts;
    for (const ShortcutName& name : ShortcutName::predefinedNames()) {
        if (const auto combination = registry.getShortcut(name)) {
            shortcuts[name.rawValue()] = {combination->keyCode, combination->modifiers()};
        }
    }
    // Left unset when no name has a combination, so that to_json writes no "shortcuts" key at all.
    if (!shortcuts.empty()) s.shortcuts = std::move(shortcuts);

    // The replacements are the values the calculations use in place of
    // these, so the file holds what is in force.
    for (const ExportedSize& size : exportedSizes) {
        // Read in single precision and widened afterwards. A stored minimum width of 1.5 is
        // outside its share and gives 0.25; a stored gap of -2 gives 5; the two fixed sizes go
        // through unchanged.
        const float stored = defaults.floatValue(size.key);
        switch (size.range) {
            case ExportedSize::Range::positive: s.*size.field = positiveOr(stored, size.replacement); break;
            case ExportedSize::Range::share: s.*size.field = fractionOr(stored, size.replacement); break;
            case ExportedSize::Range::any: s.*size.field = static_cast<double>(stored); break;
        }
    }
    s.curtainChangeSize = defaults.boolValue(settings_keys::curtainChangeSize);
    s.layoutSpacing = defaults.doubleValue(settings_keys::layoutSpacing);
    s.windowManagementEnabled = boolOr(defaults, settings_keys::windowManagementEnabled, true);
    s.hideWindowManagementMenuItems = defaults.boolValue(settings_keys::hideWindowManagementMenuItems);
    // Drag-to-snap is on for a new user, with the command key, and stays out
    // of the system's own shortcuts: an absent key means that, not off.
    s.dragToSnapEnabled = boolOr(defaults, settings_keys::dragToSnapEnabled, true);
    // A negative number would turn into a huge flag set when cast to unsigned, so it is passed
    // over and the default modifiers stay.
    if (defaults.contains(settings_keys::snapModifiers) && defaults.integer(settings_keys::snapModifiers) >= 0) {
        s.snapModifiers = static_cast<std::uint64_t>(defaults.integer(settings_keys::snapModifiers));
    }
    s.avoidSystemConflicts = boolOr(defaults, settings_keys::avoidSystemConflicts, true);
    s.showToastNotifications = showToastNotifications;
    s.userExcludedBundleIDs =
        defaults.stringArray(settings_keys::userExcludedBundleIDs).value_or(std::vector<std::string>{});
    return s;
}

// Writes the settings under the same keys the user defaults use, apart from "shortcuts". A size or
// spacing that is infinite or not a number throws, because JSON has no form for it.
void to_json(Json& j, const ExportedSettings& s) {
    j = Json::object();
    const auto widened = [](double value) { return jsoncodec::requireFinite(value, "setting"); };
    for (const ExportedSize& size : exportedSizes) j[size.key] = widened(s.*size.field);
    j[settings_keys::curtainChangeSize] = s.curtainChangeSize;
    j[settings_keys::layoutSpacing] = jsoncodec::requireFinite(s.layoutSpacing, settings_keys::layoutSpacing);
    j[settings_keys::windowManagementEnabled] = s.windowManagementEnabled;
    j[settings_keys::hideWindowManagementMenuItems] = s.hideWindowManagementMenuItems;
    j[settings_keys::dragToSnapEnabled] = s.dragToSnapEnabled;
    j[settings_keys::snapModifiers] = s.snapModifiers;
    j[settings_keys::avoidSystemConflicts] = s.avoidSystemConflicts;
    j[settings_keys::showToastNotifications] = s.showToastNotifications;
    j[settings_keys::userExcludedBundleIDs] = s.userExcludedBundleIDs;
    // The key is left out when no shortcut is set; from_json reads its absence as none.
    if (s.shortcuts) {
        Json shortcuts = Json::object();
        for (const auto& [name, shortcut] : *s.shortcuts) {
            shortcuts[name] = Json{{"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}};
        }
        j["shortcuts"] = std::move(shortcuts);
    }
}

// Everything is read into a local value and moved to `settings` in the last step, so a throw
// midway leaves the caller's settings as they were.
void from_json(const Json& j, ExportedSettings& settings) {
    ExportedSettings s;
    // No range is checked here: an odd size such as -3 decodes, and is refused only when
    // applySettings comes to write it.
    for (const ExportedSize& size : exportedSizes) s.*size.field = jsoncodec::require<double>(j, size.key);
    s.curtainChangeSize = jsoncodec::require<bool>(j, settings_keys::curtainChangeSize);
    s.layoutSpacing = jsoncodec::require<double>(j, settings_keys::layoutSpacing);
    s.windowManagementEnabled = jsoncodec::require<bool>(j, settings_keys::windowManagementEnabled);
    s.hideWindowManagementMenuItems = jsoncodec::require<bool>(j, settings_keys::hideWindowManagementMenuItems);
    s.dragToSnapEnabled = jsoncodec::require<bool>(j, settings_keys::dragToSnapEnabled);
    s.snapModifiers = requireUnsigned(j, settings_keys::snapModifiers);
    s.avoidSystemConflicts = jsoncodec::require<bool>(j, settings_keys::avoidSystemConflicts);
    s.showToastNotifications = jsoncodec::require<bool>(j, settings_keys::showToastNotifications);
    const Json& excluded = jsoncodec::requireRef(j, settings_keys::userExcludedBundleIDs);
    if (!excluded.is_array()) throw DecodingError::typeMismatch("Array", {settings_keys::userExcludedBundleIDs});
    for (const Json& id : excluded) {
        if (!id.is_string()) throw DecodingError::typeMismatch("String", {settings_keys::userExcludedBundleIDs});
        s.userExcludedBundleIDs.push_back(id.get<std::string>());
    }
    // Absent and null both mean no shortcuts. An empty object gives a map that is set but empty;
    // resolveRecords later turns it into none.
    if (const Json* shortcuts = jsoncodec::optionalRef(j, "shortcuts"); shortcuts && !shortcuts->is_null()) {
        if (!shortcuts->is_object()) throw DecodingError::typeMismatch("Dictionary", {"shortcuts"});
        std::map<std::string, ExportedShortcut> out;
        for (const auto& [name, value] : shortcuts->items()) {
            // The shortcut's name goes into the error's path, so the message can point at the
            // entry that is wrong.
            if (!value.is_object()) throw DecodingError::typeMismatch("Dictionary", {"shortcuts", name});
            // The key code is read as signed 64-bit and may be out of range at this point;
            // resolveRecords drops those outside 0 to 0xFFFF.
            out[name] = {jsoncodec::require<std::int64_t>(value, "keyCode"), requireUnsigned(value, "modifiers")};
        }
        s.shortcuts = std::move(out);
    }
    settings = std::move(s);
}

// Builds the whole document in memory before giving any text back, so a value that cannot be
// encoded throws without leaving half a file's text.
std::string encodeExportFile(const WorkspaceExportData& data) {
    Json j = Json::object();
    j["version"] = data.version;
    j["exportDate"] = jsoncodec::encodeIso8601Date(data.exportDate);
    Json workspaces = Json::array();
    for (const Workspace& workspace : data.workspaces) workspaces.push_back(toJson(workspace, DateForm::iso8601));
    j["workspaces"] = std::move(workspaces);
    // Empty lists are left out, which decodeExportFile reads back as empty lists.
    if (!data.spaces.empty()) j["spaces"] = data.spaces;
    if (!data.customLayouts.empty()) j["customLayouts"] = data.customLayouts;
    if (data.settings) j["settings"] = *data.settings;
    // nlohmann's objects keep their keys sorted, at every level.
    return jsoncodec::encodeDocument(j, 2) + "\n";
}

// Throws on the first thing that does not fit. parseImportData relies on that to tell this form
// from the bare list of workspaces, which fails at the object test.
WorkspaceExportData decodeExportFile(const Json& document) {
    if (!document.is_object()) throw DecodingError::typeMismatch("Dictionary", {});
    WorkspaceExportData data;
    data.version = jsoncodec::require<std::string>(document, "version");
    data.exportDate = decodeEitherDate(document, "exportDate");
    // "workspaces" is the one list that must be present, though it may be empty; spaces and
    // layouts may be missing.
    data.workspaces = decodeList<Workspace>(document, "workspaces", true, [](const Json& element) {
        return workspaceFromJson(element, DateForm::iso8601OrSeconds);
    });
    data.spaces = decodeList<WorkspaceSpace>(document, "spaces", false,
                                             [](const Json& element) { return element.get<WorkspaceSpace>(); });
    data.customLayouts = decodeList<CustomLayoutTemplate>(
        document, "customLayouts", false, [](const Json& element) { return element.get<CustomLayoutTemplate>(); });
    data.settings = jsoncodec::optional<ExportedSettings>(document, "settings");
    return data;
}

std::string ExportError::description() const {
    // The switch has no default, so that a compiler can warn when a kind is added without a text.
    switch (kind) {
        case Kind::encodingFailed: return "Failed to encode data: " + underlying;
        case Kind::userCancelled: return "Export was cancelled by user";
    }
    return {};
}

std::string ImportError::description() const {
    switch (kind) {
        case Kind::decodingFailed: return "Failed to read data: " + underlying;
        case Kind::userCancelled: return "Import was cancelled by user";
        case Kind::fileNotFound: return "Selected file could not be found";
        case Kind::invalidFormat: return "File format is not valid. Please select a valid Quorvale export file.";
    }
    return {};
}

int ResolvedImport::workspacesWithTerminalCommands() const {
    // Counts places, not commands: commands at workspaces 0, 0 and 3 give 2.
    std::set<std::size_t> holding;
    for (const ImportedCommand& command : terminalCommands) holding.insert(command.workspace);
    return static_cast<int>(holding.size());
}

}  // namespace quorvale
