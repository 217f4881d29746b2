// The running applications other than this program, for whatever acts on other applications' windows.
#pragma once

#include <utility>
#include <vector>

#include "platform/applications.h"

namespace quorvale {

// `all` without this program's own process: what acts on other
// applications' windows (a restore, a layout and the Layout Lock it starts)
// never meets the program's own windows (the walk-through, About, the
// settings), whatever id the desktop knows them by. They are not listed,
// and a request for this process (activate, hide, close, keys) is refused.
// Everything else is `all`'s answer; safe from any thread `all` is.
class OtherApplications final : public Applications {
public:
    explicit OtherApplications(Applications& all) : all_(all) {}

    std::vector<RunningApplication> runningApplications() const override {
        std::vector<RunningApplication> others = all_.runningApplications();
        const pid_t own = all_.currentProcessId();
        std::erase_if(others, [own](const RunningApplication& application) { return application.pid == own; });
        return others;
    }
    std::optional<RunningApplication> frontmostApplication() const override { return all_.frontmostApplication(); }
    pid_t currentProcessId() const override { return all_.currentProcessId(); }
    std::optional<InstalledApplication> installedApplication(const std::string& bundleIdentifier) const override {
        return all_.installedApplication(bundleIdentifier);
    }
    std::uint64_t installedApplicationsGeneration() const override { return all_.installedApplicationsGeneration(); }
    std::optional<std::uint64_t> runningApplicationsGeneration() const override {
        return all_.runningApplicationsGeneration();
    }
    std::optional<IconPixels> windowIcon(const std::string& bundleIdentifier, int preferredSide) const override {
        return all_.windowIcon(bundleIdentifier, preferredSide);
    }

    bool activate(pid_t pid) override { return !isOwn(pid) && all_.activate(pid); }
    bool hide(pid_t pid) override { return !isOwn(pid) && all_.hide(pid); }
    bool unhide(pid_t pid) override { return !isOwn(pid) && all_.unhide(pid); }
    bool terminate(pid_t pid) override { return !isOwn(pid) && all_.terminate(pid); }
    bool openApplication(const std::string& bundleIdentifier, bool activates, LaunchCompletion completion) override {
        return all_.openApplication(bundleIdentifier, activates, std::move(completion));
    }
    bool runNewWindowAction(const std::string& bundleIdentifier) override {
        return all_.runNewWindowAction(bundleIdentifier);
    }
    bool postKeyEvent(pid_t pid, std::uint16_t keyCode, std::uint64_t modifiers, bool keyDown) override {
        return !isOwn(pid) && all_.postKeyEvent(pid, keyCode, modifiers, keyDown);
    }
    TypedText typeText(pid_t pid, const std::string& text, std::string_view controlKeys) override {
        if (isOwn(pid)) return {TypedText::Outcome::focusElsewhere, {}};
        return all_.typeText(pid, text, controlKeys);
    }
    std::optional<pid_t> focusedProcess(pid_t pid) const override {
        if (isOwn(pid)) return std::nullopt;
        return all_.focusedProcess(pid);
    }

private:
    bool isOwn(pid_t pid) const { return pid == all_.currentProcessId(); }

    Applications& all_;
};

}  // namespace quorvale
