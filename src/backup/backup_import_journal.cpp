// The note of a backup import under way: kept, committed with the import's settings, and read at start to finish or undo the import a kill cut off.
#include "backup/backup_import_journal.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "customlayouts/custom_layout_store.h"
#include "platform/json_codec.h"
#include "platform/user_defaults.h"
#include "spaces/space_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

void to_json(Json& j, const BackupImportJournal::Entry& entry) {
    j = Json::object();
    j["spaces"] = entry.spaces;
    j["layouts"] = entry.layouts;
    j["workspaces"] = entry.workspaces;
    jsoncodec::putOptional(j, "settings", entry.settings);
}

BackupImportJournal::Entry entryFrom(const Json& j) {
    BackupImportJournal::Entry entry;
    entry.spaces = jsoncodec::require<std::vector<Uuid>>(j, "spaces");
    entry.layouts = jsoncodec::require<std::vector<Uuid>>(j, "layouts");
    entry.workspaces = jsoncodec::require<std::vector<Uuid>>(j, "workspaces");
    entry.settings = jsoncodec::optional<ExportedSettings>(j, "settings");
    return entry;
}

// The noted ids that `stored` holds.
template <class Records, class IdOf>
std::set<Uuid> heldOf(const std::vector<Uuid>& noted, const Records& stored, IdOf idOf) {
    std::set<Uuid> all;
    for (const auto& record : stored) {
        if (const std::optional<Uuid> id = idOf(record)) all.insert(*id);
    }
    std::set<Uuid> held;
    for (const Uuid& id : noted) {
        if (all.contains(id)) held.insert(id);
    }
    return held;
}

struct Held {
    std::set<Uuid> spaces;
    std::set<Uuid> layouts;
    std::set<Uuid> workspaces;
};

Held heldRecords(const BackupImportJournal::Entry& entry, const BackupImportStores& stores) {
    return Held{
        heldOf(entry.spaces, stores.spaces.storedSpaces(),
               [](const WorkspaceSpace& space) { return std::optional<Uuid>(space.id); }),
        heldOf(entry.layouts, stores.layouts.layouts.get(),
               [](const CustomLayoutTemplate& layout) { return std::optional<Uuid>(layout.id); }),
        heldOf(entry.workspaces, stores.workspaces.workspaces.get(),
               [](const Workspace& workspace) { return workspace.id; }),
    };
}

void closeNote(UserDefaults& defaults) { defaults.removeObject(BackupImportJournal::key); }

bool holdsNone(const Held& held) { return held.spaces.empty() && held.layouts.empty() && held.workspaces.empty(); }

// Takes every noted record the stores hold out again: the workspaces and
// layouts first, then the spaces, which would hand theirs to the global
// space. Tells `done` once each store is written.
void undo(const Held& held, const BackupImportStores& stores, std::function<void()> done) {
    if (!held.workspaces.empty()) stores.workspaces.deleteWorkspaces(held.workspaces);
    if (!held.layouts.empty()) stores.layouts.deleteLayouts(held.layouts);
    for (const Uuid& space : held.spaces) stores.spaces.deleteSpace(space);
    stores.layouts.whenSaved([stores, done = std::move(done)](const std::optional<std::string>&) {
        stores.workspaces.whenSaved([done](std::optional<std::string>) { done(); });
    });
}

// Runs `loaded` once every store the judgement reads has handed its list
// over: a list still loading would look as if it lacked the import, and
// the import would be taken for cut. The workspaces come last through
// whenSaved, which also waits for a save of theirs under way.
void whenEveryStoreHasLoaded(const BackupImportStores& stores, std::function<void()> loaded) {
    stores.spaces.whenLoaded([stores, loaded = std::move(loaded)]() mutable {
        stores.layouts.whenLoaded([stores, loaded = std::move(loaded)]() mutable {
            stores.workspaces.whenSaved([loaded = std::move(loaded)](std::optional<std::string>) { loaded(); });
        });
    });
}

}  // namespace

namespace {

// The settings as the note can hold them: JSON has no number that is not
// finite, and the import refuses such a value anyway. A negative one in its
// place is refused the same way, so a finished import leaves that key as
// it was too.
std::optional<ExportedSettings> notable(std::optional<ExportedSettings> settings) {
    if (!settings) return settings;
    const auto finite = [](double& value) {
        if (!std::isfinite(value)) value = -1;
    };
    for (const ExportedSize& size : exportedSizes) finite((*settings).*size.field);
    finite(settings->layoutSpacing);
    return settings;
}

}  // namespace

BackupImportJournal::Entry BackupImportJournal::of(const ResolvedImport& import) {
    Entry entry;
    for (const WorkspaceSpace& space : import.spacesToCreate) entry.spaces.push_back(space.id);
    for (const CustomLayoutTemplate& layout : import.layoutsToAdd) entry.layouts.push_back(layout.id);
    // Those that cannot be encoded never go in, so a whole import lacks them.
    const auto& problems = import.workspaceProblems;
    for (std::size_t i = 0; i < import.workspacesToAdd.size(); ++i) {
        if (problems && i < problems->size() && (*problems)[i]) continue;
        if (const std::optional<Uuid>& id = import.workspacesToAdd[i].id) entry.workspaces.push_back(*id);
    }
    entry.settings = notable(import.settings);
    return entry;
}

std::optional<std::string> BackupImportJournal::open(UserDefaults& defaults, const Entry& entry) {
    Json j;
    to_json(j, entry);
    const std::string text = j.dump();
    return defaults.setDataAndWrite(key, UserDefaults::Data(text.begin(), text.end()));
}

void BackupImportJournal::commit(const std::optional<ExportedSettings>& settings,
                                 WorkspaceImportExportService::ApplyReport& report, const BackupImportStores& stores) {
    const UserDefaults::ChangeGroup group(stores.defaults);
    if (settings) {
        WorkspaceImportExportService::applySettings(
            *settings, report,
            WorkspaceImportExportService::ImportedSettingsStores{stores.defaults, stores.registry, stores.workspaces,
                                                                 stores.spaces, stores.layouts});
    }
    closeNote(stores.defaults);
}

std::optional<BackupImportJournal::Entry> BackupImportJournal::left(const UserDefaults& defaults) {
    const std::optional<UserDefaults::Data> data = defaults.data(key);
    if (!data) return std::nullopt;
    try {
        return entryFrom(
            jsoncodec::parseDocument(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void BackupImportJournal::settle(const BackupImportStores& stores, std::function<void(const std::string& line)> done) {
    std::optional<Entry> entry = left(stores.defaults);
    if (!entry) return;
    whenEveryStoreHasLoaded(stores, [stores, entry = std::move(*entry), done = std::move(done)] {
        const Held held = heldRecords(entry, stores);
        const bool whole = held.spaces.size() == entry.spaces.size() && held.layouts.size() == entry.layouts.size() &&
                           held.workspaces.size() == entry.workspaces.size();
        if (whole) {
            WorkspaceImportExportService::ApplyReport report;
            commit(entry.settings, report, stores);
            if (done) done(finishedLine);
            return;
        }
        undo(held, stores, [stores, entry, done] {
            // A store that refused to write goes back to what it holds on
            // disk: what is still held there is what a restart would find,
            // so the note stays for the next start to try again.
            if (!holdsNone(heldRecords(entry, stores))) {
                if (done) done(notUndoneLine);
                return;
            }
            closeNote(stores.defaults);
            if (done) done(undoneLine);
        });
    });
}

}  // namespace quorvale
