// Start at login: the small stand-in for the desktop's login items.
#pragma once

#include <string>

namespace quorvale {

// What turning start at login on or off came to.
struct LoginItemChange {
    // Why start at login is not as asked afterwards, in words for the user
    // ("~/.config/autostart is not a folder"); empty when it is.
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// Whether the program starts when the user logs in. Implemented by the
// application shell (an XDG autostart entry); the settings window reads
// and switches it through this. Main thread only.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemChange setStartAtLogin(bool enabled) = 0;
    virtual bool isStartAtLoginEnabled() const = 0;
};

}  // namespace quorvale
