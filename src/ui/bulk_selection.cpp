// The bulk selection bar's presenter.
#include "ui/bulk_selection.h"

#include <algorithm>

namespace quorvale {

// Keeps the bulk bar's texts and actions over a selection that the page owns. The selection is
// held by reference, so it must outlive the presenter, and toggling, clearing or confirming writes
// straight into it. Deleting takes two steps: requestDelete raises showDeleteConfirm, then
// confirmDelete or cancelDelete lowers it.
BulkSelectionPresenter::BulkSelectionPresenter(Published<UuidSet>& selection, UuidSet selectable, std::string itemName,
                                               std::string deleteMessage, std::function<void()> onDelete)
    : selection_(selection),
      selectable_(std::move(selectable)),
      itemName_(std::move(itemName)),
      deleteMessage_(std::move(deleteMessage)),
      onDelete_(std::move(onDelete)) {}

// The selection is not pruned here: identifiers that drop out stay selected and counted until it
// is replaced or emptied.
void BulkSelectionPresenter::setSelectable(UuidSet selectable) { selectable_ = std::move(selectable); }

// Two empty sets compare equal, so with nothing selectable or selected this is true;
// showsSelectAll is false then.
bool BulkSelectionPresenter::isComplete() const { return selection_.get() == selectable_; }

std::string BulkSelectionPresenter::countText() const { return std::to_string(selection_->size()) + " selected"; }

std::string BulkSelectionPresenter::selectAllTitle() const { return isComplete() ? "Deselect All" : "Select All"; }

std::string BulkSelectionPresenter::confirmTitle() const {
    const std::size_t count = selection_->size();
    return "Delete " + std::to_string(count) + " " + itemName_ + (count == 1 ? "" : "s") + "?";
}

void BulkSelectionPresenter::toggleSelectAll() { selection_.set(isComplete() ? UuidSet{} : selectable_); }

void BulkSelectionPresenter::clear() { selection_.set({}); }

void BulkSelectionPresenter::requestDelete() { showDeleteConfirm.set(true); }

void BulkSelectionPresenter::confirmDelete() {
    showDeleteConfirm.set(false);
    if (onDelete_) onDelete_();
    selection_.set({});
}

void BulkSelectionPresenter::cancelDelete() { showDeleteConfirm.set(false); }

}  // namespace quorvale
