// Counts restores and applied layouts toward the one invitation to follow the program, asked for at the twentieth.
#pragma once

#include <cstdint>
#include <mutex>

namespace quorvale {

class NotificationCenter;
class Scheduler;
class UserDefaults;

// The count lives in the user defaults only; the banner itself belongs to
// the window manager, which is told by "ShowFollowOnXBanner".
class FollowOnXService {
public:
    // The count of actions at which the banner is asked for.
    static constexpr std::int64_t threshold = 20;

    FollowOnXService(UserDefaults& defaults, NotificationCenter& notifications, Scheduler& mainQueue);

    // One restore run or one applied layout. Any thread: the restore runs
    // on a worker, layouts on tasks of their own. Until the banner is
    // dismissed the count rises by one; at exactly the threshold the banner
    // is asked for, from a turn of the main queue after the caller's.
    void recordAction();
    // The banner's follow action: the program has no profile page of its
    // own to open, so it opens nothing; the invitation ends all the same.
    void openFollowPage();
    // The banner's other actions ("Not now", its close button).
    void dismiss();

private:
    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    Scheduler& mainQueue_;
    // Two actions at once (a restore and a layout) must not count as one.
    std::mutex counting_;
};

}  // namespace quorvale
