// The group name sheet's rules: its texts, the confirm button's enable rule and what confirming hands back.
#pragma once

#include <functional>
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

    GroupNameSheet(std::string initialName, std::function<void(const std::string&)> onConfirm,
                   std::string title = defaultTitle, std::string buttonLabel = defaultButtonLabel);

    const std::string& title() const { return title_; }
    const std::string& buttonLabel() const { return buttonLabel_; }

    // The text being edited; starts as the initial name.
    Published<std::string> name;
    // Set once the sheet is done, by Confirm or Cancel; the view then closes.
    Published<bool> finished{false};

    // The name with blanks and tabs taken off both ends (line breaks stay).
    std::string trimmedName() const;
    bool canConfirm() const { return !trimmedName().empty(); }

    // Hands the trimmed name on, then finishes; nothing while it cannot.
    // Returns whether it confirmed.
    bool confirm();
    void cancel();

private:
    std::string title_;
    std::string buttonLabel_;
    std::function<void(const std::string&)> onConfirm_;
    bool confirming_ = false;
};

}  // namespace quorvale
