// Opens addresses with xdg-open as an argument vector, reaping it on the main queue's timers.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/process_spawner.h"
#include "platform/scheduler.h"
#include "platform/url_opener.h"

namespace quorvale {

// Hands an address to the desktop's xdg-open, started as the argument vector
// {"xdg-open", address}: the address is one argument that no shell reads.
// Only openable addresses (url::isOpenableAddress) are handed over.
//
// xdg-open answers by its exit status (0: the handler took the address).
// The main thread never waits for it: its end is looked for on timers, soon
// at first and less often as it runs on. Some desktops' xdg-open stays until
// the handler it started ends; one still running after `kAssumeOpenedAfter`
// has evidently started a handler, so the open counts as done then, and the
// process is still reaped when it ends.
class XdgUrlOpener final : public UrlOpener {
public:
    static constexpr double kFirstLookSeconds = 0.05;
    static constexpr double kLongestLookSeconds = 2.0;
    static constexpr double kAssumeOpenedAfter = 10.0;
    // Once the answer is given, a lingering xdg-open is looked for this rarely.
    static constexpr double kLingeringLookSeconds = 30.0;

    XdgUrlOpener(Scheduler& scheduler, ProcessSpawner& spawner);
    ~XdgUrlOpener() override;
    XdgUrlOpener(const XdgUrlOpener&) = delete;
    XdgUrlOpener& operator=(const XdgUrlOpener&) = delete;

    bool open(std::string address, Completion done) override;

    // Children started and not reaped yet.
    std::size_t runningCount() const { return running_.size(); }

private:
    struct Child {
        pid_t pid = 0;
        MonoTime started;
        double nextLook = kFirstLookSeconds;
        Completion done;
        bool answered = false;
        TimerHandle timer;
    };
    void lookAfter(const std::shared_ptr<Child>& child);
    void look(const std::shared_ptr<Child>& child);
    static void answer(Child& child, bool opened);

    Scheduler& scheduler_;
    ProcessSpawner& spawner_;
    std::map<pid_t, std::shared_ptr<Child>> running_;
};

}  // namespace quorvale
