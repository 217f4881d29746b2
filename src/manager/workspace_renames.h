// The name fields open on the Workspaces page, by workspace: what was typed, why the last commit was refused, and whether one is being written.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/published.h"
#include "platform/uuid.h"

namespace quorvale {

// The page keeps its open name fields here rather than in the rows and cards
// that show them: an item is built again when its record changes under it
// (a rename publishes the new name before it is written, and a refused write
// gives the old one back) or when the page regroups, and a rename's outcome
// may arrive once the item that asked is gone. An item made for a workspace
// with a field here opens it on the same text and reason.
//
// Main thread only.
class WorkspaceRenames {
public:
    struct Field {
        std::string editedName;
        // Why the last commit was refused; none while there is no refusal.
        std::optional<std::string> error;
        // A commit is being written.
        bool pending = false;
        friend bool operator==(const Field&, const Field&) = default;
    };
    using Fields = std::unordered_map<Uuid, Field>;

    // Every change publishes the whole set; only the items made (those near
    // the visible part of the page) and the page follow it.
    Published<Fields> fields;

    // The workspace's open field; null while it has none.
    const Field* find(const Uuid& id) const;
    // Opens the field, or changes it.
    void put(const Uuid& id, Field field);
    void close(const Uuid& id);
    // A commit's outcome: stored closes the field, refused keeps it open on
    // what was typed with the reason. A field closed meanwhile stays closed.
    void settle(const Uuid& id, std::optional<std::string> failure);
};

}  // namespace quorvale
