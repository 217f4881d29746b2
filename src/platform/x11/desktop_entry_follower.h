// Reading the desktop entries again when an application is installed, removed or changed while the program runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/scheduler.h"

namespace quorvale {

class DesktopEntryIndex;

// Follows the folders the desktop entries are read from (each with its
// subfolders; for one that does not exist yet, the nearest folder above it,
// until it does) through inotify, heard on the main queue. After a change
// and `settleTime` without another, so that a package manager is done
// writing, the entries are read anew on a background task and handed to
// `publish` on the main thread. Nothing runs, no timer and no poll, while
// the folders stay as they are.
//
// Main thread: construction, destruction and `publish`. Without inotify
// (its limits reached) it follows nothing and says so in `following()`.
class DesktopEntryFollower {
public:
    static constexpr std::chrono::milliseconds settleTime{150};
    using Publish = std::function<void(std::shared_ptr<const DesktopEntryIndex>)>;

    // `readAlready`, asked once the folders are watched, tells whether the
    // entries were read before: then they are read once more at once, as a
    // change in between would be missed.
    DesktopEntryFollower(Scheduler& scheduler, std::vector<std::filesystem::path> directories,
                         std::vector<std::string> languages, Publish publish, const std::function<bool()>& readAlready);
    ~DesktopEntryFollower();
    DesktopEntryFollower(const DesktopEntryFollower&) = delete;
    DesktopEntryFollower& operator=(const DesktopEntryFollower&) = delete;

    bool following() const;

private:
    class FolderWatch;
    struct State;
    std::shared_ptr<State> state_;
    Subscription readable_;
};

}  // namespace quorvale
