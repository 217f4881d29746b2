// Start at login: the small stand-in for the desktop's login items.
#pragma once

namespace quorvale {

// Whether the program starts when the user logs in. Implemented by the
// application shell (an XDG autostart entry); the settings window reads
// and switches it through this. Main thread only.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    // True when start at login is `enabled` afterwards.
    virtual bool setStartAtLogin(bool enabled) = 0;
    virtual bool isStartAtLoginEnabled() const = 0;
};

}  // namespace quorvale
