// The setup export and import: the atomic write, the guarded read, the two file forms and the resolution of clashes.
#include "backup/workspace_import_export_service.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "customlayouts/custom_layout_store.h"
#include "deeplinks/deeplink_entries.h"
#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/hot_keys.h"
#include "platform/scheduler.h"
#include "platform/settings_keys.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "shortcuts/action_lookups.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Writes the user's setup to a backup file and brings one back into the program. An export gathers
// the settings on the calling thread, then encodes and writes the file in a background task. An
// import has three stages: the file is read and parsed in a background task, resolved against what
// the program already holds (new ids, free names, free shortcuts), and then applied to the stores.
// Resolving changes no store, so its result can be shown before anything is applied. Records are
// applied before settings, because the predefined shortcuts are checked against the combinations
// that the stored records hold.
const LoggingService::LogCategory& workspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

using Combo = std::pair<std::uint16_t, std::uint64_t>;

// A record has a shortcut only with both parts.
std::optional<Combo> comboOf(const std::optional<std::uint16_t>& keyCode,
                             const std::optional<std::uint64_t>& modifiers) {
    // A key code without modifiers, or the reverse, counts as no shortcut: it neither takes a
    // combination nor clashes with one.
    if (!keyCode || !modifiers) return std::nullopt;
    return Combo{*keyCode, *modifiers};
}

// Clears the record's shortcut when its combo is taken, else marks it taken.
template <class Record>
void claimShortcut(Record& record, std::set<Combo>& taken, int& cleared) {
    // The first record to come keeps the combination. With two imported records on the same one,
    // the second loses its shortcut and `cleared` grows by one; the record itself is still
    // imported.
    const auto combo = comboOf(record.shortcutKeyCode, record.shortcutModifiers);
    if (!combo) return;
    if (taken.contains(*combo)) {
        // Both parts go together, as comboOf needs both and half a shortcut would be left over
        // otherwise.
        record.shortcutKeyCode.reset();
        record.shortcutModifiers.reset();
        ++cleared;
    } else {
        taken.insert(*combo);
    }
}

// The key of a target space in the per-space tables; the global space is "".
std::string spaceKey(const std::optional<Uuid>& spaceId) { return spaceId ? spaceId->uuidString() : std::string(); }

// One predefined shortcut of a file as an import stores it: its
// combination, or why the stored one stays.
struct ImportedShortcutDecision {
    ShortcutName name;
    Combo combo;
    // Empty when the shortcut may be set; otherwise the words shown in the report.
    std::string refusal;
};

// The file's predefined shortcuts in the names' order, each checked against
// `items` (the combinations the workspaces, spaces and layouts hold once
// the import is in), the other names as they will be, and other programs.
// Stores nothing.
std::vector<ImportedShortcutDecision> decideImportedShortcuts(const std::map<std::string, ExportedShortcut>& file,
                                                              const std::set<Combo>& items,
                                                              const ShortcutRegistry& registry) {
    // Every predefined shortcut as it will be, to find a combination the
    // file gives two names (or one the user keeps for another name).
    const auto names = ShortcutName::predefinedNames();
    // Clashes are judged on the outcome, not on the present state. When a file swaps the
    // combinations of two names, neither is refused for what the other holds today.
    std::map<std::string, Combo> after;
    for (const ShortcutName& name : names) {
        if (const auto it = file.find(name.rawValue()); it != file.end()) {
            // The cast keeps the low 16 bits, so key codes must have been narrowed to 0 to 0xFFFF
            // before, as resolveRecords does; 65537 would turn into 1 here.
            after[name.rawValue()] = {static_cast<std::uint16_t>(it->second.keyCode), it->second.modifiers};
        } else if (const auto current = registry.peekShortcut(name)) {
            after[name.rawValue()] = {static_cast<std::uint16_t>(current->keyCode), current->modifiers()};
        }
    }
    std::vector<ImportedShortcutDecision> decisions;
    std::set<Combo> claimed;
    for (const ShortcutName& name : names) {
        if (!file.contains(name.rawValue())) continue;
        // Found for certain: a name the file holds was put into `after` by the loop above.
        const Combo combo = after[name.rawValue()];
        std::string refusal;
        // The tests run from the program's own items to other programs, and the first that holds
        // gives the reason.
        if (items.contains(combo)) {
            refusal = "used by a workspace, space or layout";
        } else if (claimed.contains(combo)) {
            // Between two names of the file with the same combination, the one earlier in the
            // predefined order gets it and the later one is refused.
            refusal = "used by another shortcut";
        } else if (registry.isTaken(Shortcut(combo.first, combo.second))) {
            refusal = "taken by another program";
        } else {
            // Looks for a name the file does not mention that keeps this combination. Names that
            // are in the file are left to `claimed`, or two of them with one combination would
            // refuse each other and neither would get it.
            for (const auto& [other, otherCombo] : after) {
                if (other != name.rawValue() && otherCombo == combo && !file.contains(other)) {
                    refusal = "used by another shortcut";
                    break;
                }
            }
        }
        // Only a combination that will be stored is claimed.
        if (refusal.empty()) claimed.insert(combo);
        decisions.push_back({name, combo, std::move(refusal)});
    }
    return decisions;
}

// Works for any record with the two shortcut fields: workspaces, spaces and layouts alike. Space
// ids are ignored, so combinations from different spaces land in one set.
template <class Records>
void insertCombos(const Records& records, std::set<Combo>& into) {
    for (const auto& record : records) {
        if (const auto combo = comboOf(record.shortcutKeyCode, record.shortcutModifiers)) into.insert(*combo);
    }
}

// Pads to two places for the file name, 7 giving "07". Meant for values from 0 to 99.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

// Keeps references only, so a copy is cheap and the background tasks can hold one. What is passed
// in must outlive the service and those copies.
WorkspaceImportExportService::WorkspaceImportExportService(Scheduler& scheduler, UserDefaults& defaults,
                                                           ShortcutRegistry& registry,
                                                           const Applications& applications, LoggingService& logger)
    : scheduler_(scheduler), defaults_(defaults), registry_(registry), applications_(applications), logger_(logger) {}

// Named after local time, with hyphens in place of colons: 9:07:02 on 5 March 2024 gives
// "Quorvale_Backup_2024-03-05_09-07-02.json". Two names asked for within one second are the same.
std::string WorkspaceImportExportService::proposedFileName(Date now) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(now.unixSeconds()));
    std::tm local{};
    // The reentrant form fills a struct of our own instead of one shared by the process.
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    return "Quorvale_Backup_" + std::to_string(local.tm_year + 1900) + "-" + twoDigits(local.tm_mon + 1) + "-" +
           twoDigits(local.tm_mday) + "_" + twoDigits(local.tm_hour) + "-" + twoDigits(local.tm_min) + "-" +
           twoDigits(local.tm_sec) + ".json";
}

// --- export ---

WorkspaceExportData WorkspaceImportExportService::makeExportData(std::vector<Workspace> workspaces,
                                                                 std::vector<WorkspaceSpace> spaces,
                                                                 std::vector<CustomLayoutTemplate> layouts,
                                                                 bool showToastNotifications) {
    // Reads the settings and the registry at the moment of the call, so later changes do not reach
    // the file.
    WorkspaceExportData data;
    data.exportDate = scheduler_.wallNow();
    data.workspaces = std::move(workspaces);
    data.spaces = std::move(spaces);
    data.customLayouts = std::move(layouts);
    data.settings = ExportedSettings::fromUserDefaults(defaults_, registry_, showToastNotifications);
    return data;
}

// Returns at once; `completion` is posted through the scheduler when the file is written or has
// failed, and is called once either way.
void WorkspaceImportExportService::exportSetup(SharedList<Workspace> workspaces, std::vector<WorkspaceSpace> spaces,
                                               std::vector<CustomLayoutTemplate> layouts, bool showToastNotifications,
                                               std::filesystem::path location,
                                               std::function<void(ExportResult)> completion) {
    // Logged before the lists are moved into the export data below, while their sizes can still be
    // read.
    logger_.info(
        [&] {
            return "Starting export: " + std::to_string(workspaces.size()) + " workspaces, " +
                   std::to_string(spaces.size()) + " spaces, " + std::to_string(layouts.size()) + " layouts";
        },
        serviceName, workspacesCategory());
    // The settings are read here, on the main thread; the workspaces, shared
    // with the list they came from, are copied into the file's form by the
    // task, as a copy of thousands of them takes too long for the main
    // thread.
    WorkspaceExportData data = makeExportData({}, std::move(spaces), std::move(layouts), showToastNotifications);
    // The work holds a copy of this service (references to what outlives
    // it), so that the window that asked may close while the file is written.
    scheduler_.runInBackground(
        [io = *this, data = std::move(data), workspaces = std::move(workspaces), location = std::move(location),
         completion = std::move(completion)]() mutable {
            // The export data was made with an empty workspace list; it is filled here, before
            // encoding.
            data.workspaces = workspaces.toVector();
            ExportResult result = io.writeExport(std::move(data), location);
            io.scheduler_.post([completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
        },
        "setup export");
}

// Turns every std::exception from encoding or writing into an ExportError, since a throw would
// otherwise escape from the background task.
WorkspaceImportExportService::ExportResult WorkspaceImportExportService::writeExport(
    WorkspaceExportData data, const std::filesystem::path& location) {
    try {
        // The text is complete before the write begins: a number that cannot be encoded throws
        // while the argument is evaluated, and the file at `location` is not touched.
        atomicfile::write(location, encodeExportFile(data));
    } catch (const std::exception& error) {
        const std::string description = error.what();
        logger_.error([&] { return "Failed to export: " + description; }, serviceName, workspacesCategory());
        // One kind covers both causes, a failed encoding and a failed write; the underlying text
        // tells them apart.
        return ExportError{ExportError::Kind::encodingFailed, description};
    }
    logger_.info([&] { return "Successfully exported to " + location.string(); }, serviceName, workspacesCategory());
    return location;
}

// --- import ---

void WorkspaceImportExportService::importSetup(std::filesystem::path location,
                                               std::function<void(ImportOutcome)> completion) {
    // Only reads and parses. What `completion` receives still has to be resolved and applied, so
    // no store has changed when it is called.
    logger_.info("Starting import", serviceName, workspacesCategory());
    scheduler_.runInBackground(
        [io = *this, location = std::move(location), completion = std::move(completion)]() mutable {
            ImportOutcome outcome = io.readImport(location);
            io.scheduler_.post([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
                completion(std::move(outcome));
            });
        },
        "setup import");
}

// Joins the three steps that need neither the registry nor the applications: reading the bytes,
// parsing them, and searching the deeplinks for possible commands.
WorkspaceImportExportService::ImportOutcome WorkspaceImportExportService::readImport(
    const std::filesystem::path& location) {
    auto bytes = readImportFile(location);
    if (auto* error = std::get_if<ImportError>(&bytes)) {
        logger_.error([&] { return "Import failed with unexpected error: " + error->description(); }, serviceName,
                      workspacesCategory());
        return *error;
    }
    ImportOutcome outcome = parseImportData(std::get<std::string>(bytes));
    if (auto* result = std::get_if<ImportResult>(&outcome)) {
        // Done here because the search needs only the deeplinks' text and may cover thousands of
        // workspaces. finishResolving later asks the applications about what was found.
        result->commandCandidates = commandCandidates(result->workspaces);
        logger_.info(
            [&] {
                return "Parsed import: " + std::to_string(result->workspaces.size()) + " workspaces, " +
                       std::to_string(result->spaces.size()) + " spaces, " +
                       std::to_string(result->customLayouts.size()) + " layouts";
            },
            serviceName, workspacesCategory());
    } else {
        logger_.error([&] { return "Import failed: " + std::get<ImportError>(outcome).description(); }, serviceName,
                      workspacesCategory());
    }
    return outcome;
}

// Returns the file's bytes, or an ImportError whose text names the path and the reason. The checks
// are made on the open descriptor, so they hold for the very file that is read.
std::variant<std::string, ImportError> WorkspaceImportExportService::readImportFile(
    const std::filesystem::path& location) {
    const auto failed = [&](const std::string& why) {
        return ImportError{ImportError::Kind::decodingFailed, "\"" + location.string() + "\" " + why};
    };
    // No following of links and no waiting on a pipe: the file is opened as
    // it is named, and only a regular file is read.
    const int fd = ::open(location.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because later calls may overwrite errno while the message is built.
        const int error = errno;
        if (error == ENOENT) return ImportError{ImportError::Kind::fileNotFound, {}};
        // With O_NOFOLLOW, opening a path whose last part is a symbolic link fails with this
        // error.
        if (error == ELOOP) return failed("is a symbolic link; choose the file it points to");
        return failed("cannot be opened: " + std::generic_category().message(error));
    }
    // Closes the descriptor on every way out below, early returns and exceptions included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed("cannot be read: " + std::generic_category().message(errno));
    if (!S_ISREG(info.st_mode)) return failed("is not a regular file");
    // Turns a file that is too large away before any of it is read into memory.
    if (static_cast<std::uintmax_t>(info.st_size) > maxImportFileSize) {
        return failed("is larger than " + std::to_string(maxImportFileSize / (1024 * 1024)) +
                      " MB; no backup is that large");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // A read may give fewer bytes than asked for, so the loop goes on until it gives 0, the
        // end of the file.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any bytes came; nothing is lost by asking
            // again.
            if (errno == EINTR) continue;
            return failed("cannot be read: " + std::generic_category().message(errno));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() > maxImportFileSize) return failed("is larger than a backup can be");
    }
    return bytes;
}

// Tries the current form first and the bare list of workspaces second. Text that is not JSON at
// all is an invalid format, while nesting beyond the limit gets a message of its own.
WorkspaceImportExportService::ImportOutcome WorkspaceImportExportService::parseImportData(std::string_view data) {
    Json document;
    try {
        document = jsoncodec::parseDocument(data);
    } catch (const DecodingError&) {
        return ImportError{ImportError::Kind::decodingFailed,
                           "the file is nested more than " + std::to_string(jsoncodec::maxNestingDepth) +
                               " levels deep; no backup is"};
    } catch (const std::exception&) {
        return ImportError{ImportError::Kind::invalidFormat, {}};
    }
    // Any failure here only means that the document is not the current form. The reason is
    // dropped, so a damaged file of the current form ends as an invalid format at the array test.
    try {
        WorkspaceExportData file = decodeExportFile(document);
        return ImportResult{std::move(file.workspaces), std::move(file.spaces), std::move(file.customLayouts),
                            std::move(file.version),    file.exportDate,       std::move(file.settings),
                            std::nullopt};
    } catch (const std::exception&) {
        // The older form below.
    }
    if (!document.is_array()) return ImportError{ImportError::Kind::invalidFormat, {}};
    try {
        ImportResult result;
        // One workspace that does not decode refuses the whole list, so an import does not go on
        // with some of them missing.
        for (const Json& element : document) result.workspaces.push_back(workspaceFromJson(element, DateForm::iso8601OrSeconds));
        // The bare list carries no version, date or settings; the date and settings stay unset.
        result.version = "legacy";
        logger_.debug("Imported file uses legacy format", serviceName, workspacesCategory());
        return result;
    } catch (const std::exception&) {
        return ImportError{ImportError::Kind::invalidFormat, {}};
    }
}

// --- resolution ---

std::string WorkspaceImportExportService::uniqueImportedName(const std::string& name, std::set<std::string>& taken) {
    // Names are compared in composed Unicode form, so that an accented letter typed as one
    // character or as two counts as the same name.
    const auto free = [&taken](const std::string& candidate) { return !taken.contains(text::nfc(candidate)); };
    std::string answer = name;
    if (!free(answer)) {
        // With "Mail" taken the answer is "Mail (Imported)"; with that taken too, "Mail (Imported
        // 2)", then 3, and so on until one is free.
        answer = name + " (Imported)";
        for (int n = 2; !free(answer); ++n) answer = name + " (Imported " + std::to_string(n) + ")";
    }
    // Taken from now on, so that the next record of the same import cannot get it. The answer
    // itself keeps its own spelling; only the table holds the composed form.
    taken.insert(text::nfc(answer));
    return answer;
}

// Runs both halves in a row. resolveRecords works from its arguments and the predefined names;
// finishResolving also asks the applications and the shortcut registry. Both must be given the
// same existing lists.
ResolvedImport WorkspaceImportExportService::resolveImport(const ImportResult& result,
                                                           const SharedList<Workspace>& existingWorkspaces,
                                                           const std::vector<WorkspaceSpace>& existingSpaces,
                                                           const std::vector<CustomLayoutTemplate>& existingLayouts) {
    return finishResolving(resolveRecords(result, existingWorkspaces, existingSpaces, existingLayouts),
                           existingWorkspaces, existingSpaces, existingLayouts);
}

// Gives each record it adds a new id, so the same file can be imported twice without ids meeting.
// Spaces come first, since layouts and workspaces are filed under the space ids found for them.
WorkspaceImportExportService::ResolvedRecords WorkspaceImportExportService::resolveRecords(
    const ImportResult& result, const SharedList<Workspace>& existingWorkspaces,
    const std::vector<WorkspaceSpace>& existingSpaces, const std::vector<CustomLayoutTemplate>& existingLayouts) {
    ResolvedRecords records;
    ResolvedImport& out = records.resolved;

    // Spaces: one of the same name is reused (its shortcut and folder win);
    // otherwise a new one, never renamed, without the file's folder.
    std::set<Combo> spaceCombos;
    // Starts with the combinations of the stored spaces, so that these win over the file's.
    for (const WorkspaceSpace& space : existingSpaces) {
        if (const auto combo = comboOf(space.shortcutKeyCode, space.shortcutModifiers)) spaceCombos.insert(*combo);
    }
    // From a space's id in the file to its id here, whether that space is reused or new.
    std::map<Uuid, Uuid> spaceMapping;
    for (const WorkspaceSpace& imported : result.spaces) {
        const std::string importedName = text::nfc(imported.name);
        const WorkspaceSpace* same = nullptr;
        for (const WorkspaceSpace& existing : existingSpaces) {
            if (text::nfc(existing.name) == importedName) {
                same = &existing;
                break;
            }
        }
        // Only the mapping is kept: records of the file's space will go into the existing one.
        if (same) {
            spaceMapping[imported.id] = same->id;
            continue;
        }
        WorkspaceSpace made;
        made.id = Uuid::random();
        made.name = imported.name;
        made.shortcutKeyCode = imported.shortcutKeyCode;
        made.shortcutModifiers = imported.shortcutModifiers;
        // Claimed after the fields are copied, as the combination may be cleared from the copy.
        claimShortcut(made, spaceCombos, out.clearedShortcutCount);
        spaceMapping[imported.id] = made.id;
        out.spacesToCreate.push_back(std::move(made));
    }
    // A record whose space the file does not hold goes to the global space, rather than keeping an
    // id that leads nowhere here.
    const auto targetSpace = [&spaceMapping](const std::optional<Uuid>& spaceId) -> std::optional<Uuid> {
        if (!spaceId) return std::nullopt;
        const auto mapped = spaceMapping.find(*spaceId);
        if (mapped == spaceMapping.end()) return std::nullopt;
        return mapped->second;
    };

    // Layouts and workspaces: names and combos are taken per target space,
    // each kind in tables of its own.
    {
        // Keyed by target space: "Work" may exist once in each space without being renamed, and so
        // may a combination.
        std::map<std::string, std::set<std::string>> names;
        std::map<std::string, std::set<Combo>> combos;
        std::set<std::string> templateKeys;
        for (const CustomLayoutTemplate& layout : existingLayouts) {
            names[spaceKey(layout.spaceId)].insert(text::nfc(layout.name));
            if (const auto combo = comboOf(layout.shortcutKeyCode, layout.shortcutModifiers)) {
                combos[spaceKey(layout.spaceId)].insert(*combo);
            }
            // Remembers which default templates are present already, whatever their layouts are
            // called now.
            if (layout.defaultTemplateKey) templateKeys.insert(*layout.defaultTemplateKey);
        }
        for (CustomLayoutTemplate layout : result.customLayouts) {
            // Mapped before spaceKey is asked below, or names would be looked up under the file's
            // space id.
            layout.spaceId = targetSpace(layout.spaceId);
            // A default layout that is already here is skipped without a rename or a count, so
            // repeated imports do not pile up copies of it.
            if (layout.defaultTemplateKey && templateKeys.contains(*layout.defaultTemplateKey)) continue;
            layout.id = Uuid::random();
            const std::string key = spaceKey(layout.spaceId);
            const std::string name = uniqueImportedName(layout.name, names[key]);
            // Compared with the name from the file, so only a suffix that was really added counts.
            if (name != layout.name) ++out.renamedCount;
            layout.name = name;
            claimShortcut(layout, combos[key], out.clearedShortcutCount);
            out.layoutsToAdd.push_back(std::move(layout));
        }
    }
    {
        // Fresh tables: a workspace and a layout may share a name or a combination without either
        // giving way.
        std::map<std::string, std::set<std::string>> names;
        std::map<std::string, std::set<Combo>> combos;
        for (const Workspace& workspace : existingWorkspaces) {
            names[spaceKey(workspace.spaceId)].insert(text::nfc(workspace.name));
            if (const auto combo = comboOf(workspace.shortcutKeyCode, workspace.shortcutModifiers)) {
                combos[spaceKey(workspace.spaceId)].insert(*combo);
            }
        }
        std::vector<Workspace> added;
        added.reserve(result.workspaces.size());
        // Each workspace is added, none skipped, so its place in `added` equals its place in the
        // file. The command candidates depend on that.
        for (Workspace workspace : result.workspaces) {
            workspace.id = Uuid::random();
            workspace.spaceId = targetSpace(workspace.spaceId);
            const std::string key = spaceKey(workspace.spaceId);
            const std::string name = uniqueImportedName(workspace.name, names[key]);
            if (name != workspace.name) ++out.renamedCount;
            workspace.name = name;
            claimShortcut(workspace, combos[key], out.clearedShortcutCount);
            added.push_back(std::move(workspace));
        }
        // Found where the file was read, under the file's names: each takes
        // its workspace's name as resolved.
        records.candidates = result.commandCandidates ? *result.commandCandidates : commandCandidates(added);
        // The place stored in a candidate leads to the resolved workspace: for one found in "Mail"
        // that became "Mail (Imported)", the new name is what the user will read.
        for (CommandCandidate& candidate : records.candidates) {
            candidate.command.workspaceName = added.at(candidate.command.workspace).name;
        }
        // Moved last, after the candidates have taken their names from it.
        out.workspacesToAdd = std::move(added);
    }

    // The file's predefined shortcuts, narrowed to what a shortcut can be:
    // a known name, a real key, the modifier bits a hot key has.
    out.settings = result.settings;
    // Works on the copy in `out`; the result that was read stays as it is.
    if (out.settings && out.settings->shortcuts) {
        std::set<std::string> known;
        for (const ShortcutName& name : ShortcutName::predefinedNames()) known.insert(name.rawValue());
        std::map<std::string, ExportedShortcut> kept;
        for (const auto& [name, shortcut] : *out.settings->shortcuts) {
            // Unknown names and impossible key codes are dropped without a message. A code of
            // 70000 would otherwise be cut to 16 bits later and become 4464, a different key.
            if (!known.contains(name) || shortcut.keyCode < 0 || shortcut.keyCode > 0xFFFF) continue;
            kept[name] = {shortcut.keyCode, shortcut.modifiers & modifier::hotKeyMask};
        }
        // An emptied map becomes none, so later steps do not look for clashes with nothing to set.
        out.settings->shortcuts = kept.empty() ? std::nullopt : std::optional(std::move(kept));
    }
    return records;
}

// Adds what depends on this machine: which candidates count as commands given the applications
// installed, and which predefined shortcuts would change. The registry is only asked, not changed.
ResolvedImport WorkspaceImportExportService::finishResolving(ResolvedRecords records,
                                                             const SharedList<Workspace>& existingWorkspaces,
                                                             const std::vector<WorkspaceSpace>& existingSpaces,
                                                             const std::vector<CustomLayoutTemplate>& existingLayouts) {
    ResolvedImport out = std::move(records.resolved);
    out.terminalCommands = importedCommands(records.candidates, applications_);
    // A candidate per deeplink of thousands of workspaces: freed on a task.
    scheduler_.runInBackground([candidates = std::move(records.candidates)]() mutable { candidates.clear(); },
                               "import release");
    if (out.settings && out.settings->shortcuts) {
        // Holds the combinations of all spaces together, the new records included, which is the
        // state applySettings will find once the records are stored.
        std::set<Combo> items;
        insertCombos(existingWorkspaces, items);
        insertCombos(existingSpaces, items);
        insertCombos(existingLayouts, items);
        insertCombos(out.workspacesToAdd, items);
        insertCombos(out.spacesToCreate, items);
        insertCombos(out.layoutsToAdd, items);
        for (const ImportedShortcutDecision& decision :
             decideImportedShortcuts(*out.settings->shortcuts, items, registry_)) {
            const Shortcut replacement(decision.combo.first, decision.combo.second);
            const std::optional<Shortcut> current = registry_.peekShortcut(decision.name);
            // Refused shortcuts change nothing, and neither does one that is already set to this
            // combination, so the user is shown neither.
            if (!decision.refusal.empty() || current == replacement) continue;
            out.shortcutChanges.push_back({actionTitle(decision.name.rawValue()),
                                           current ? ShortcutConverter::displayString(*current).value_or("none")
                                                   : "none",
                                           ShortcutConverter::displayString(replacement).value_or("none")});
        }
    }

    logger_.debug(
        [&] {
            return "Resolved import: " + std::to_string(out.workspacesToAdd.size()) + " workspaces, " +
                   std::to_string(out.layoutsToAdd.size()) + " layouts, " +
                   std::to_string(out.spacesToCreate.size()) + " new spaces, " + std::to_string(out.renamedCount) +
                   " renamed, " + std::to_string(out.clearedShortcutCount) + " shortcuts cleared, " +
                   std::to_string(out.workspacesWithTerminalCommands()) + " with terminal commands";
        },
        serviceName, workspacesCategory());
    return out;
}

// --- terminal commands ---

std::vector<ImportedCommand> WorkspaceImportExportService::importedCommands(const std::vector<Workspace>& workspaces,
                                                                            const Applications& applications) {
    // Does both steps at once, for callers that hold the workspaces and can ask the applications.
    return importedCommands(commandCandidates(workspaces), applications);
}

// Judges deeplinks by their text alone. Candidates come in workspace order, and within one
// workspace in its map's order.
std::vector<CommandCandidate> WorkspaceImportExportService::commandCandidates(
    const std::vector<Workspace>& workspaces) {
    std::vector<CommandCandidate> out;
    for (std::size_t index = 0; index < workspaces.size(); ++index) {
        const Workspace& workspace = workspaces[index];
        // No deeplinks, but the index still counts this workspace, so the later places stay right.
        if (!workspace.appDeeplinks) continue;
        for (const auto& [key, text] : *workspace.appDeeplinks) {
            const CommandChance chance = commandChance(key, text);
            if (chance == CommandChance::never) continue;
            // An entry that cannot be parsed still counts as a candidate; it just has no bundle id
            // to look up.
            const auto entry = parseDeeplinkEntry(key, text);
            out.push_back({{workspace.name, text::trimmed(text), index, key},
                           entry ? entry->bundleID : std::string(),
                           chance});
        }
    }
    return out;
}

std::vector<ImportedCommand> WorkspaceImportExportService::importedCommands(
    const std::vector<CommandCandidate>& candidates, const Applications& applications) {
    std::vector<ImportedCommand> out;
    // A file of thousands of workspaces names a few applications: each is
    // looked up once.
    std::map<std::string, ApplicationKind> kinds;
    for (const CommandCandidate& candidate : candidates) {
        // A deeplink certain to run as a command needs no lookup; for the others the kind of
        // application decides.
        if (candidate.chance != CommandChance::always) {
            auto known = kinds.find(candidate.bundleID);
            // Looked up on first sight and kept for the rest of the call: 3000 candidates naming
            // two applications cost two lookups.
            if (known == kinds.end()) {
                known = kinds.emplace(candidate.bundleID, applicationKind(candidate.bundleID, applications)).first;
            }
            if (!runsAsCommand(candidate.chance, known->second)) continue;
        }
        out.push_back(candidate.command);
    }
    return out;
}

namespace {

// Removes one deeplink. When it was the last, the map goes too, so the workspace ends as one
// without deeplinks and not with an empty set of them.
void dropLinks(Workspace& workspace, const std::string& key) {
    auto& links = workspace.appDeeplinks;
    if (!links) return;
    links->erase(key);
    if (links->empty()) links.reset();
}

}  // namespace

// Commands are matched by place and key, so `workspaces` must be in the order it had when they
// were found.
void WorkspaceImportExportService::dropImportedCommands(std::vector<Workspace>& workspaces,
                                                        const std::vector<ImportedCommand>& commands) {
    for (const ImportedCommand& command : commands) {
        // A place beyond the list is passed over.
        if (command.workspace < workspaces.size()) dropLinks(workspaces[command.workspace], command.key);
    }
}

void WorkspaceImportExportService::dropImportedCommands(SharedList<Workspace>& workspaces,
                                                        const std::vector<ImportedCommand>& commands) {
    // Only the workspaces that hold a command are copied.
    std::map<std::size_t, Workspace> changed;
    // Several commands of one workspace are taken out of the same copy: commands at places 4, 4
    // and 9 make two copies, and the first holds both removals.
    for (const ImportedCommand& command : commands) {
        if (command.workspace >= workspaces.size()) continue;
        auto copy = changed.find(command.workspace);
        if (copy == changed.end()) copy = changed.emplace(command.workspace, workspaces[command.workspace]).first;
        dropLinks(copy->second, command.key);
    }
    // With nothing to take out, the list stays the same one and goes on being shared.
    if (changed.empty()) return;
    // The entries are shared pointers to constant workspaces: the changed ones get a new pointer,
    // and other holders of the old list still see the deeplinks.
    std::vector<SharedList<Workspace>::Entry> entries = workspaces.entries();
    for (auto& [index, workspace] : changed) entries[index] = std::make_shared<const Workspace>(std::move(workspace));
    workspaces = SharedList<Workspace>::fromEntries(std::move(entries));
}

// The command list is cleared along with the deeplinks, so workspacesWithTerminalCommands gives 0
// afterwards and the import no longer tells of commands.
void WorkspaceImportExportService::dropTerminalCommands(ResolvedImport& resolved) {
    dropImportedCommands(resolved.workspacesToAdd, resolved.terminalCommands);
    resolved.terminalCommands.clear();
}

// --- applying ---

namespace {

// Why a value from a file is not written; none when it may be.
std::optional<std::string> sizeRefusal(double value) {
    // Tested first, because comparing NaN with 0 is false and it would pass the test below. Zero
    // is allowed.
    if (!std::isfinite(value)) return "not a finite number";
    if (value < 0) return "negative";
    return std::nullopt;
}

// Both ends are allowed: 0 and the maximum itself pass.
std::optional<std::string> spacingRefusal(double value) {
    if (!std::isfinite(value)) return "not a finite number";
    if (value < 0 || value > ExportedSettings::maximumLayoutSpacing) {
        return "outside 0 to " + std::to_string(static_cast<int>(ExportedSettings::maximumLayoutSpacing));
    }
    return std::nullopt;
}

}  // namespace

// Applies an import in one go: records first, then settings, with both outcomes in one report. An
// import without settings stops after the records.
WorkspaceImportExportService::ApplyReport WorkspaceImportExportService::applyResolvedImport(
    ResolvedImport resolved, WorkspaceService& workspaces, SpaceManager& spaces, CustomLayoutStore& layouts) {
    // Taken out before `resolved` is moved away; applyRecords has no use for the settings.
    const std::optional<ExportedSettings> settings = std::move(resolved.settings);
    ApplyReport report = applyRecords(std::move(resolved), workspaces, spaces, layouts);
    if (!settings) return report;
    // The settings and the predefined shortcuts (whose entries the program
    // keeps in the same store) reach the file in one write.
    const UserDefaults::ChangeGroup group(defaults_);
    // Runs after the records are in, so that the file's shortcuts are checked against their
    // combinations. The change group ends when the function returns.
    applySettings(*settings, report, ImportedSettingsStores{defaults_, registry_, workspaces, spaces, layouts});
    return report;
}

// Hands spaces, layouts and workspaces to their stores and counts the outcome. A failure in one
// kind is noted in the report and the next kind is still tried. Settings in `resolved` are not
// looked at.
WorkspaceImportExportService::ApplyReport WorkspaceImportExportService::applyRecords(
    ResolvedImport resolved, WorkspaceService& workspaces, SpaceManager& spaces, CustomLayoutStore& layouts) {
    ApplyReport report;
    // Each store takes its records in one change and one write, so that a
    // kill while it is written leaves none of them in it or all. Spaces
    // first: the layouts and workspaces below name them by id.
    if (!resolved.spacesToCreate.empty()) {
        // Ids and names are noted first, since the spaces themselves are moved into the store on
        // the next step.
        std::vector<std::pair<Uuid, std::string>> asked;
        for (const WorkspaceSpace& space : resolved.spacesToCreate) asked.emplace_back(space.id, space.name);
        spaces.insertSpacesIfMissing(std::move(resolved.spacesToCreate));
        std::set<Uuid> stored;
        // What went in is learnt from the store itself: a space counts as added only when its id
        // is found there.
        for (const WorkspaceSpace& space : spaces.storedSpaces()) stored.insert(space.id);
        for (const auto& [id, name] : asked) {
            if (stored.contains(id)) {
                ++report.spacesAdded;
            } else {
                report.failedItems.push_back("space " + name + ": not stored");
            }
        }
    }
    if (!resolved.layoutsToAdd.empty()) {
        // Kept for the report, as the layouts are moved away before it is known whether the save
        // succeeded.
        std::vector<std::string> names;
        for (const CustomLayoutTemplate& layout : resolved.layoutsToAdd) names.push_back(layout.name);
        // A failed save puts the list back to what is stored, without them.
        if (const auto failure = layouts.addLayouts(std::move(resolved.layoutsToAdd))) {
            for (const std::string& name : names) report.failedItems.push_back("layout " + name + ": " + *failure);
        } else {
            // The layouts go in together or not at all, so on success all of them count.
            report.layoutsAdded = static_cast<int>(names.size());
        }
    }
    if (!resolved.workspacesToAdd.empty()) {
        // The list refuses exactly the workspaces that cannot be encoded and
        // adds the rest, now or once it has loaded: which go in is known
        // without looking through thousands of stored ones.
        const SharedList<Workspace>& added = resolved.workspacesToAdd;
        auto& problems = resolved.workspaceProblems;
        // Checked again when the earlier answers are missing or their number differs from the
        // list: entry i must belong to workspace i, or the wrong ones would be reported.
        if (!problems || problems->size() != added.size()) problems = WorkspaceService::encodingProblems(added);
        for (std::size_t i = 0; i < added.size(); ++i) {
            if ((*problems)[i]) {
                report.failedItems.push_back("workspace " + added[i].name + ": cannot be saved");
            } else {
                ++report.workspacesAdded;
            }
        }
        // The last step, because `added` and `problems` refer to what is moved here.
        workspaces.addWorkspaces(std::move(resolved.workspacesToAdd), false, std::move(problems));
    }
    return report;
}

// Writes setting by setting. A value that is refused is listed in the report and the stored one
// stays, while the rest still goes in. Callers group the changes so that they reach the file in
// one write.
void WorkspaceImportExportService::applySettings(const ExportedSettings& s, ApplyReport& report,
                                                 const ImportedSettingsStores& stores) {
    UserDefaults& defaults = stores.defaults;
    ShortcutRegistry& registry = stores.registry;
    report.settingsApplied = true;
    // The hot keys are brought in step with the shortcuts once.
    const ShortcutRegistry::Batch batch(registry);

    const auto refuse = [&report](const char* key, const std::string& why) {
        report.refusedSettings.push_back(std::string(key) + ": " + why);
    };
    // A value that is exactly the replacement the calculations use goes in
    // as no value, so that the file read back says the same.
    for (const ExportedSize& size : exportedSizes) {
        const double value = s.*size.field;
        // The finite test also protects the cast to float below.
        if (const auto why = sizeRefusal(value)) {
            refuse(size.key, *why);
        } else if (size.range != ExportedSize::Range::any && value == size.replacement) {
            // Compared in double precision: an exact 0.9 clears the key, while a stored 0.9,
            // widened to 0.8999999761581421, differs and is written back as the same float.
            defaults.removeObject(size.key);
        } else {
            defaults.setFloat(size.key, static_cast<float>(value));
        }
    }
    defaults.setBool(settings_keys::curtainChangeSize, s.curtainChangeSize);
    if (const auto why = spacingRefusal(s.layoutSpacing)) {
        refuse(settings_keys::layoutSpacing, *why);
    } else {
        // Kept in double precision, unlike the sizes, so it reads back unchanged.
        defaults.setDouble(settings_keys::layoutSpacing, s.layoutSpacing);
    }
    defaults.setBool(settings_keys::windowManagementEnabled, s.windowManagementEnabled);
    defaults.setBool(settings_keys::hideWindowManagementMenuItems, s.hideWindowManagementMenuItems);
    defaults.setBool(settings_keys::dragToSnapEnabled, s.dragToSnapEnabled);
    // Masked, the bits always fit the signed integer the defaults hold.
    defaults.setInteger(settings_keys::snapModifiers,
                        static_cast<std::int64_t>(s.snapModifiers & modifier::hotKeyMask));
    defaults.setBool(settings_keys::avoidSystemConflicts, s.avoidSystemConflicts);
    defaults.setStringArray(settings_keys::userExcludedBundleIDs, s.userExcludedBundleIDs);
    if (!s.shortcuts) return;

    // Read from the stores as they are now, not from the import, so combinations of records that
    // were stored before count as well.
    std::set<Combo> items;
    insertCombos(stores.workspaces.workspaces.get(), items);
    insertCombos(stores.spaces.storedSpaces(), items);
    insertCombos(stores.layouts.layouts.get(), items);
    for (const ImportedShortcutDecision& decision : decideImportedShortcuts(*s.shortcuts, items, registry)) {
        // The present combination of a refused name is left alone, and the report says why.
        if (!decision.refusal.empty()) {
            report.refusedShortcuts.push_back(decision.name.rawValue() + ": " + decision.refusal);
            continue;
        }
        registry.setShortcut(Shortcut(decision.combo.first, decision.combo.second), decision.name);
    }
}

}  // namespace quorvale
