// The Workspaces page's open name fields and how a commit's outcome settles one.
#include "manager/workspace_renames.h"

#include <utility>

namespace quorvale {

const WorkspaceRenames::Field* WorkspaceRenames::find(const Uuid& id) const {
    const auto found = fields->find(id);
    return found == fields->end() ? nullptr : &found->second;
}

void WorkspaceRenames::put(const Uuid& id, Field field) {
    // An equal field is dropped here, so typing or settling that changes nothing does not publish.
    if (const Field* open = find(id); open && *open == field) return;
    // The change is made on a copy and set as a whole, which is what makes fields publish it.
    Fields next = *fields;
    next[id] = std::move(field);
    fields.set(std::move(next));
}

void WorkspaceRenames::close(const Uuid& id) {
    if (!find(id)) return;
    Fields next = *fields;
    next.erase(id);
    fields.set(std::move(next));
}

void WorkspaceRenames::settle(const Uuid& id, std::optional<std::string> failure) {
    const Field* open = find(id);
    if (!open) return;
    if (!failure) return close(id);
    // A copy, since open points into the published map, which put replaces.
    Field refused = *open;
    refused.pending = false;
    refused.error = std::move(failure);
    put(id, std::move(refused));
}

}  // namespace quorvale
