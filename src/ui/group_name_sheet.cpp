// The group name sheet's trimming, enable rule, confirm and cancel.
#include "ui/group_name_sheet.h"

#include <utility>

#include "platform/text.h"

namespace quorvale {

GroupNameSheet::GroupNameSheet(std::string initialName, Confirm onConfirm, std::string title, std::string buttonLabel)
    : name(std::move(initialName)),
      title_(std::move(title)),
      buttonLabel_(std::move(buttonLabel)),
      onConfirm_(std::move(onConfirm)) {
    nameChanges_ = name.subscribe([this](const std::string&) {
        if (refusal->has_value()) refusal.set(std::nullopt);
    });
}

GroupNameSheet::GroupNameSheet(std::string initialName, std::function<void(const std::string&)> onConfirm,
                               std::string title, std::string buttonLabel)
    : GroupNameSheet(
          std::move(initialName),
          [onConfirm = std::move(onConfirm)](const std::string& confirmed, const Told& told) {
              if (onConfirm) onConfirm(confirmed);
              told(std::nullopt);
          },
          std::move(title), std::move(buttonLabel)) {}

std::string GroupNameSheet::trimmedName() const { return text::trimmedBlanks(*name); }

bool GroupNameSheet::confirm() {
    if (finished.get() || confirming_ || !canConfirm()) return false;
    confirming_ = true;
    const Told told = [this, alive = std::weak_ptr<int>(alive_)](std::optional<std::string> refused) {
        if (alive.expired()) return;
        confirming_ = false;
        if (refused) return refusal.set(std::move(refused));
        // The sheet may be let go of once it is finished: nothing follows.
        finished.set(true);
    };
    // A copy: a name stored at once finishes the sheet, which may then go.
    const Confirm handOn = onConfirm_;
    if (handOn) {
        handOn(trimmedName(), told);
    } else {
        told(std::nullopt);
    }
    return true;
}

void GroupNameSheet::cancel() {
    if (!finished.get()) finished.set(true);
}

}  // namespace quorvale
