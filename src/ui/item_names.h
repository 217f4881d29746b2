// Names shared by the item pages: the name of a copy, and the title and message of a delete confirmation.
#pragma once

#include <set>
#include <string>

namespace quorvale {

// "This action cannot be undone.": what the delete confirmations of single
// items say below their title.
extern const char* const deleteConfirmationMessage;

// "Delete "<name>"?": the title of the delete confirmation of one named item,
// the name as shownName() shows it.
std::string deleteQuestionTitle(const std::string& name);

// The name of a copy of `name` that none of `takenNames` holds: an old
// " Copy" or " Copy <n>" ending (exact case, at the very end) is dropped,
// then " Copy", else " Copy 2", " Copy 3", … is added. Names compare whole
// and case-sensitively.
std::string cloneName(const std::string& name, const std::set<std::string>& takenNames);

}  // namespace quorvale
