// Finding the demonstration module and its check, trying the media stack once in a process of its own, and starting players only once it played there.
#include "shell/views/demonstration_player.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QProcess>
#include <QTimer>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

constexpr const char* moduleFileName = "quorvale_demonstrations.so";
constexpr const char* checkFileName = "quorvale-demonstration-check";
// How long the check may take to show a first frame: a first start reads
// or builds GStreamer's registry of plugins, seconds on a busy machine. The
// still frames show meanwhile.
constexpr int checkLimitMilliseconds = 30000;

std::function<void(const std::string&)>& noticeHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// `name` in the program's folder of modules:
//   <executable's folder>/../lib/quorvale   installed, <prefix>/bin/quorvale
//   <executable's folder>/lib/quorvale      a build tree
std::optional<fs::path> installedFile(const char* name) {
    const std::optional<fs::path> executable = AppPaths::runningExecutable();
    if (!executable) return std::nullopt;
    const fs::path folder = executable->parent_path();
    for (const fs::path& candidate : {folder.parent_path() / "lib" / "quorvale" / name, folder / "lib" / "quorvale" / name}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

// The module's entry point, resolved once; null when it does not load.
StartDemonstration entryPoint() {
    static const StartDemonstration start = [] {
        const std::optional<fs::path> module = installedFile(moduleFileName);
        if (!module) return StartDemonstration{};
        // Never unloaded: its players and its thread live as long as the
        // program.
        QLibrary library(QString::fromStdString(module->string()));
        if (auto found = reinterpret_cast<StartDemonstration>(library.resolve(demonstrationEntryPoint))) return found;
        qWarning("The demonstrations cannot play: %s", qPrintable(library.errorString()));
        return StartDemonstration{};
    }();
    return start;
}

// Whether the media stack plays a demonstration on this machine, found once
// per run by the check program (see CMakeLists.txt) and kept: nothing of
// the media stack is loaded into the program before the check has played.
class MediaStackCheck {
public:
    static MediaStackCheck& shared() {
        static MediaStackCheck check;
        return check;
    }

    // Tells `done` whether the stack plays, on a later turn of the main
    // thread: the first ask starts the check, with `file`.
    void whenKnown(const fs::path& file, std::function<void(bool plays)> done) {
        waiting_.push_back(std::move(done));
        if (state_ == State::unknown) start(file);
        if (state_ != State::checking) QTimer::singleShot(0, qApp, [this] { tellWaiting(); });
    }

private:
    enum class State { unknown, checking, plays, cannotPlay };

    void start(const fs::path& file) {
        state_ = State::checking;
        const std::optional<fs::path> check = installedFile(checkFileName);
        if (!check) {
            conclude(false, "the program that tries the media stack first is not installed");
            return;
        }
        auto* process = new QProcess(qApp);
        process->setProgram(QString::fromStdString(check->string()));
        process->setArguments({QString::fromStdString(file.string())});
        // What GStreamer or Qt say there is not the user's business.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QTimer::singleShot(checkLimitMilliseconds, process, [this, process] {
            timedOut_ = true;
            process->kill();
        });
        QObject::connect(process, &QProcess::finished, process, [this, process](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            // A file the player turned down is that file's matter: the
            // stack itself came through, and each view falls back alone.
            if (status == QProcess::NormalExit && (code == 0 || code == 1)) return conclude(true, {});
            if (timedOut_) return conclude(false, "the media stack showed no picture within 30 s");
            if (status == QProcess::CrashExit) return conclude(false, "the media stack crashed trying to play one");
            conclude(false, "the media stack gave up trying to play one");
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            process->deleteLater();
            conclude(false, "the program that tries the media stack first could not be started");
        });
        process->start();
    }

    void conclude(bool plays, const std::string& why) {
        if (state_ != State::checking) return;
        state_ = plays ? State::plays : State::cannotPlay;
        if (!plays && noticeHandler()) {
            noticeHandler()("The walk-through's demonstrations cannot play here (" + why +
                            "); their first frames show instead.");
        }
        QTimer::singleShot(0, qApp, [this] { tellWaiting(); });
    }

    void tellWaiting() {
        const bool plays = state_ == State::plays;
        for (auto& done : std::exchange(waiting_, {})) done(plays);
    }

    State state_ = State::unknown;
    bool timedOut_ = false;
    std::vector<std::function<void(bool)>> waiting_;
};

// A demonstration whose player is made once the media stack is known to
// play; until then, and for good when it does not, it has no picture.
class CheckedPlayer final : public DemonstrationPlayer {
public:
    CheckedPlayer(const fs::path& file, Listener listener) : listener_(std::move(listener)) {
        MediaStackCheck::shared().whenKnown(file, [this, alive = std::weak_ptr<bool>(alive_), file](bool plays) {
            if (!alive.lock()) return;
            const StartDemonstration start = plays ? entryPoint() : StartDemonstration{};
            if (start == nullptr) {
                if (listener_.failed) listener_.failed();
                return;
            }
            inner_.reset(start(file.string().c_str(), listener_));
        });
    }

    QImage picture(QSize size) override { return inner_ ? inner_->picture(size) : QImage(); }

private:
    Listener listener_;
    std::unique_ptr<DemonstrationPlayer> inner_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

void setDemonstrationNotice(std::function<void(const std::string& line)> notice) {
    noticeHandler() = std::move(notice);
}

std::unique_ptr<DemonstrationPlayer> startDemonstration(const fs::path& file, DemonstrationPlayer::Listener listener) {
    return std::make_unique<CheckedPlayer>(file, std::move(listener));
}

}  // namespace quorvale
