// Opens addresses with xdg-open as an argument vector, reaping it on the main queue's timers.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_spawner.h"
#include "platform/scheduler.h"
#include "platform/url_opener.h"

namespace quorvale {

// Why no mail program would take a mail address here, or nothing when one
// would. It may ask the desktop, which takes a while: it runs off the main
// thread.
using MailProgramCheck = std::function<std::optional<std::string>()>;

// Hands an address to the desktop's xdg-open, started as the argument vector
// {"xdg-open", address}: the address is one argument that no shell reads.
// Only openable addresses (url::isOpenableAddress) are handed over. xdg-open
// starts detached (ProcessSpawner::spawnDetached): a handler it starts writes
// nothing onto this program's output, and one that needs a terminal gets a
// terminal window of its own, or none, never this program's.
//
// A mail address is first put to `checkMailProgram`, when given: with no
// mail program to take it, xdg-open would hand it to whatever else it finds
// (a text web browser, which takes it and ends with status 0 having shown
// nothing), so it is not started and the answer is "not opened".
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

    XdgUrlOpener(Scheduler& scheduler, ProcessSpawner& spawner, MailProgramCheck checkMailProgram = {});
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
    bool start(const std::string& address, Completion done);
    void lookAfter(const std::shared_ptr<Child>& child);
    void look(const std::shared_ptr<Child>& child);
    static void answer(Child& child, bool opened);

    Scheduler& scheduler_;
    ProcessSpawner& spawner_;
    MailProgramCheck checkMailProgram_;
    std::map<pid_t, std::shared_ptr<Child>> running_;
    // Gone with the opener: a check that ends later starts nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

// Whether the desktop entry named `handler` for mail addresses (as
// `xdg-mime query default x-scheme-handler/mailto` answers it: a desktop
// entry id such as "thunderbird.desktop", empty for none) is a mail program,
// looked for in `applicationFolders`, earlier first, and in their subfolders
// as desktop entry ids name them ("kde4-kmail.desktop" is kde4/kmail.desktop).
// Nothing when it is; else why not: none is named, the entry is not
// installed, or it runs in a terminal (Terminal=true) and is no mail program
// (its Categories lack Email), as a text web browser is. A terminal mail
// program (mutt) is one: xdg-open, without a terminal of its own, starts it
// in a terminal window.
std::optional<std::string> mailHandlerProblem(std::string_view handler,
                                              const std::vector<std::filesystem::path>& applicationFolders);

// The check for this desktop: asks xdg-mime for the handler of mail
// addresses (at most 2 s) and judges it with mailHandlerProblem.
MailProgramCheck desktopMailProgramCheck(std::vector<std::filesystem::path> applicationFolders);

}  // namespace quorvale
