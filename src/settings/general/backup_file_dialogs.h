// Where a backup is written and which file is read back: the two file choices the Import & Export section asks the user for.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvale {

// The save and open panels of a backup. Each call returns at once and calls
// `done` later on the main thread, exactly once: with the chosen path, or
// with none when the user cancelled. One choice at a time; the section never
// asks again before `done` came.
class BackupFileDialogs {
public:
    static constexpr const char* exportTitle = "Export Quorvale Setup";
    static constexpr const char* importTitle = "Import Quorvale Setup";

    using Done = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~BackupFileDialogs() = default;

    // A place to write a JSON backup, proposing `proposedName` (see
    // WorkspaceImportExportService::proposedFileName).
    virtual void chooseExportLocation(std::string proposedName, Done done) = 0;
    // An existing JSON backup to read.
    virtual void chooseImportFile(Done done) = 0;
};

}  // namespace quorvale
