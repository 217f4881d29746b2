// The group name sheet's rules: its texts, the confirm button's enable rule and what confirming hands back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"

namespace quorvale {

// Asks for the name of a group (the shared folder text of a settings page's
// items). The caller makes one per presentation and decides what the name
// does; the sheet checks nothing but that the name is not blank.
//
// Return in the field obeys the confirm button: a blank name cannot be
// confirmed either way, so renaming a group to nothing by accident never
// ungroups all its items.
class GroupNameSheet {
public:
    static constexpr const char* placeholder = "e.g. Work, Gaming, Personal\u2026";
    static constexpr const char* defaultTitle = "Group Name";
    static constexpr const char* defaultButtonLabel = "Group";

    // Told whether the confirmed name was stored: nothing when it was, else
    // why not. May be called later, once a store has written; nothing
    // happens once the sheet is gone.
    using Told = std::function<void(std::optional<std::string> refusal)>;
    // Takes the trimmed name, and tells `told` how storing it ended.
    using Confirm = std::function<void(const std::string& name, Told told)>;

    GroupNameSheet(std::string initialName, Confirm onConfirm, std::string title = defaultTitle,
                   std::string buttonLabel = defaultButtonLabel);
    // For a name that is taken as it is confirmed.
    GroupNameSheet(std::string initialName, std::function<void(const std::string&)> onConfirm,
                   std::string title = defaultTitle, std::string buttonLabel = defaultButtonLabel);

    const std::string& title() const { return title_; }
    const std::string& buttonLabel() const { return buttonLabel_; }

    // The text being edited; starts as the initial name.
    Published<std::string> name;
    // Set once the sheet is done, by a name stored or by Cancel; the view
    // then closes.
    Published<bool> finished{false};
    // Why the confirmed name was not stored; the sheet stays open on it, and
    // the next change of the name takes it away.
    Published<std::optional<std::string>> refusal;

    // The name with blanks and tabs taken off both ends (line breaks stay).
    std::string trimmedName() const;
    bool canConfirm() const { return !trimmedName().empty(); }

    // Hands the trimmed name on, and finishes once it is stored; nothing
    // while it cannot, or while the last name handed on waits for its
    // outcome. Returns whether it handed the name on.
    bool confirm();
    void cancel();

private:
    std::string title_;
    std::string buttonLabel_;
    Confirm onConfirm_;
    bool confirming_ = false;
    Subscription nameChanges_;
    // What an outcome told later holds of the sheet, which may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
