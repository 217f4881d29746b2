// Start at login: this program's XDG autostart entry, written, recognised and removed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/login_items.h"

namespace quorvale {

class AppPaths;
class LoggingService;

// Starts the program when the user logs in, through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/quorvale.desktop) whose Exec is the running
// program's absolute path. The entry is ours when it carries the marker line
// `X-Quorvale-Autostart=true`; only ours is ever rewritten or removed, so a
// user's own entry of that name, or a link or a pipe in its place, is left
// exactly as it is (the call fails with the reason). Turning it on
// writes the entry atomically and only when its text differs, so there is
// never a second entry and repeating a call changes nothing. The status is
// whether our entry exists now: an entry the user deleted reads as off.
//
// Every change and failure is logged under "LoginItemManager"; the result
// says whether the wanted state holds now and, when not, why, in words for
// the user, with paths under the home folder shown from "~".
class LoginItemManager final : public LoginItems {
public:
    static constexpr const char* serviceName = "LoginItemManager";
    static constexpr const char* markerLine = "X-Quorvale-Autostart=true";
    static constexpr const char* entryFileName = "quorvale.desktop";

    // `entry`: where the autostart entry goes; `executable`: the absolute
    // path its Exec names.
    LoginItemManager(std::filesystem::path entry, std::filesystem::path executable, const LoggingService& logger);

    // The entry's place under the XDG config folder of `paths`.
    static std::filesystem::path entryPath(const AppPaths& paths);
    LoginItemChange setStartAtLogin(bool enabled) override;
    bool isStartAtLoginEnabled() const override;

    // The entry's whole text for `executable`.
    static std::string entryText(const std::filesystem::path& executable);
    // The Exec value that runs `executable` with no arguments, quoted and
    // escaped as desktop entries require; nothing for a path no Exec line
    // can hold (not absolute, or with a control character).
    static std::optional<std::string> execValue(const std::filesystem::path& executable);

    const std::filesystem::path& entry() const { return entry_; }

private:
    // What is at the entry's place.
    enum class Found { nothing, ours, foreign, notRegularFile, unreadable };
    Found inspect(std::string* text, std::string* reason) const;
    // Why the change failed; empty when it holds.
    std::string enable();
    std::string disable();

    std::filesystem::path entry_;
    std::filesystem::path executable_;
    const LoggingService& logger_;
};

}  // namespace quorvale
