// The group name sheet's trimming, enable rule, confirm and cancel.
#include "ui/group_name_sheet.h"

#include <utility>

#include "platform/text.h"

namespace quorvale {

GroupNameSheet::GroupNameSheet(std::string initialName, std::function<void(const std::string&)> onConfirm,
                               std::string title, std::string buttonLabel)
    : name(std::move(initialName)),
      title_(std::move(title)),
      buttonLabel_(std::move(buttonLabel)),
      onConfirm_(std::move(onConfirm)) {}

std::string GroupNameSheet::trimmedName() const { return text::trimmedBlanks(*name); }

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
