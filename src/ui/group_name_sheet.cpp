// The group name sheet's trimming, enable rule, confirm and cancel.
#include "ui/group_name_sheet.h"

#include <utility>

namespace quorvale {

GroupNameSheet::GroupNameSheet(std::string initialName, std::function<void(const std::string&)> onConfirm,
                               std::string title, std::string buttonLabel)
    : name(std::move(initialName)),
      title_(std::move(title)),
      buttonLabel_(std::move(buttonLabel)),
      onConfirm_(std::move(onConfirm)) {}

std::string GroupNameSheet::trimmedName() const {
    // Only the blank and the tab: a name is one line in a one-line field.
    constexpr const char* blanks = " \t";
    const std::string& text = *name;
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool GroupNameSheet::confirm() {
    if (finished.get() || confirming_ || !canConfirm()) return false;
    confirming_ = true;
    if (onConfirm_) onConfirm_(trimmedName());
    // The sheet may be let go of once it is finished: nothing follows.
    finished.set(true);
    return true;
}

void GroupNameSheet::cancel() {
    if (!finished.get()) finished.set(true);
}

}  // namespace quorvale
