// The builder form's rules: texts, the enable rules, the picker, the conflict check, saving and the clean-up after a close.
#include "builder/layout_builder_form.h"

#include <utility>

#include "customlayouts/custom_layout_store.h"
#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "shortcuts/shortcut_registry.h"
#include "spaces/space_manager.h"

namespace quorvale {

namespace {

// In the canvas's fractions of the inner area. Each pane added with addPane starts at this same
// frame, so two added in a row lie exactly on each other until one is moved.
const Rect addedPaneFrame{0.2, 0.2, 0.4, 0.6};

// A new layout starts with one pane over the whole area. A stored one holds only frames, so each
// gets a fresh id here, in stored order; these ids are not written back on saving.
BuilderPanes panesOf(const std::optional<CustomLayoutTemplate>& existing) {
    if (!existing) return {BuilderPane{Uuid::random(), Rect(0, 0, 1, 1)}};
    BuilderPanes panes;
    panes.reserve(existing->panes.size());
    for (const Rect& frame : existing->panes) panes.push_back({Uuid::random(), frame});
    return panes;
}

}  // namespace

// Members initialise in the order of their declaration, not of this list. existing is read for the
// published fields before it is moved from, and recorderParts() reads parts_ and existing_, so
// both must be ready before recorder_.
LayoutBuilderForm::LayoutBuilderForm(LayoutBuilderFormParts parts, std::optional<CustomLayoutTemplate> existing)
    : name(existing ? existing->name : std::string()),
      panes(panesOf(existing)),
      selectedSpaceId(existing ? existing->spaceId : std::nullopt),
      applyToAllDisplays(existing && existing->applyToAllDisplays),
      parts_(std::move(parts)),
      existing_(std::move(existing)),
      recorder_(recorderParts()) {
    // A name error speaks of the text that was refused, so the next change of the name takes it
    // away.
    nameChanges_ = name.subscribe([this](const std::string&) {
        if (nameError->has_value()) nameError.set(std::nullopt);
    });
}

LayoutBuilderForm::~LayoutBuilderForm() = default;

std::string LayoutBuilderForm::windowTitle() const { return existing_ ? "Edit Layout" : "New Layout"; }

std::string LayoutBuilderForm::saveTitle() const { return existing_ ? "Save Changes" : "Save Layout"; }

// A name of blanks alone counts as empty. saveLayout trims in the same way but does not ask this
// itself.
bool LayoutBuilderForm::isNameValid() const { return !text::trimmedBlanks(*name).empty(); }

NameRecorderHint LayoutBuilderForm::hint() const { return nameRecorderHint(*nameError, *notice, nameHint); }

void LayoutBuilderForm::addPane() {
    if (!canAddPane()) return;
    // The copy is changed and set once, so the list is published with the new pane already in it.
    // Being last, the pane is the first a drag finds where panes overlap.
    BuilderPanes list = *panes;
    list.push_back({Uuid::random(), addedPaneFrame});
    panes.set(std::move(list));
}

std::string LayoutBuilderForm::paneCountText() const {
    const std::size_t count = panes->size();
    return text::countedNoun(static_cast<long long>(count), "pane");
}

std::vector<BuilderSpaceItem> LayoutBuilderForm::spaceItems() const {
    // The global space is offered as the entry without an id, so its stored record is left out
    // below; otherwise it would be listed twice.
    const WorkspaceSpace& global = parts_.spaces.defaultFallbackSpace();
    std::vector<BuilderSpaceItem> items{{std::nullopt, SpaceManager::globalSpaceName}};
    for (const WorkspaceSpace& space : parts_.spaces.storedSpaces()) {
        if (space.id != global.id) items.push_back({space.id, space.name});
    }
    return items;
}

// A layout being edited is left out of the conflict query, or its own shortcut could count against
// it. A new layout has no stored id yet, so its shortcut is recorded under the temporary name
// until the save.
RecorderConflictGuardParts LayoutBuilderForm::recorderParts() {
    ShortcutConflictQuery query;
    if (existing_) query.excludeLayoutId = existing_->id;
    return RecorderConflictGuardParts{
        .registry = parts_.registry,
        .name = existing_ ? ShortcutName::layout(existing_->id) : ShortcutName::tempLayoutShortcut(),
        .findConflict = parts_.findConflict,
        .query = query,
        .showNotice =
            [this](std::optional<std::string> text) {
                // Logged first, because the next line moves the text away. An empty text clears
                // the notice and logs nothing.
                if (text) parts_.logger.info(*text, serviceName);
                notice.set(std::move(text));
            },
    };
}

// One frame with a NaN or infinite value fails the whole list; an empty list passes.
bool LayoutBuilderForm::panesAreUsable(const BuilderPanes& panes) {
    for (const BuilderPane& pane : panes) {
        if (!pane.frame.isFinite()) return false;
    }
    return true;
}

void LayoutBuilderForm::cameOnScreen() {
    if (!existing_) {
        // A new layout is preset to the active space, with the global one turned into no id, as in
        // spaceItems. An edited layout keeps its stored space.
        const Uuid active = parts_.spaces.activeSpaceId();
        selectedSpaceId.set(active == parts_.spaces.defaultFallbackSpace().id ? std::nullopt
                                                                               : std::optional<Uuid>(active));
    }
    // The form may be gone before the delay ends; the task then finds the token expired and leaves
    // this alone.
    std::weak_ptr<int> alive = alive_;
    parts_.scheduler.postAfter(fromSeconds(nameFocusDelay), [this, alive] {
        if (alive.lock()) requestNameFocus();
    });
}

// A counter, not a flag: going from 4 to 5 is a change even if the earlier request was not
// answered.
void LayoutBuilderForm::requestNameFocus() { nameFocusRequests.set(*nameFocusRequests + 1); }

void LayoutBuilderForm::saveLayout() {
    // One save at a time: a second press while a store that writes in the
    // background still writes the first would store the layout twice.
    if (savePending_) return;
    const std::string trimmedName = text::trimmedBlanks(*name);
    std::vector<Rect> rects;
    rects.reserve(panes->size());
    for (const BuilderPane& pane : *panes) rects.push_back(pane.frame);
    // Without this, an edited layout that keeps its name would clash with itself.
    const std::optional<Uuid> excludedId = existing_ ? std::optional<Uuid>(existing_->id) : std::nullopt;
    notice.set(std::nullopt);

    if (!parts_.store.isNameAvailable(trimmedName, excludedId, *selectedSpaceId)) {
        nameError.set(std::string(selectedSpaceId->has_value() ? nameTakenInSpace : nameTaken));
        requestNameFocus();
        return;
    }
    // A frame that cannot be stored would make a layout that places nothing.
    if (!panesAreUsable(*panes)) {
        notice.set(std::string(panesInvalid));
        return;
    }
    // Choosing another space can free a name whose text is unchanged, and the subscription on name
    // would not clear the error then.
    nameError.set(std::nullopt);

    if (!existing_) {
        CustomLayoutTemplate record;
        record.id = Uuid::random();
        record.name = trimmedName;
        record.panes = std::move(rects);
        record.spaceId = *selectedSpaceId;
        record.applyToAllDisplays = *applyToAllDisplays;
        const std::optional<Shortcut> recorded = parts_.registry.getShortcut(ShortcutName::tempLayoutShortcut());
        setLayoutShortcut(record, recorded);

        parts_.store.addLayouts({record});
        whenStored([this, record, recorded] {
            if (parts_.registerLayoutShortcutImmediately) parts_.registerLayoutShortcutImmediately(record);
            // The temporary recording is dropped only after the store has succeeded, so a failed
            // save leaves it for the next try and the failure handler has nothing to undo.
            if (recorded) parts_.registry.reset({ShortcutName::tempLayoutShortcut()});
            parts_.logger.info("Saved new layout " + record.name, serviceName);
        }, [](const std::string&) {});
    } else {
        const std::optional<Shortcut> recorded = parts_.registry.getShortcut(recorderName());
        CustomLayoutTemplate record;
        const CustomLayoutStore::UpdateOutcome outcome =
            parts_.store.update(existing_->id, [&](CustomLayoutTemplate& stored) {
                stored.name = trimmedName;
                stored.panes = std::move(rects);
                stored.spaceId = *selectedSpaceId;
                stored.applyToAllDisplays = *applyToAllDisplays;
                setLayoutShortcut(stored, recorded);
                // Copied last, so the registration gets the new values along with the fields this
                // form does not edit.
                record = stored;
            });
        // Returning before whenStored keeps savePending_ false and the window open.
        if (outcome.kind == CustomLayoutStore::UpdateOutcome::Kind::notFound) {
            parts_.logger.warning("Layout " + existing_->name + " was deleted while being edited", serviceName);
            notice.set(std::string(layoutDeleted));
            return;
        }
        whenStored([this, record] {
            if (parts_.registerLayoutShortcutImmediately) parts_.registerLayoutShortcutImmediately(record);
            parts_.logger.info("Saved changes to layout " + record.name, serviceName);
        }, [this, recorded](const std::string&) {
            // The store gave the layout's name its stored combination back;
            // the window stays open with what was recorded in it.
            setShortcutIfChanged(parts_.registry, recorded, recorderName());
        });
    }
}

void LayoutBuilderForm::whenStored(std::function<void()> stored, std::function<void(const std::string&)> failed) {
    // A store that writes in the background tells later, the window staying
    // open meanwhile; one that writes at once has told already.
    savePending_ = true;
    // The store may call back during this very call, so savePending_ is set before it; set
    // afterwards, it would stay true and block later saves.
    parts_.store.whenSaved([this, alive = std::weak_ptr<int>(alive_), stored = std::move(stored),
                            failed = std::move(failed)](const std::optional<std::string>& failure) {
        if (alive.expired()) return;
        savePending_ = false;
        if (failure) {
            failed(*failure);
            notice.set(saveFailedPrefix + *failure);
            return;
        }
        // Runs before dismiss, since closing may end the form; nothing here uses a member after
        // that.
        stored();
        dismiss();
    });
}

void LayoutBuilderForm::cancel() { dismiss(); }

void LayoutBuilderForm::dismiss() {
    if (dismiss_) dismiss_();
}

// The returned function holds the registry, the store and the id, but not the form, so it can run
// once the form is gone; the registry and store must outlive it.
std::function<void()> LayoutBuilderForm::cleanUpAfterClose() const {
    ShortcutRegistry& registry = parts_.registry;
    if (!existing_) {
        return [&registry] { registry.reset({ShortcutName::tempLayoutShortcut()}); };
    }
    CustomLayoutStore& store = parts_.store;
    return [&registry, &store, id = existing_->id] {
        std::optional<Shortcut> stored;
        // Read when the function runs: after a save this finds the new shortcut, after a cancel
        // the old one, and for a deleted layout none.
        for (const CustomLayoutTemplate& layout : store.layouts.get()) {
            if (layout.id == id) stored = layoutRegistryShortcut(layout);
        }
        setShortcutIfChanged(registry, stored, ShortcutName::layout(id));
    };
}

}  // namespace quorvale
