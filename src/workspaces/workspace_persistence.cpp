// Loading, decoding, quarantine, backup recovery and saving of the workspace
// list: the persistence half of WorkspaceService.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

// A failure as one line for the log. The JSON parser's messages start with
// a tag such as "[json.exception.parse_error.101] " that tells a reader
// nothing.
std::string describeFailure(const std::exception& error) {
    std::string_view message = error.what();
    if (message.starts_with("[json.exception.")) {
        if (const auto close = message.find("] "); close != message.npos) message.remove_prefix(close + 2);
    }
    return std::string(message);
}

std::string_view asText(const UserDefaults::Data& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

UserDefaults::Data asData(std::string_view text) {
    return UserDefaults::Data(reinterpret_cast<const std::uint8_t*>(text.data()),
                              reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimJsonSpace(std::string_view s) {
    while (!s.empty() && isJsonSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isJsonSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The texts of a top-level array's elements, found without parsing them:
// strings (with their escapes), brackets and braces are only balanced. So a
// record whose own text the parser refuses (a number too large for a
// double, bytes that are not UTF-8) can be skipped alone. Nothing when the
// text is not one array whose structure is sound, such as a cut-off file.
std::optional<std::vector<std::string_view>> splitTopLevelArray(std::string_view data) {
    if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
    data = trimJsonSpace(data);
    if (data.size() < 2 || data.front() != '[' || data.back() != ']') return std::nullopt;
    const std::string_view body = data.substr(1, data.size() - 2);
    std::vector<std::string_view> elements;
    if (trimJsonSpace(body).empty()) return elements;

    std::size_t start = 0;
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{': ++depth; break;
            case ']':
            case '}':
                // A closing bracket with nothing open: the array ended
                // before its last character.
                if (--depth < 0) return std::nullopt;
                break;
            case ',':
                if (depth == 0) {
                    elements.push_back(trimJsonSpace(body.substr(start, i - start)));
                    start = i + 1;
                }
                break;
            default: break;
        }
    }
    if (inString || depth != 0) return std::nullopt;
    elements.push_back(trimJsonSpace(body.substr(start)));
    return elements;
}

fs::path quarantineName(const fs::path& folder, const std::string& base, unsigned n) {
    return folder / (n == 1 ? base + ".json" : base + "-" + std::to_string(n) + ".json");
}

// Gives the complete file `pending` the first free name base.json,
// base-2.json, …: a hard link fails atomically when the name is taken, so an
// earlier quarantine is never replaced.
fs::path claimFreeName(const fs::path& pending, const fs::path& folder, const std::string& base) {
    for (unsigned n = 1;; ++n) {
        const fs::path candidate = quarantineName(folder, base, n);
        std::error_code error;
        fs::create_hard_link(pending, candidate, error);
        if (!error) {
            fs::remove(pending, error);
            return candidate;
        }
        if (error == std::errc::file_exists) continue;
        // A file system without hard links: the name is checked first
        // instead. Only this process writes quarantine files, from the main
        // thread.
        if (fs::exists(candidate)) continue;
        fs::rename(pending, candidate);
        return candidate;
    }
}

// JSON has no non-finite numbers, and null would hide which one a value
// was: they are written as the texts "NaN", "Infinity" and "-Infinity".
void spellNonFiniteNumbers(Json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isnan(number)) {
            value = "NaN";
        } else if (std::isinf(number)) {
            value = number > 0 ? "Infinity" : "-Infinity";
        }
        return;
    }
    if (value.is_structured()) {
        for (Json& child : value) spellNonFiniteNumbers(child);
    }
}

// The quarantine copy of a workspace that cannot be stored: an object with
// the reason under "reason" and, under "workspace", the record as it would
// have been stored, its non-finite numbers spelled out as text. It does not
// decode as a workspace as it is; it is for a person (or a repair by hand)
// to bring the record back, nothing the program reads.
std::string unencodableWorkspaceCopy(const Workspace& workspace, const std::string& reason) {
    Json copy = Json::object();
    copy["reason"] = reason;
    try {
        const jsoncodec::NonFiniteNumbersAllowed allowed;
        Json record = workspace;
        spellNonFiniteNumbers(record);
        copy["workspace"] = std::move(record);
    } catch (const std::exception& error) {
        // Not for want of finite numbers after all: the name at least.
        copy["name"] = workspace.name;
        copy["copyFailed"] = describeFailure(error);
    }
    return jsoncodec::encodeDocument(copy, 2);
}

}  // namespace

namespace {

// One run of the top-level array's elements read into workspaces.
struct DecodedPart {
    WorkspaceService::DecodedWorkspaces decoded;
    // An element that is no JSON: the whole text is judged instead.
    bool wellFormed = true;
    bool cancelled = false;
};

void decodeElements(const std::string_view* begin, const std::string_view* end, const std::atomic<bool>* cancelled,
                    DecodedPart& part) {
    part.decoded.workspaces.reserve(static_cast<std::size_t>(end - begin));
    for (const std::string_view* element = begin; element != end; ++element) {
        if (cancelled != nullptr && cancelled->load(std::memory_order_relaxed)) {
            part.cancelled = true;
            return;
        }
        Json parsed;
        try {
            // The array itself is one level of the document's depth.
            parsed = jsoncodec::parseDocument(*element, jsoncodec::maxNestingDepth - 1);
        } catch (const std::exception&) {
            part.wellFormed = false;
            return;
        }
        try {
            part.decoded.workspaces.push_back(parsed.get<Workspace>());
        } catch (const std::exception&) {
            ++part.decoded.dropped;
        }
    }
}

// Below this many records a part is not worth a task of its own.
constexpr std::size_t kRecordsPerPart = 512;
constexpr std::size_t kMostParts = 8;

}  // namespace

WorkspaceService::DecodedWorkspaces WorkspaceService::decodeWorkspaces(std::string_view data,
                                                                      const std::atomic<bool>* cancelled,
                                                                      Scheduler* helpers) {
    // Record by record: each record's document is built, read and freed
    // before the next, so a large list never stands in memory twice (a
    // whole parsed document of it is several times its text), and a load
    // can be given up between two records.
    if (const auto elements = splitTopLevelArray(data)) {
        const std::size_t count = elements->size();
        const std::size_t parts =
            helpers ? std::clamp<std::size_t>(count / kRecordsPerPart, 1, kMostParts) : std::size_t{1};
        std::vector<DecodedPart> decoded(parts);
        const std::string_view* const first = elements->data();
        const auto bounds = [&](std::size_t i) { return first + count * i / parts; };
        if (parts > 1) {
            // The calling task reads the first part itself while helpers read
            // the others.
            const std::unique_ptr<TaskGroup> group = helpers->makeGroup("workspace decode");
            for (std::size_t i = 1; i < parts; ++i) {
                group->enter();
                helpers->runInBackground(
                    [&, i, done = group.get()] {
                        decodeElements(bounds(i), bounds(i + 1), cancelled, decoded[i]);
                        done->leave();
                    },
                    "workspace decode");
            }
            decodeElements(bounds(0), bounds(1), cancelled, decoded[0]);
            group->wait();
        } else {
            decodeElements(bounds(0), bounds(1), cancelled, decoded[0]);
        }
        const bool wellFormed =
            std::all_of(decoded.begin(), decoded.end(), [](const DecodedPart& part) { return part.wellFormed; });
        if (std::any_of(decoded.begin(), decoded.end(), [](const DecodedPart& part) { return part.cancelled; })) {
            throw LoadCancelled();
        }
        if (wellFormed) {
            DecodedWorkspaces result = std::move(decoded[0].decoded);
            result.workspaces.reserve(count);
            for (std::size_t i = 1; i < parts; ++i) {
                std::move(decoded[i].decoded.workspaces.begin(), decoded[i].decoded.workspaces.end(),
                          std::back_inserter(result.workspaces));
                result.dropped += decoded[i].decoded.dropped;
            }
            return result;
        }
    }
    // Text that is no well-formed array: a check of the whole that builds
    // nothing says why. A parse would say it only after building most of a
    // damaged list of tens of megabytes, at many times its size.
    const Json::value_t type = jsoncodec::documentType(data);
    if (type != Json::value_t::array) {
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            "Expected to decode Array<Workspace> but found " +
                                jsoncodec::detail::describeJsonType(Json(type)) + " instead");
    }
    const Json parsed = jsoncodec::parseDocument(data);
    DecodedWorkspaces result;
    for (const Json& element : parsed) {
        try {
            result.workspaces.push_back(element.get<Workspace>());
        } catch (const std::exception&) {
            ++result.dropped;
        }
    }
    return result;
}

std::optional<WorkspaceService::DecodedWorkspaces> WorkspaceService::salvageWorkspaces(std::string_view data) {
    const auto elements = splitTopLevelArray(data);
    if (!elements) return std::nullopt;
    DecodedWorkspaces result;
    for (const std::string_view element : *elements) {
        try {
            result.workspaces.push_back(jsoncodec::parseDocument(element).get<Workspace>());
        } catch (const std::exception&) {
            ++result.dropped;
        }
    }
    return result;
}

std::optional<std::string> WorkspaceService::encodingProblem(const Workspace& workspace) {
    try {
        const Json encoded = workspace;
        (void)encoded;
        return std::nullopt;
    } catch (const std::exception& error) {
        return describeFailure(error);
    }
}

WorkspaceService::LoadedWorkspaces WorkspaceService::loadWorkspaces(const std::atomic<bool>* cancelled) {
    logInfo("Attempting to load workspaces from UserDefaults...");
    const std::shared_ptr<const UserDefaults::Data> data = userDefaults_.sharedData(userDefaultsKey);
    if (!data) {
        logInfo(std::string("No data found in UserDefaults for key '") + userDefaultsKey + "'.");
        return {recoverWorkspacesFromBackup(cancelled).value_or(std::vector<Workspace>{}), false};
    }
    logInfo("Successfully loaded data (" + std::to_string(data->size()) + " bytes).");
    const std::string_view bytes = asText(*data);

    DecodedWorkspaces decoded;
    bool quarantined = false;
    try {
        decoded = decodeWorkspaces(bytes, cancelled, background_);
    } catch (const LoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        const std::string description = describeFailure(error);
        logError("Error decoding workspaces: " + description + ". Attempting backup recovery.");
        quarantineWorkspacesData(bytes, description);
        if (auto recovered = recoverWorkspacesFromBackup(cancelled)) return {std::move(*recovered), false};
        // No backup to fall back on: the records of the damaged text that
        // still read on their own are better than nothing. Not before the
        // backup, though: the next save would overwrite the backup that
        // still held the damaged records intact.
        auto salvaged = salvageWorkspaces(bytes);
        if (!salvaged || salvaged->workspaces.empty()) return {};
        logWarning("Salvaged " + std::to_string(salvaged->workspaces.size()) +
                   " workspaces record by record from the damaged stored list (" +
                   std::to_string(salvaged->dropped) + " skipped)");
        // From here on like a list with some unreadable records: the
        // records came from the stored list, so its shortcuts count.
        decoded = std::move(*salvaged);
        quarantined = true;
    }
    if (decoded.dropped > 0 && !quarantined) {
        // The stored value keeps the damaged records until the next save;
        // the quarantine copy is what survives that save.
        quarantineWorkspacesData(bytes, std::to_string(decoded.dropped) + " undecodable workspace entries skipped");
    }
    logInfo("Successfully decoded " + std::to_string(decoded.workspaces.size()) + " workspaces.");

    runSpaceV2MigrationFlag();
    for (const Workspace& workspace : decoded.workspaces) {
        logger_.debug([&] { return "  Loaded workspace: " + workspace.name; }, serviceName);
        if (workspace.id) logger_.debug([&] { return "    ID: " + workspace.id->uuidString(); }, serviceName);
    }
    userDefaults_.synchronize();
    return {std::move(decoded.workspaces), true};
}

void WorkspaceService::registerShortcutsAtLoad(const std::vector<Workspace>& loaded) {
    logDebug("Registering workspace shortcuts with the shortcut registry...");
    for (const Workspace& workspace : loaded) {
        const std::optional<Shortcut> shortcut =
            shortcutFromFields(workspace.shortcutKeyCode, workspace.shortcutModifiers);
        if (!workspace.id || !shortcut) continue;
        const ShortcutName name = ShortcutName::workspace(*workspace.id);
        // The registry keeps its own copy, which a program that saved the
        // list left in step: storing it again would rewrite the settings
        // and announce a change per workspace, for nothing.
        if (shortcutRegistry_.holds(name, *shortcut)) continue;
        shortcutRegistry_.setShortcut(shortcut, name);
        logger_.debug([&] { return "Registered shortcut for workspace '" + workspace.name + "'"; }, serviceName);
    }
}

void WorkspaceService::runSpaceV2MigrationFlag() {
    if (userDefaults_.boolValue(migrationFlagKey)) return;
    userDefaults_.setBool(migrationFlagKey, true);
    logInfo("V2 migration skipped: spaces are managed in spaces.json by SpaceManager");
}

std::optional<std::vector<Workspace>> WorkspaceService::recoverWorkspacesFromBackup(
    const std::atomic<bool>* cancelled) {
    std::optional<std::string> bytes;
    try {
        bytes = atomicfile::read(backupFile_);
    } catch (const std::exception&) {
        bytes.reset();
    }
    if (!bytes) {
        logInfo("No backup file found at " + backupFile_.string());
        return std::nullopt;
    }

    DecodedWorkspaces decoded;
    try {
        decoded = decodeWorkspaces(*bytes, cancelled);
    } catch (const LoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        logError("Failed to decode workspace backup: " + describeFailure(error));
        return std::nullopt;
    }
    if (decoded.dropped > 0) {
        logWarning("Backup recovery skipped " + std::to_string(decoded.dropped) +
                   " undecodable entries (original backup file preserved on disk)");
    }
    logInfo("Restored " + std::to_string(decoded.workspaces.size()) + " workspaces from backup at " +
            backupFile_.string());
    // The backup's own bytes, damaged records included: the next load
    // quarantines those, so nothing is lost by not re-encoding here.
    userDefaults_.setData(userDefaultsKey, asData(*bytes));
    userDefaults_.synchronize();
    return std::move(decoded.workspaces);
}

std::filesystem::path WorkspaceService::writeQuarantineFile(std::string_view data) {
    const fs::path folder = backupFile_.parent_path();
    std::string stamp = iso8601(clock_());
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = "workspaces-quarantine-" + stamp;
    const fs::path pending = folder / ("." + base + ".pending-" + Uuid::random().uuidString());
    fs::create_directories(folder);
    atomicfile::write(pending, data);
    try {
        return claimFreeName(pending, folder, base);
    } catch (...) {
        std::error_code ignored;
        fs::remove(pending, ignored);
        throw;
    }
}

void WorkspaceService::quarantineWorkspacesData(std::string_view data, const std::string& reason) {
    try {
        const fs::path target = writeQuarantineFile(data);
        logError("Quarantined undecodable workspaces data (" + reason + ") to " + target.string());
    } catch (const std::exception& error) {
        logError("Failed to quarantine workspaces data: " + describeFailure(error));
    }
}

void WorkspaceService::quarantineUnencodableWorkspace(const Workspace& workspace, const std::string& reason) {
    try {
        const fs::path target = writeQuarantineFile(unencodableWorkspaceCopy(workspace, reason));
        logError("Quarantined workspace '" + workspace.name + "' that cannot be encoded (" + reason + ") to " +
                 target.string());
    } catch (const std::exception& error) {
        logError("Failed to quarantine workspace '" + workspace.name + "': " + describeFailure(error));
    }
}

void WorkspaceService::writeWorkspacesBackup(std::string_view data) {
    try {
        fs::create_directories(backupFile_.parent_path());
        atomicfile::write(backupFile_, data);
        logInfo("Backup written to " + backupFile_.string());
    } catch (const std::exception& error) {
        logError("Failed to write workspace backup: " + describeFailure(error));
    }
}

void WorkspaceService::saveWorkspaces() {
    if (deferUntilLoaded([this] { saveWorkspaces(); })) return;
    logInfo("Attempting to save " + std::to_string(workspaces->size()) + " workspaces...");
    reportSavedWorkspaces();
    if (saves_) {
        saveInBackground();
        reportSavedShortcuts();
        notifications_.post(notification_names::workspacesDidChange);
        return;
    }

    EncodedList encoded = encodeList(workspaces.get());
    if (encoded.text.empty()) {
        lastSaveFailure_ = "the list could not be encoded";
        return;
    }
    // The list shows what is stored, so a record that could not be saved
    // does not linger until the next launch silently drops it.
    if (!encoded.leftOut.empty()) workspaces.set(without(workspaces.get(), encoded.leftOut));
    reportSavedShortcuts();
    lastSaveFailure_ = writeList(encoded, workspaces->empty());
    if (lastSaveFailure_) {
        saveFailed(*lastSaveFailure_, workspaces.get());
        return;
    }
    notifications_.post(notification_names::workspacesDidChange);
}

SharedList<Workspace> WorkspaceService::without(const SharedList<Workspace>& list,
                                                const std::vector<std::size_t>& leftOut) {
    std::vector<SharedList<Workspace>::Entry> kept;
    for (std::size_t i = 0, next = 0; i < list.size(); ++i) {
        if (next < leftOut.size() && leftOut[next] == i) {
            ++next;
        } else {
            kept.push_back(list.entry(i));
        }
    }
    return SharedList<Workspace>::fromEntries(std::move(kept));
}

WorkspaceService::EncodedList WorkspaceService::encodeList(const SharedList<Workspace>& list) {
    // Each record alone: one that cannot be written (a number that is not
    // finite) is left out rather than failing the save of all the others,
    // which would leave every later change unsaved too. It is copied into a
    // quarantine file first, so that nothing is lost without a copy.
    Json array = Json::array();
    EncodedList encoded;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Workspace& workspace = list[i];
        try {
            array.push_back(Json(workspace));
        } catch (const std::exception& error) {
            encoded.leftOut.push_back(i);
            const std::string description = describeFailure(error);
            quarantineUnencodableWorkspace(workspace, description);
            logError("Error encoding workspaces: " + description + ". Workspace '" + workspace.name +
                     "' is left out of the saved list.");
        }
    }
    try {
        encoded.text = jsoncodec::encodeDocument(array, 2);
    } catch (const std::exception& error) {
        logError("Error encoding workspaces: " + describeFailure(error));
        encoded.text.clear();
        return encoded;
    }
    logDebug("Encoded workspaces data size: " + std::to_string(encoded.text.size()) + " bytes");
    return encoded;
}

std::optional<std::string> WorkspaceService::writeList(const EncodedList& encoded, bool listEmpty) {
    if (auto failure = userDefaults_.setDataAndWrite(userDefaultsKey, asData(encoded.text))) return failure;
    if (listEmpty) {
        logInfo("Skipping backup write: workspaces empty, preserving existing backup.");
    } else {
        writeWorkspacesBackup(encoded.text);
    }
    logInfo("Successfully encoded and saved workspaces to UserDefaults.");
    return std::nullopt;
}

void WorkspaceService::reportSavedWorkspaces() {
    // A line per workspace, gone through only when the lines are kept: a
    // save of thousands would spend milliseconds on lines that are dropped.
    if (!logger_.keepsDebug(serviceName)) return;
    for (const Workspace& workspace : workspaces.get()) {
        logger_.debug([&] { return "  Saving workspace: " + workspace.name; }, serviceName);
        if (!workspace.shortcutKeyCode || !workspace.shortcutModifiers) {
            logDebug("    No shortcut assigned");
            continue;
        }
        const std::uint16_t keyCode = *workspace.shortcutKeyCode;
        const std::uint64_t modifiers = *workspace.shortcutModifiers;
        logger_.debug(
            [&] {
                return "    Shortcut: keyCode=" + std::to_string(keyCode) + ", modifiers=" + std::to_string(modifiers);
            },
            serviceName);
        if (const auto text = shortcutDisplayString(keyCode, modifiers)) {
            logger_.debug([&] { return "    Display string: " + *text; }, serviceName);
        }
    }
}

void WorkspaceService::reportSavedShortcuts() {
    if (!logger_.keepsDebug(serviceName)) return;
    for (const Workspace& workspace : workspaces.get()) {
        if (!workspace.id) continue;
        logger_.debug([&] { return "  Workspace ID: " + workspace.id->uuidString(); }, serviceName);
        // Named and asked inside the line: a name and a lookup per workspace
        // are worth it only when the line is kept.
        logger_.debug(
            [&] {
                const ShortcutName name = ShortcutName::workspace(*workspace.id);
                if (const auto registered = shortcutRegistry_.getShortcut(name)) {
                    return "    Registry shortcut for " + name.rawValue() + ": keyCode=" +
                           std::to_string(registered->keyCode) +
                           ", modifiers=" + std::to_string(registered->modifiers());
                }
                return "    No shortcut registered for " + name.rawValue();
            },
            serviceName);
    }
}

}  // namespace quorvale
