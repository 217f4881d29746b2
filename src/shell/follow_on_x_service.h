// Counts restores and applied layouts toward the one invitation to follow the program, asked for at the twentieth.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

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
    // What the banner would invite to follow; none is built in.
    struct FollowPage {
        // The profile's address; empty when the program has none.
        std::string address;
        // Opens an address in the desktop's handler.
        std::function<void(const std::string&)> open;
    };

    FollowOnXService(UserDefaults& defaults, NotificationCenter& notifications, Scheduler& mainQueue,
                     FollowPage followPage = {});

    // One restore run or one applied layout. Any thread: the restore runs
    // on a worker, layouts on tasks of their own. Until the banner is
    // dismissed the count rises by one; at exactly the threshold the banner
    // is asked for, from a turn of the main queue after the caller's, but
    // only when there is a page to follow: an invitation with nothing to
    // follow is never shown.
    void recordAction();
    bool hasFollowPage() const { return !followPage_.address.empty(); }
    // The banner's follow action: opens the page, and the invitation ends.
    void openFollowPage();
    // The banner's other actions ("Not now", its close button).
    void dismiss();

private:
    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    Scheduler& mainQueue_;
    FollowPage followPage_;
    // Two actions at once (a restore and a layout) must not count as one.
    std::mutex counting_;
};

}  // namespace quorvale
