// The bulk selection bar's rules: the count, select all or none, clearing,
// and deleting the selection after a confirmation with a plural title.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/published.h"
#include "platform/uuid.h"

namespace quorvale {

using UuidSet = std::set<Uuid>;

// The page owns the selection; the bar reads and replaces it.
class BulkSelectionPresenter {
public:
    BulkSelectionPresenter(Published<UuidSet>& selection, UuidSet selectable, std::string itemName,
                           std::string deleteMessage, std::function<void()> onDelete);

    const UuidSet& selection() const { return selection_.get(); }
    const UuidSet& selectable() const { return selectable_; }
    void setSelectable(UuidSet selectable);

    // Complete means exactly the selectable identifiers: one outside them
    // makes any selection incomplete.
    bool isComplete() const;
    bool showsSelectAll() const { return !selectable_.empty(); }
    // "3 selected": every selected identifier counts, selectable or not.
    std::string countText() const;
    std::string selectAllTitle() const;
    // "Delete 1 layout?", "Delete 3 layouts?", "Delete 0 layouts?"
    std::string confirmTitle() const;
    const std::string& deleteMessage() const { return deleteMessage_; }

    Published<bool> showDeleteConfirm{false};

    // Empties a complete selection, else replaces it with the selectable ones.
    void toggleSelectAll();
    void clear();
    void requestDelete();
    // The page deletes while it still sees the selection; then it is emptied.
    void confirmDelete();
    void cancelDelete();

private:
    Published<UuidSet>& selection_;
    UuidSet selectable_;
    std::string itemName_;
    std::string deleteMessage_;
    std::function<void()> onDelete_;
};

}  // namespace quorvale
