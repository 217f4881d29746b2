// A backup import as one change across its stores: what it adds, noted before any store takes it, and at the next start the import a kill cut off finished or undone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/workspace_import_export_service.h"
#include "platform/uuid.h"

namespace quorvale {

class CustomLayoutStore;
class ShortcutRegistry;
class SpaceManager;
class UserDefaults;
class WorkspaceService;

// The stores a backup import writes to: the spaces file, the layouts and
// the workspaces (each written in one save of its own, from a task of its
// own), and the settings store, which holds the settings and shortcuts.
struct BackupImportStores {
    UserDefaults& defaults;
    ShortcutRegistry& registry;
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    CustomLayoutStore& layouts;
};

// Each store takes its records whole or not at all, but a kill between two
// of them would leave an import half in. So an import runs in three steps:
//   open    the ids of every record it adds and the settings it writes are
//           kept under `key` in the settings store, written at once, before
//           any store takes anything;
//   records the stores take them (WorkspaceImportExportService::applyRecords);
//   commit  once every store has written them, the settings are written and
//           the note taken away, in one write of the settings store.
// A note found at the next start (settle) means a kill came between open
// and commit: when every store holds all of the noted records, the import
// is finished (its settings written, as commit does); otherwise what the
// stores hold of it is taken out again, and none of it is left. Main thread.
class BackupImportJournal {
public:
    static constexpr const char* key = "quorvale.backupImportInProgress";

    // What the note holds.
    struct Entry {
        std::vector<Uuid> spaces;
        std::vector<Uuid> layouts;
        std::vector<Uuid> workspaces;
        std::optional<ExportedSettings> settings;

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static Entry of(const ResolvedImport& import);

    // Keeps the note and writes the settings store now, on the calling
    // thread (any: for a large import, a background task). The reason when
    // it cannot be written; the import must then not go on.
    static std::optional<std::string> open(UserDefaults& defaults, const Entry& entry);
    // Writes `settings`, when there are, and takes the note away, in one
    // write of the settings store; adds what the settings refuse to `report`.
    static void commit(const std::optional<ExportedSettings>& settings,
                       WorkspaceImportExportService::ApplyReport& report, const BackupImportStores& stores);
    // The note a run before left; none when its last import was whole. A
    // note that cannot be read is none, and goes with the next open.
    static std::optional<Entry> left(const UserDefaults& defaults);

    // The user's words for what settle did, short enough for a notice to
    // show whole.
    static constexpr const char* finishedLine = "A backup import cut off last time was finished: all of it is in.";
    static constexpr const char* undoneLine = "A backup import cut off last time was undone: none of it is in.";
    // Part of it stays in until a later start takes it out.
    static constexpr const char* notUndoneLine = "A backup import cut off last time could not be undone yet.";
    // At start: finishes or undoes the import a note tells of (see above),
    // once every store it reads has loaded, and tells `done` finishedLine or
    // undoneLine once every store is written. When a store refuses to take
    // the import's records out, the note stays for the next start and
    // `done` is told notUndoneLine. Nothing without a note.
    static void settle(const BackupImportStores& stores, std::function<void(const std::string& line)> done);
};

}  // namespace quorvale
