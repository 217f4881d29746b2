// The Import & Export section on one simulated home, with file dialogs the test answers and the toasts it shows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/setup_backup_rig.h"
#include "settings/general/backup_file_dialogs.h"
#include "settings/general/backup_section.h"

namespace quorvale::testing {

// Holds each question until the test answers it, as a panel stays open
// until the user picks.
class FakeBackupFileDialogs final : public BackupFileDialogs {
public:
    void chooseExportLocation(std::string proposedName, Done done) override {
        proposedNames.push_back(std::move(proposedName));
        pending_ = std::move(done);
    }
    void chooseImportFile(Done done) override {
        ++importQuestions;
        pending_ = std::move(done);
    }
    bool asking() const { return static_cast<bool>(pending_); }
    // The user's pick; none cancels.
    void answer(std::optional<std::filesystem::path> path) {
        Done done = std::exchange(pending_, {});
        done(std::move(path));
    }

    std::vector<std::string> proposedNames;
    int importQuestions = 0;

private:
    Done pending_;
};

// The section's parts from one home, its file dialogs the caller's, and
// its scheduler the home's unless one is given.
inline BackupSectionParts sectionParts(Home& home, BackupFileDialogs& dialogs, Scheduler* scheduler = nullptr) {
    return BackupSectionParts{.io = home.io,
                              .workspaces = home.workspaces,
                              .spaces = home.spaces,
                              .layouts = home.layouts,
                              .toasts = home.toasts,
                              .defaults = home.defaults,
                              .notifications = home.notifications,
                              .scheduler = scheduler ? *scheduler : home.scheduler,
                              .logger = home.log.service(),
                              .dialogs = dialogs};
}

struct ShownToast {
    std::string message;
    pipbloom::ToastStyle style;
    friend bool operator==(const ShownToast&, const ShownToast&) = default;
};

// One home with its section; `toasts` lists every toast it showed.
struct SectionHome {
    SectionHome(sim::SimScheduler& clock, LogCapture& log, const std::filesystem::path& folder)
        : home(clock, log, folder),
          section(sectionParts(home, dialogs)) {
        watch = home.toasts.subscribeCurrent([this](const std::optional<pipbloom::ToastData>& toast) {
            if (toast) toasts.push_back({toast->message, toast->style});
        });
    }

    // Export into `path`, answering the save panel; runs the queue dry.
    void exportTo(const std::filesystem::path& path) {
        section.exportWorkspaces();
        dialogs.answer(path);
        home.scheduler.runUntilIdle();
    }
    // Import from `path` up to the preview; runs the queue dry.
    void importFrom(const std::filesystem::path& path) {
        section.importWorkspaces();
        dialogs.answer(path);
        home.scheduler.runUntilIdle();
    }

    Home home;
    FakeBackupFileDialogs dialogs;
    BackupSection section;
    std::vector<ShownToast> toasts;
    Subscription watch;
};

}  // namespace quorvale::testing
