// Running applications as the desktop lists them, and activating, hiding, unhiding and politely closing them.
#pragma once

#include <cstdint>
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

// An application the desktop has installed (on Linux, a desktop entry).
struct InstalledApplication {
    std::string bundleIdentifier;
    std::string localizedName;
    // What the entry names as its icon: an icon theme name, or an absolute
    // file path; empty when it names none.
    std::string iconName;
    // The file that describes the application (the desktop entry).
    std::string path;

    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// An icon a window carries, as pixels: `width` × `height` words of
// non-premultiplied ARGB, rows top to bottom (the form of `_NET_WM_ICON`).
struct IconPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;

    friend bool operator==(const IconPixels&, const IconPixels&) = default;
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

    // The installed application with this id; none when the desktop has none.
    virtual std::optional<InstalledApplication> installedApplication(const std::string& bundleIdentifier) const = 0;
    // The icon a window of a running application with this id carries, the
    // one whose size is closest to `preferredSide` pixels; none when no such
    // window carries one.
    virtual std::optional<IconPixels> windowIcon(const std::string& bundleIdentifier, int preferredSide) const = 0;

    virtual bool activate(pid_t pid) = 0;
    virtual bool hide(pid_t pid) = 0;
    virtual bool unhide(pid_t pid) = 0;
    // Asks the application to quit, politely: it may save, ask the user or
    // refuse, and it is never killed. Answers whether the request could be
    // delivered, not whether the application has quit; callers watch the
    // running applications for that.
    virtual bool terminate(pid_t pid) = 0;
};

}  // namespace quorvale
