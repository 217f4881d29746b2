// Watches the applications folders with inotify and reads the desktop entries anew, off the main thread, once a change has settled.
#include "platform/x11/desktop_entry_follower.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/x11/desktop_entry_index.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

// Whatever may add, remove or change an entry or a folder of them, and the
// folder itself going away.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

// The inotify watches on the folders. arm() may run on one thread while
// readChanges() runs on another.
class DesktopEntryFollower::FolderWatch {
public:
    FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    int fileDescriptor() const { return fd_; }

    // Watches each folder with the subfolders the entries are read from,
    // and for a folder that does not exist the nearest one above it that
    // does, for the folder on the way to it appearing. Watches no longer
    // needed go.
    void arm(const std::vector<fs::path>& directories) {
        if (fd_ < 0) return;
        std::map<fs::path, Watched> wanted;
        for (const fs::path& directory : directories) {
            std::error_code ec;
            if (fs::is_directory(directory, ec)) {
                wanted[directory].tree = true;
                // As the index walks them: symbolic links to folders are not
                // followed.
                auto it = fs::recursive_directory_iterator(directory, fs::directory_options::skip_permission_denied, ec);
                for (const auto end = fs::recursive_directory_iterator(); !ec && it != end; it.increment(ec)) {
                    std::error_code entryError;
                    if (it->is_directory(entryError) && !it->is_symlink(entryError)) wanted[it->path()].tree = true;
                }
                continue;
            }
            fs::path above = directory;
            while (above.has_relative_path() && !fs::is_directory(above.parent_path(), ec)) above = above.parent_path();
            if (!above.has_relative_path()) continue;
            wanted[above.parent_path()].leadsTo.insert(above.filename().string());
        }

        std::lock_guard lock(mutex_);
        std::map<int, Watched> watches;
        for (auto& [path, watched] : wanted) {
            const int wd = ::inotify_add_watch(fd_, path.c_str(), kFolderEvents);
            if (wd < 0) continue;
            Watched& into = watches[wd];
            into.tree = into.tree || watched.tree;
            into.leadsTo.insert(watched.leadsTo.begin(), watched.leadsTo.end());
        }
        for (const auto& [wd, watched] : watches_) {
            if (!watches.count(wd)) ::inotify_rm_watch(fd_, wd);
        }
        watches_ = std::move(watches);
    }

    // Reads every event waiting, without blocking: whether one of them may
    // change the entries or the folders to watch.
    bool readChanges() {
        if (fd_ < 0) return false;
        bool changed = false;
        alignas(inotify_event) char buffer[16 * 1024];
        std::lock_guard lock(mutex_);
        while (true) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR) continue;
            if (length <= 0) break;
            for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(length);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                changed = matters(*event) || changed;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return changed;
    }

private:
    struct Watched {
        bool tree = false;                // an applications folder or a subfolder of one
        std::set<std::string> leadsTo;    // names of folders on the way to a missing one
    };

    bool matters(const inotify_event& event) const {
        // Events were lost: anything may have changed.
        if (event.mask & IN_Q_OVERFLOW) return true;
        const auto found = watches_.find(event.wd);
        // A watch that went already (one this removed says so once more).
        if (found == watches_.end()) return false;
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) return true;
        const std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
        const bool folder = (event.mask & IN_ISDIR) != 0;
        // The files the index reads, by its rule.
        if (found->second.tree && (folder || fs::path(name).extension() == ".desktop")) return true;
        return folder && found->second.leadsTo.count(std::string(name)) > 0;
    }

    const int fd_;
    std::mutex mutex_;
    std::map<int, Watched> watches_;
};

// What the main queue's callbacks and the background readings share; it
// lives on the main thread, and a reading that ends after it finds it gone.
struct DesktopEntryFollower::State {
    Scheduler& scheduler;
    std::vector<fs::path> directories;
    std::vector<std::string> languages;
    Publish publish;
    // Shared with the reading on the background task, which arms it anew.
    std::shared_ptr<FolderWatch> watch = std::make_shared<FolderWatch>();
    TimerHandle settle;
    bool reading = false;
    bool changedWhileReading = false;

    State(Scheduler& s, std::vector<fs::path> d, std::vector<std::string> l, Publish p)
        : scheduler(s), directories(std::move(d)), languages(std::move(l)), publish(std::move(p)) {}

    void noteChange(const std::shared_ptr<State>& self) {
        settle.cancel();
        settle = scheduler.postAfter(settleTime, [weak = std::weak_ptr<State>(self)] {
            if (const auto state = weak.lock()) state->readAgain(state);
        });
    }

    void readAgain(const std::shared_ptr<State>& self) {
        if (reading) {
            changedWhileReading = true;
            return;
        }
        reading = true;
        scheduler.runInBackground(
            [weak = std::weak_ptr<State>(self), &scheduler = scheduler, watch = watch, directories = directories,
             languages = languages] {
                // Armed before the reading: a change during it is heard and
                // read after it.
                watch->arm(directories);
                auto entries = std::make_shared<const DesktopEntryIndex>(directories, languages);
                scheduler.post([weak, entries = std::move(entries)]() mutable {
                    const auto state = weak.lock();
                    if (!state) return;
                    state->reading = false;
                    state->publish(std::move(entries));
                    if (std::exchange(state->changedWhileReading, false)) state->readAgain(state);
                });
            },
            "desktop entries");
    }
};

DesktopEntryFollower::DesktopEntryFollower(Scheduler& scheduler, std::vector<fs::path> directories,
                                           std::vector<std::string> languages, Publish publish,
                                           const std::function<bool()>& readAlready)
    : state_(std::make_shared<State>(scheduler, std::move(directories), std::move(languages), std::move(publish))) {
    if (state_->watch->fileDescriptor() < 0) return;
    state_->watch->arm(state_->directories);
    if (readAlready()) state_->readAgain(state_);
    readable_ = scheduler.watchReadable(state_->watch->fileDescriptor(), [weak = std::weak_ptr<State>(state_)] {
        const auto state = weak.lock();
        if (state && state->watch->readChanges()) state->noteChange(state);
    });
}

DesktopEntryFollower::~DesktopEntryFollower() {
    readable_.reset();
    state_->settle.cancel();
}

bool DesktopEntryFollower::following() const { return state_->watch->fileDescriptor() >= 0; }

}  // namespace quorvale
