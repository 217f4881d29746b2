// The user layouts: the stored list, its seeding with the built-in copies, and the operations on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "layouts/layout_template.h"
#include "platform/latest_writes.h"
#include "platform/published.h"
#include "platform/uuid.h"
#include "shortcuts/shortcut.h"

namespace quorvale {

class LoggingService;
class ShortcutName;
class ShortcutRegistry;
class UserDefaults;

// The one way a combination goes into a layout record, as shortcutFields
// takes it: none, or a key code that does not fit the record's 16 bits,
// leaves the record with no shortcut. Returns whether the record holds
// `shortcut` now.
bool setLayoutShortcut(CustomLayoutTemplate& layout, const std::optional<Shortcut>& shortcut);
// The record's combination as the registry keeps it (hot-key bits only), or
// none: what its "layout_" entry should hold.
std::optional<Shortcut> layoutRegistryShortcut(const CustomLayoutTemplate& layout);

// The one store of user layouts, in the user's order, the copies of the
// built-in layouts included. The whole list is written after every change,
// as a JSON array in a data value under "quorvale.customLayoutTemplates".
// A layout's shortcut lives in the registry under "layout_" + its id.
//
// Loading never fails: a record that cannot be read is left out and logged,
// and the stored bytes are copied to a quarantine file before the first save
// replaces them, so one damaged record never costs the others. A save that
// cannot keep those bytes first does not write.
//
// With a background scheduler, a save encodes and writes the list on a
// background task of it, as the program keeps thousands of layouts: save()
// and update() return once the write is asked, and whenSaved() tells how it
// ended. Of saves asked while one is written, only the latest is written
// after it. A write that fails puts the list back to what is stored, in one
// step of the main queue, unless a later save was asked meanwhile.
//
// Main thread only, like the views that observe `layouts`.
class CustomLayoutStore {
public:
    static constexpr const char* key = "quorvale.customLayoutTemplates";
    static constexpr const char* seededKey = "quorvale.customLayoutTemplates.hasSeeded";
    static constexpr const char* serviceName = "CustomLayoutStore";

    // Loads the stored list now. Quarantine files go into `quarantineFolder`.
    // `background`: where saves are written (see above); none, at once.
    CustomLayoutStore(UserDefaults& defaults, ShortcutRegistry& registry, LoggingService& logger,
                      std::filesystem::path quarantineFolder, Scheduler* background = nullptr);
    // Waits for the saves already asked for.
    ~CustomLayoutStore();
    CustomLayoutStore(const CustomLayoutStore&) = delete;
    CustomLayoutStore& operator=(const CustomLayoutStore&) = delete;

    Published<std::vector<CustomLayoutTemplate>> layouts;

    // Stores the list at once; when that fails, the list goes back to what
    // is stored, and the reason is returned. With a background scheduler it
    // asks the write and returns nothing; whenSaved tells the outcome.
    std::optional<std::string> save();
    // Told, on the main thread, whether the list as it is now was stored:
    // nothing when it was, else the reason (the list is then back to what
    // is stored). At once without a background scheduler or when every save
    // asked has ended. Main thread.
    using SaveOutcome = std::function<void(const std::optional<std::string>& failure)>;
    void whenSaved(SaveOutcome done);
    // Returns once every save asked for so far is written. Main thread.
    void waitForSaves();
    // Once per installation: copies the built-ins that have no copy yet to
    // the front, carrying over the shortcut of each one's predefined name.
    void seedDefaultLayoutsIfNeeded();
    // The space's layouts, then the global ones not already listed; for none,
    // the global ones alone.
    std::vector<CustomLayoutTemplate> layoutsForSpace(const std::optional<Uuid>& spaceId) const;
    // The same layouts in the same order, each passed as the list holds it:
    // for a caller that reads a few fields of thousands of layouts.
    void forEachLayoutOfSpace(const std::optional<Uuid>& spaceId,
                              const std::function<void(const CustomLayoutTemplate&)>& visit) const;
    // Trimmed and case-insensitive, against the space's and the global
    // layouts, the edited layout itself excepted.
    bool isNameAvailable(const std::string& name, const std::optional<Uuid>& editedId,
                         const std::optional<Uuid>& spaceId) const;
    // What update() came to.
    struct UpdateOutcome {
        enum class Kind { saved, notFound, saveFailed };
        Kind kind = Kind::saved;
        // Why the save failed; empty otherwise.
        std::string failure;

        friend bool operator==(const UpdateOutcome&, const UpdateOutcome&) = default;
    };
    // Changes the stored layout `id` in place by `change` and saves.
    // Whatever the outcome, the layout's registry name ends up holding the
    // combination of the record the list holds then: the changed record's
    // once saved; the stored one's after a failed save, which puts the list
    // back to what is stored. No stored layout with that id: nothing changes.
    // With a background scheduler the outcome is `saved` once the write is
    // asked; a write that fails later gives the name the stored record's
    // combination back when the list goes back (see whenSaved).
    UpdateOutcome update(const Uuid& id, const std::function<void(CustomLayoutTemplate&)>& change);
    // The stored layout with the record's id becomes the record.
    UpdateOutcome update(CustomLayoutTemplate layout);
    // The one way to copy a layout (rows, cards, the palette): the stored
    // record under a new id, named with cloneName over every layout's name,
    // without a shortcut, everything else kept, appended and saved. Nothing
    // for an id the store does not hold.
    std::optional<CustomLayoutTemplate> cloneLayout(const Uuid& id);
    // Appends the records as they are in one change of the list and one
    // save, so that a write that is cut off stores none of them or all; the
    // outcome is save()'s.
    std::optional<std::string> addLayouts(std::vector<CustomLayoutTemplate> added);
    // How many shortcuts clearAllLayoutShortcuts would remove: the built-in
    // layouts' predefined names that hold one, and the layouts (all spaces)
    // with a shortcut in their record or under their registry name.
    std::size_t layoutShortcutCount();
    // Every layout shortcut goes: the six predefined apply-layout names, and
    // each layout's record fields and registry entry, in every space. One
    // save (none when no record changes), the registry's hot keys brought in
    // step once.
    void clearAllLayoutShortcuts();
    void deleteLayouts(std::set<Uuid> ids);
    void setFolder(std::optional<std::string> folder, std::set<Uuid> ids);
    void moveToSpace(std::optional<Uuid> spaceId, std::set<Uuid> ids);
    // An empty new name ungroups the folder's layouts. Names match as the
    // page groups them (isInFolder): exactly, but for how accents are typed.
    void renameFolder(std::string oldName, std::string newName);
    void clearSpace(Uuid spaceId);
    std::vector<LayoutTemplate> missingDefaultTemplates() const;
    // When a built-in copy is missing: the six copies first (the last record
    // carrying each key, else a fresh copy), then the records without a key,
    // then the records whose key is a duplicate or names no built-in.
    void restoreDefaults();

    // The predefined shortcut name that applies a built-in directly.
    static const ShortcutName& predefinedName(LayoutTemplate t);
    // Where the layouts' shortcuts live.
    ShortcutRegistry& registry() const { return registry_; }

private:
    using Saves = LatestWrites<std::vector<CustomLayoutTemplate>>;
    // What is stored, as read.
    struct StoredList {
        // None when the stored value is no list: the list stays as it is.
        std::optional<std::vector<CustomLayoutTemplate>> layouts;
        // The stored bytes, when some of them could not be read.
        std::optional<std::vector<std::uint8_t>> unreadBytes;
    };
    // Safe on a background task: reads only the user defaults and logs.
    StoredList readStored() const;
    void takeStored(StoredList stored);
    // `list` as stored text into `text`; the reason when it cannot be.
    static std::optional<std::string> encode(const std::vector<CustomLayoutTemplate>& list, std::string& text);
    void logSaveFailure(const std::string& failure) const;
    void saveInBackground();
    // On the writer task: writes `list`, the one save `generation` asked
    // for, and says what the main thread does with what it found.
    Saves::Written writeInBackground(const std::vector<CustomLayoutTemplate>& list, std::uint64_t generation);
    // The layout's registry name holds the combination of the record the
    // list holds (none without one).
    void registerHeldShortcut(const Uuid& id);
    void load();
    void replaceIfChanged(std::vector<CustomLayoutTemplate> list);
    bool quarantineStoredBytes();

    UserDefaults& defaults_;
    ShortcutRegistry& registry_;
    LoggingService& logger_;
    std::filesystem::path quarantineFolder_;
    // The stored bytes that did not read whole, until they are kept safe.
    std::optional<std::vector<std::uint8_t>> unreadStoredBytes_;
    std::unique_ptr<Saves> saves_;
    // Without a background scheduler: how the latest save ended.
    std::optional<std::string> lastSaveFailure_;
};

}  // namespace quorvale
