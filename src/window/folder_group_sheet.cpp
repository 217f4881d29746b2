// The group-name sheet's requests and what confirming one does through the page's store.
#include "window/folder_group_sheet.h"

#include <utility>

namespace quorvale {

// Keeps the selection and the open sheet request in two published values and turns drops and
// confirmed names into folder writes through the page's virtual store calls. The selection methods
// here admit an id only after isSelectable, so confirmGroupSheet passes the selection to setFolder
// as it stands. confirmGroupSheet needs a request set beforehand and leaves it set;
// dismissGroupSheet clears it.
void FolderGroupingPage::toggleSelection(const Uuid& id) {
    if (!isSelectable(id)) return;
    UuidSet next = *selection;
    if (!next.erase(id)) next.insert(id);
    selection.set(std::move(next));
}

void FolderGroupingPage::extendSelection(const Uuid& from, const Uuid& to) {
    UuidSet next = *selection;
    for (const Uuid& id : {from, to}) {
        if (isSelectable(id)) next.insert(id);
    }
    // When both ends are already selected the copy equals the current set, so set is not called.
    if (next != *selection) selection.set(std::move(next));
}

bool FolderGroupingPage::dropText(const std::string& key, const std::string& text) {
    const std::optional<Uuid> id = Uuid::parse(text);
    // Any application can drop text that happens to be an id: only an item
    // the page could select is moved.
    if (!id || !isSelectable(*id)) return false;
    setFolder(folderNamed(key), {*id});
    return true;
}

void FolderGroupingPage::requestGroupSelection() {
    if (!selection->empty()) activeGroupSheet.set(FolderGroupSheet::create());
}

void FolderGroupingPage::requestRename(const std::string& key) {
    if (!key.empty()) activeGroupSheet.set(FolderGroupSheet::rename(key));
}

void FolderGroupingPage::confirmGroupSheet(const std::string& name, Told told) {
    const std::optional<FolderGroupSheet> sheet = *activeGroupSheet;
    if (!sheet) return;
    const bool grouping = std::holds_alternative<FolderGroupSheet::Create>(sheet->request);
    if (const auto* rename = std::get_if<FolderGroupSheet::Rename>(&sheet->request)) {
        renameFolder(rename->currentName, name);
    } else {
        setFolder(folderNamed(name), *selection);
    }
    // Must follow the write above: whenStored reports on the changes asked for so far, so an
    // earlier call would miss this one.
    whenStored([this, alive = std::weak_ptr<int>(alive_), grouping,
                told = std::move(told)](const std::optional<std::string>& failure) {
        // alive_ dies with the page, so once it has expired neither `this` nor the selection may
        // be touched.
        if (alive.expired()) return;
        if (failure) {
            if (told) told(groupNotSavedPrefix + *failure);
            return;
        }
        if (grouping) selection.set({});
        if (told) told(std::nullopt);
    });
}

void FolderGroupingPage::dismissGroupSheet() {
    if (activeGroupSheet->has_value()) activeGroupSheet.set(std::nullopt);
}

}  // namespace quorvale
