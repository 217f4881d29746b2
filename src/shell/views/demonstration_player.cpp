// Finding and loading the demonstration module on the first demonstration, and starting its players.
#include "shell/views/demonstration_player.h"

#include <QLibrary>
#include <QtGlobal>

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

constexpr const char* moduleFileName = "quorvale_demonstrations.so";

std::vector<fs::path> moduleCandidates() {
    const std::optional<fs::path> executable = AppPaths::runningExecutable();
    if (!executable) return {};
    const fs::path folder = executable->parent_path();
    return {folder.parent_path() / "lib" / "quorvale" / moduleFileName, folder / "lib" / "quorvale" / moduleFileName};
}

// The module's entry point, resolved once; null when no candidate loads.
StartDemonstration entryPoint() {
    static const StartDemonstration start = [] {
        for (const fs::path& candidate : moduleCandidates()) {
            std::error_code error;
            if (!fs::is_regular_file(candidate, error)) continue;
            // Never unloaded: its players and its thread live as long as the
            // program.
            QLibrary module(QString::fromStdString(candidate.string()));
            if (auto found = reinterpret_cast<StartDemonstration>(module.resolve(demonstrationEntryPoint))) {
                return found;
            }
            qWarning("The demonstrations cannot play: %s", qPrintable(module.errorString()));
        }
        return StartDemonstration{};
    }();
    return start;
}

}  // namespace

std::unique_ptr<DemonstrationPlayer> startDemonstration(const fs::path& file, DemonstrationPlayer::Listener listener) {
    const StartDemonstration start = entryPoint();
    if (start == nullptr) return nullptr;
    return std::unique_ptr<DemonstrationPlayer>(start(file.string().c_str(), std::move(listener)));
}

}  // namespace quorvale
