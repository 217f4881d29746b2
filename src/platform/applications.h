// Running applications as the desktop lists them, and activating, hiding and unhiding them.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvale {

// How an application takes part in the desktop: `regular` ones have windows
// and appear in switchers, `accessory` ones (tray agents like this one) do
// not, `prohibited` ones are background processes.
enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    pid_t pid = 0;
    // The application id (on Linux the desktop-entry id, e.g. "org.gnome.TextEditor").
    std::string bundleIdentifier;
    std::string localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isHidden = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// Running applications and their control. Activation changes are posted on
// the default notification centre as `notification_names::applicationActivated` with the
// activated application's RunningApplication as object.
class Applications {
public:
    virtual ~Applications() = default;

    virtual std::vector<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // This program's own process.
    virtual pid_t currentProcessId() const = 0;

    virtual bool activate(pid_t pid) = 0;
    virtual bool hide(pid_t pid) = 0;
    virtual bool unhide(pid_t pid) = 0;
};

}  // namespace quorvale
