// Loading, saving, seeding and editing the user layouts.
#include "customlayouts/custom_layout_store.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "ui/folder_groups.h"
#include "ui/item_names.h"

namespace quorvale {

namespace {

// Holds the user's layouts as one published list, stores it as a JSON array in the user defaults
// and keeps the shortcut registry in line with the records. A change works on a copy of the list,
// publishes the copy and then saves it. Without a scheduler, loading and saving happen within the
// call; with one, they run in the background, and many changes are put off until the stored list
// is in. When a write fails, the list goes back to what is stored. Stored bytes that could not be
// read in full are first kept in a separate file, since a save would overwrite them.
constexpr const char* keepFailure = "the unreadable stored list could not be kept";

// Records without a key are left out, and several records with the same key count as one.
std::set<std::string> builtInKeys(const std::vector<CustomLayoutTemplate>& layouts) {
    std::set<std::string> keys;
    for (const auto& layout : layouts) {
        if (layout.defaultTemplateKey) keys.insert(*layout.defaultTemplateKey);
    }
    return keys;
}

}  // namespace

bool setLayoutShortcut(CustomLayoutTemplate& layout, const std::optional<Shortcut>& shortcut) {
    return setShortcutFields(layout, shortcut);
}

std::optional<Shortcut> layoutRegistryShortcut(const CustomLayoutTemplate& layout) {
    const std::optional<Shortcut> stored = shortcutFromFields(layout.shortcutKeyCode, layout.shortcutModifiers);
    if (!stored) return std::nullopt;
    // Goes to the registry's form and back, so that anything this form can't express is gone from
    // the result too. The result can then be compared with what the registry holds.
    return ShortcutConverter::toShortcut(ShortcutConverter::toRegistryShortcut(*stored));
}

CustomLayoutStore::CustomLayoutStore(UserDefaults& defaults, ShortcutRegistry& registry, LoggingService& logger,
                                     std::filesystem::path quarantineFolder, Scheduler* background)
    : defaults_(defaults), registry_(registry), logger_(logger), quarantineFolder_(std::move(quarantineFolder)) {
    // Without a scheduler saves_ and loads_ stay null, which is how the other methods tell the two
    // modes apart, and the list is complete when the constructor returns. With one, the list is
    // filled later by takeStored(); whenLoaded() tells when.
    if (!background) {
        load();
        return;
    }
    saves_ = std::make_unique<Saves>(*background, "layout save",
                                     [this](const std::vector<CustomLayoutTemplate>& list, std::uint64_t generation) {
                                         return writeInBackground(list, generation);
                                     });
    loads_ = std::make_unique<BackgroundLoad<StoredList>>(*background, "layout load");
    loads_->start([this](const std::atomic<bool>& cancelled) { return readStored(&cancelled); },
                  [this](StoredList stored) { takeStored(std::move(stored)); });
}

// The load is cancelled first, as its result is no longer wanted; the writes are waited for, as
// they use this object and hold changes not yet stored.
CustomLayoutStore::~CustomLayoutStore() {
    cancelLoading();
    waitForSaves();
}

void CustomLayoutStore::cancelLoading() {
    if (loads_) loads_->cancel();
}

// True means that the change is queued and the caller must return at once, since it will be run
// again later. False means that the caller goes on now, as it does in the mode without a
// background load.
bool CustomLayoutStore::deferUntilLoaded(std::function<void()> change) {
    return loads_ && loads_->defer(std::move(change));
}

void CustomLayoutStore::whenLoaded(std::function<void()> loaded) {
    // Passed on as a copy, because the function is still needed here when it was not queued.
    if (!deferUntilLoaded(loaded)) loaded();
}

const ShortcutName& CustomLayoutStore::predefinedName(LayoutTemplate t) { return ShortcutName::applyLayout(t); }

// Tells three cases apart. No stored data gives an empty list; data that isn't a JSON array gives
// no list but the raw bytes; an array with bad records gives the readable ones and the raw bytes
// as well. Of five records with a bad one at index 2, four layouts come back. It changes no
// member, so the background load and a failed write can call it off the main thread.
CustomLayoutStore::StoredList CustomLayoutStore::readStored(const std::atomic<bool>* cancelled) const {
    StoredList stored;
    const auto data = defaults_.data(key);
    if (!data) {
        // An empty list, not a missing one: takeStored() publishes the first and ignores the
        // second.
        stored.layouts.emplace();
        return stored;
    }
    Json array;
    try {
        array = jsoncodec::parseDocument(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    } catch (const std::exception& error) {
        logger_.error(std::string("Stored custom layouts are not readable: ") + error.what(), serviceName);
        stored.unreadBytes = *data;
        return stored;
    }
    if (!array.is_array()) {
        logger_.error("Stored custom layouts are not a list", serviceName);
        stored.unreadBytes = *data;
        return stored;
    }
    stored.layouts.emplace();
    stored.layouts->reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        // Looked at before each record, so a long list stops soon after a cancel. It throws rather
        // than returning, since a partial list would look like the stored one. Relaxed order is
        // enough, as the flag guards no other data.
        if (cancelled && cancelled->load(std::memory_order_relaxed)) throw BackgroundLoadCancelled();
        try {
            stored.layouts->push_back(array[i].get<CustomLayoutTemplate>());
        } catch (const std::exception& error) {
            logger_.error("Skipping unreadable custom layout " + std::to_string(i) + ": " + error.what(), serviceName);
            // The whole stored value is kept, not just the bad record: the next save writes only
            // what could be read, and the rest would be lost.
            stored.unreadBytes = *data;
        }
    }
    return stored;
}

void CustomLayoutStore::load() { takeStored(readStored()); }

// A result without a list leaves the published one untouched. Bytes still waiting to be
// quarantined also stay when a later read brings none.
void CustomLayoutStore::takeStored(StoredList stored) {
    if (stored.unreadBytes) unreadStoredBytes_ = std::move(stored.unreadBytes);
    if (stored.layouts) layouts.set(std::move(*stored.layouts));
}

// True means that the stored value may be overwritten: either nothing was unreadable or the bytes
// now have a file of their own. A failure leaves the bytes in memory, so the next save tries
// again.
bool CustomLayoutStore::quarantineStoredBytes() {
    if (!unreadStoredBytes_) return true;
    try {
        AppPaths::ensureFolder(quarantineFolder_);
        // The random part gives each quarantine its own file, so one doesn't replace another.
        const auto target = quarantineFolder_ / ("layouts-quarantine-" + Uuid::random().uuidString() + ".json");
        atomicfile::write(target, std::string_view(reinterpret_cast<const char*>(unreadStoredBytes_->data()),
                                                   unreadStoredBytes_->size()));
        logger_.error("Quarantined unreadable custom layouts data to " + target.string(), serviceName);
        // Dropped after the write has succeeded, not before, or a failed write would lose them.
        unreadStoredBytes_.reset();
        return true;
    } catch (const std::exception& error) {
        logger_.error(std::string("Not saving custom layouts: cannot keep the unreadable stored list: ") + error.what(),
                      serviceName);
        return false;
    }
}

// Returns the failure's text, or nothing on success. The text is assigned after the whole array
// has been encoded, so a record that throws leaves it as it was.
std::optional<std::string> CustomLayoutStore::encode(const std::vector<CustomLayoutTemplate>& list, std::string& text) {
    try {
        Json array = Json::array();
        for (const auto& layout : list) array.push_back(layout);
        text = jsoncodec::encodeDocument(array);
        return std::nullopt;
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::optional<std::string> CustomLayoutStore::save() {
    // What a save would write is not known before the stored list is.
    if (deferUntilLoaded([this] { save(); })) return std::nullopt;
    // In this mode an empty result means just that the save was asked for; how it ended is told
    // through whenSaved().
    if (saves_) {
        saveInBackground();
        return std::nullopt;
    }
    std::string text;
    std::optional<std::string> failure = encode(layouts.get(), text);
    // Must come before the write, which replaces the stored value these bytes came from.
    if (!failure && !quarantineStoredBytes()) failure = keepFailure;
    if (!failure) failure = defaults_.setDataAndWrite(key, UserDefaults::Data(text.begin(), text.end()));
    // Kept for whenSaved(), which has no background writer to ask in this mode. A success clears
    // an earlier failure.
    lastSaveFailure_ = failure;
    if (!failure) return std::nullopt;
    // The list shows what a restart would find.
    logSaveFailure(*failure);
    load();
    return failure;
}

void CustomLayoutStore::logSaveFailure(const std::string& failure) const {
    logger_.error("Not saving custom layouts: " + failure + ". The list goes back to what is stored.", serviceName);
}

void CustomLayoutStore::saveInBackground() {
    // Rare (after a damaged load) and small: kept here, where the bytes are.
    if (!quarantineStoredBytes()) {
        logSaveFailure(keepFailure);
        load();
        // The caller of save() gets no failure in this mode, so it is passed to saves_, where
        // whenSaved() looks for the outcome.
        saves_->refuse(keepFailure);
        return;
    }
    saves_->ask(layouts.get());
}

// Runs in the background, so it works on the list it is given and leaves the published one alone.
// A failure comes back together with a function that puts the stored list in place. If list 4
// fails while list 5 waits, list 4 isn't the latest, and the user's newer edits stay.
CustomLayoutStore::Saves::Written CustomLayoutStore::writeInBackground(const std::vector<CustomLayoutTemplate>& list,
                                                                       std::uint64_t generation) {
    std::string text;
    std::optional<std::string> failure = encode(list, text);
    if (!failure) failure = defaults_.setDataAndWrite(key, UserDefaults::Data(text.begin(), text.end()));
    if (!failure) return {};
    logSaveFailure(*failure);
    // What is stored, read here rather than on the main thread: the list
    // goes back to it, unless a later list waits to be written.
    return {failure, [this, generation, stored = readStored()]() mutable {
                if (saves_->isLatest(generation)) takeStored(std::move(stored));
            }};
}

// Waits for the load first. Without a background writer the outcome of the last save is known and
// told at once, before this returns; otherwise it is told after the write.
void CustomLayoutStore::whenSaved(SaveOutcome done) {
    if (deferUntilLoaded([this, done] { whenSaved(done); })) return;
    if (!saves_) return done(lastSaveFailure_);
    saves_->whenWritten(std::move(done));
}

void CustomLayoutStore::waitForSaves() {
    if (saves_) saves_->wait();
}

// Puts a copy of each built-in that the list lacks ahead of the user's layouts, in the built-ins'
// own order. The flag is set at the end even when nothing was missing, so built-ins deleted later
// don't come back at the next start.
void CustomLayoutStore::seedDefaultLayoutsIfNeeded() {
    if (defaults_.boolValue(seededKey)) return;
    if (deferUntilLoaded([this] { seedDefaultLayoutsIfNeeded(); })) return;
    const auto keys = builtInKeys(layouts.get());
    std::vector<CustomLayoutTemplate> copies;
    for (LayoutTemplate t : layout_templates::allCases()) {
        // A copy already in the list is not made twice, whatever its name is now, as the key
        // identifies it.
        if (keys.count(layout_templates::rawValue(t))) continue;
        CustomLayoutTemplate copy = CustomLayoutTemplate::fromBuiltIn(t);
        const ShortcutName& predefined = predefinedName(t);
        if (const auto shortcut = registry_.getShortcut(predefined)) {
            // The combination moves from the built-in to its copy: registered under the copy's
            // name, then reset under the old one, so that it doesn't stand for two layouts. If the
            // record doesn't take it, the registry is left alone.
            if (setLayoutShortcut(copy, shortcut)) {
                registry_.setShortcut(*shortcut, ShortcutName::layout(copy.id));
                registry_.reset({predefined});
            }
        }
        copies.push_back(std::move(copy));
    }
    if (!copies.empty()) {
        std::vector<CustomLayoutTemplate> list = std::move(copies);
        for (const auto& layout : layouts.get()) list.push_back(layout);
        layouts.set(std::move(list));
        save();
    }
    defaults_.setBool(seededKey, true);
}

std::vector<CustomLayoutTemplate> CustomLayoutStore::layoutsForSpace(const std::optional<Uuid>& spaceId) const {
    std::vector<CustomLayoutTemplate> result;
    // At most all of them: thousands would otherwise be moved again at each growth.
    result.reserve(layouts.get().size());
    forEachLayoutOfSpace(spaceId, [&](const CustomLayoutTemplate& layout) { result.push_back(layout); });
    return result;
}

// Visits the space's own layouts first, then the global ones, each group in list order. With A
// global, B of the space and C global, the order is B, A, C. The visitor gets references into the
// published list, so it must not change the list.
void CustomLayoutStore::forEachLayoutOfSpace(const std::optional<Uuid>& spaceId,
                                             const std::function<void(const CustomLayoutTemplate&)>& visit) const {
    const auto& all = layouts.get();
    std::set<Uuid> taken;
    for (const auto& layout : all) {
        if (layout.spaceId == spaceId) {
            visit(layout);
            if (spaceId) taken.insert(layout.id);
        }
    }
    // Without a space, the first loop has already matched the global layouts, as two empty ids are
    // equal; going on would visit them twice.
    if (!spaceId) return;
    for (const auto& layout : all) {
        // A global layout whose id the space already has is passed over, so an id isn't visited in
        // both roles.
        if (!layout.spaceId && !taken.count(layout.id)) visit(layout);
    }
}

bool CustomLayoutStore::isNameAvailable(const std::string& name, const std::optional<Uuid>& editedId,
                                        const std::optional<Uuid>& spaceId) const {
    // Outer blanks and case don't count: " Work " and "work" are the same name, and a name of
    // blanks alone is not available.
    const std::string wanted = text::lowercased(text::trimmed(name));
    if (wanted.empty()) return false;
    for (const auto& layout : layouts.get()) {
        if (editedId && *editedId == layout.id) continue;
        // Passes over layouts of other named spaces. A name for a space is thus checked against
        // that space and the global layouts, a global name against the global ones alone.
        if (layout.spaceId != spaceId && layout.spaceId) continue;
        if (text::lowercased(text::trimmed(layout.name)) == wanted) return false;
    }
    return true;
}

// Publishes the edit, saves it and then sets the registry from the list, in that order, so that
// after a failed save the registry follows the record put back rather than the edit. An unknown id
// changes and saves nothing.
CustomLayoutStore::UpdateOutcome CustomLayoutStore::update(const Uuid& id,
                                                           const std::function<void(CustomLayoutTemplate&)>& change) {
    const std::vector<CustomLayoutTemplate> before = layouts.get();
    auto list = before;
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& l) { return l.id == id; });
    if (found == list.end()) return {UpdateOutcome::Kind::notFound, {}};
    change(*found);
    layouts.set(std::move(list));
    const std::optional<std::string> failure = save();
    // A failed save may leave the unsaved edit in the list (stored bytes that
    // do not read are not reloaded): the list goes back to what it was.
    if (failure) layouts.set(before);
    registerHeldShortcut(id);
    if (saves_) {
        // Told only while the store lives: its writes end before it goes.
        whenSaved([this, id](const std::optional<std::string>& failed) {
            // The registry was set from the edit before the background write ended; after a
            // failure it is set again from what the list then holds.
            if (failed) registerHeldShortcut(id);
        });
    }
    if (failure) return {UpdateOutcome::Kind::saveFailed, *failure};
    return {UpdateOutcome::Kind::saved, {}};
}

// Takes the combination from the published list, not from a caller's record. If the id is gone or
// its record has none, the registry is given no combination.
void CustomLayoutStore::registerHeldShortcut(const Uuid& id) {
    std::optional<Shortcut> kept;
    for (const CustomLayoutTemplate& held : layouts.get()) {
        if (held.id == id) kept = layoutRegistryShortcut(held);
    }
    setShortcutIfChanged(registry_, kept, ShortcutName::layout(id));
}

CustomLayoutStore::UpdateOutcome CustomLayoutStore::update(CustomLayoutTemplate layout) {
    // Copied out first: the other overload still uses the id after the change has moved the layout
    // away.
    const Uuid id = layout.id;
    return update(id, [&layout](CustomLayoutTemplate& stored) { stored = std::move(layout); });
}

std::optional<CustomLayoutTemplate> CustomLayoutStore::cloneLayout(const Uuid& id) {
    auto list = layouts.get();
    const auto source = std::find_if(list.begin(), list.end(), [&](const auto& l) { return l.id == id; });
    if (source == list.end()) return std::nullopt;
    std::set<std::string> taken;
    for (const auto& layout : list) taken.insert(layout.name);
    // Copied before the push_back below, which may move the list's storage and leave source
    // invalid.
    CustomLayoutTemplate copy = *source;
    copy.id = Uuid::random();
    copy.name = cloneName(source->name, taken);
    // One combination can't serve two layouts, so the clone starts without. Its other fields, the
    // built-in key among them, stay; restoreDefaults() has to reckon with that.
    copy.shortcutKeyCode.reset();
    copy.shortcutModifiers.reset();
    list.push_back(copy);
    layouts.set(std::move(list));
    save();
    return copy;
}

// Appends the layouts in the order given, with one change of the list and one save however many
// there are.
std::optional<std::string> CustomLayoutStore::addLayouts(std::vector<CustomLayoutTemplate> added) {
    if (added.empty()) return std::nullopt;
    if (isLoading()) {
        // Asked for loading first, then deferred directly: deferUntilLoaded() could decline after
        // the layouts had been moved into the function, and they would be gone.
        loads_->defer([this, added = std::move(added)]() mutable { addLayouts(std::move(added)); });
        return std::nullopt;
    }
    std::vector<CustomLayoutTemplate> list;
    list.reserve(layouts->size() + added.size());
    list.insert(list.end(), layouts->begin(), layouts->end());
    list.insert(list.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    layouts.set(std::move(list));
    return save();
}

std::size_t CustomLayoutStore::layoutShortcutCount() {
    std::size_t count = 0;
    for (LayoutTemplate t : layout_templates::allCases()) {
        if (registry_.getShortcut(predefinedName(t))) ++count;
    }
    for (const auto& layout : layouts.get()) {
        // A layout counts once, whether its combination is in the record, in the registry or in
        // both. Three built-ins and two layouts with one make 5.
        const bool inRecord = layout.shortcutKeyCode || layout.shortcutModifiers;
        if (inRecord || registry_.getShortcut(ShortcutName::layout(layout.id))) ++count;
    }
    return count;
}

void CustomLayoutStore::clearAllLayoutShortcuts() {
    if (deferUntilLoaded([this] { clearAllLayoutShortcuts(); })) return;
    // Lives until the function returns, so the registry changes below fall within one batch.
    const ShortcutRegistry::Batch batch(registry_);
    for (LayoutTemplate t : layout_templates::allCases()) registry_.setShortcut(std::nullopt, predefinedName(t));
    auto list = layouts.get();
    bool changed = false;
    for (auto& layout : list) {
        if (layout.shortcutKeyCode || layout.shortcutModifiers) changed = true;
        layout.shortcutKeyCode.reset();
        layout.shortcutModifiers.reset();
        registry_.setShortcut(std::nullopt, ShortcutName::layout(layout.id));
    }
    // The registry entries are cleared by now in either case; the list is published and written
    // only if a record held something.
    if (!changed) return;
    layouts.set(std::move(list));
    save();
}

// The ids are a copy, so subscribers that react to the new list can't change the set while it is
// still needed for the names below.
void CustomLayoutStore::deleteLayouts(std::set<Uuid> ids) {
    if (deferUntilLoaded([this, ids] { deleteLayouts(ids); })) return;
    auto list = layouts.get();
    std::erase_if(list, [&](const auto& layout) { return ids.count(layout.id) > 0; });
    layouts.set(std::move(list));
    std::vector<ShortcutName> names;
    // Made from the ids given, not from the records removed, so an entry whose record is already
    // gone is reset too.
    for (const Uuid& id : ids) names.push_back(ShortcutName::layout(id));
    registry_.reset(names);
    save();
}

void CustomLayoutStore::setFolder(std::optional<std::string> folder, std::set<Uuid> ids) {
    auto list = layouts.get();
    for (auto& layout : list) {
        // An empty folder takes the layouts out of their group.
        if (ids.count(layout.id)) layout.folder = folder;
    }
    replaceIfChanged(std::move(list));
}

void CustomLayoutStore::moveToSpace(std::optional<Uuid> spaceId, std::set<Uuid> ids) {
    auto list = layouts.get();
    for (auto& layout : list) {
        // An empty space id makes the layouts global.
        if (ids.count(layout.id)) layout.spaceId = spaceId;
    }
    replaceIfChanged(std::move(list));
}

void CustomLayoutStore::renameFolder(std::string oldName, std::string newName) {
    // An empty new name dissolves the group: its layouts end up with no folder rather than with
    // one named "".
    const std::optional<std::string> renamed = newName.empty() ? std::nullopt : std::optional<std::string>(newName);
    auto list = layouts.get();
    for (auto& layout : list) {
        if (isInFolder(layout.folder, oldName)) layout.folder = renamed;
    }
    replaceIfChanged(std::move(list));
}

// A drop back onto a layout's own group, or a rename to the same name,
// changes nothing and so writes nothing. The records' equality leaves the
// folder out, so it is compared here on its own.
void CustomLayoutStore::replaceIfChanged(std::vector<CustomLayoutTemplate> list) {
    const auto& held = layouts.get();
    // Given both ends, the comparison is false for lists of different length instead of reading
    // past the shorter one.
    const bool sameFolders = std::equal(list.begin(), list.end(), held.begin(), held.end(),
                                        [](const auto& a, const auto& b) { return a.folder == b.folder; });
    if (sameFolders && list == held) return;
    layouts.set(std::move(list));
    save();
}

void CustomLayoutStore::clearSpace(Uuid spaceId) {
    if (deferUntilLoaded([this, spaceId] { clearSpace(spaceId); })) return;
    auto list = layouts.get();
    bool changed = false;
    for (auto& layout : list) {
        if (layout.spaceId == spaceId) {
            // The layouts outlive their space: they become global instead of being deleted.
            layout.spaceId.reset();
            changed = true;
        }
    }
    if (!changed) return;
    layouts.set(std::move(list));
    save();
}

std::vector<LayoutTemplate> CustomLayoutStore::missingDefaultTemplates() const {
    const auto keys = builtInKeys(layouts.get());
    std::vector<LayoutTemplate> missing;
    for (LayoutTemplate t : layout_templates::allCases()) {
        if (!keys.count(layout_templates::rawValue(t))) missing.push_back(t);
    }
    return missing;
}

void CustomLayoutStore::restoreDefaults() {
    // Every built-in copy looks missing from a list not loaded yet.
    if (deferUntilLoaded([this] { restoreDefaults(); })) return;
    // With no built-in missing, the list keeps its order; the sorting below comes only with a
    // restore.
    if (missingDefaultTemplates().empty()) return;
    const auto& current = layouts.get();
    std::map<std::string, std::size_t> lastWithKey;
    for (std::size_t i = 0; i < current.size(); ++i) {
        // A later record with the same key replaces an earlier one, so the last of them takes the
        // built-in's place.
        if (current[i].defaultTemplateKey) lastWithKey[*current[i].defaultTemplateKey] = i;
    }
    // Built in three runs: the built-ins in their own order, the layouts without a key, then the
    // other records with a key. With built-ins A, B, C and the list u, B, B's clone, the result is
    // a new A, the clone, a new C, u, B. The indexes in placed keep a record from being added
    // twice.
    std::vector<CustomLayoutTemplate> list;
    std::set<std::size_t> placed;
    for (LayoutTemplate t : layout_templates::allCases()) {
        const auto found = lastWithKey.find(layout_templates::rawValue(t));
        if (found != lastWithKey.end()) {
            list.push_back(current[found->second]);
            placed.insert(found->second);
        } else {
            list.push_back(CustomLayoutTemplate::fromBuiltIn(t));
        }
    }
    for (const auto& layout : current) {
        if (!layout.defaultTemplateKey) list.push_back(layout);
    }
    // A clone of a built-in copy keeps the key, and a key may name no
    // built-in at all: such records are the user's too and are kept.
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (current[i].defaultTemplateKey && !placed.count(i)) list.push_back(current[i]);
    }
    // The references into the old list end here, which is why the new one is complete before it is
    // published.
    layouts.set(std::move(list));
    save();
}

}  // namespace quorvale
