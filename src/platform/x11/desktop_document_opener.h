// Opening deeplinks' addresses and files with an application's desktop entry, or with xdg-open, as argument vectors.
#pragma once

#include <set>
#include <string>

#include "platform/applications.h"
#include "platform/document_opener.h"
#include "platform/process_spawner.h"
#include "platform/scheduler.h"

namespace quorvale {

// An application is started from its desktop entry's Exec with the target as
// one argument (see desktopEntryExecArgumentsOpening); the default handler
// is {"xdg-open", target}. No shell reads either. The children are reaped on
// the scheduler's timers, so the main thread never waits for one.
class DesktopDocumentOpener final : public DocumentOpener {
public:
    static constexpr double kReapEverySeconds = 1.0;

    DesktopDocumentOpener(const Applications& applications, ProcessSpawner& spawner, Scheduler& scheduler);
    ~DesktopDocumentOpener() override;
    DesktopDocumentOpener(const DesktopDocumentOpener&) = delete;
    DesktopDocumentOpener& operator=(const DesktopDocumentOpener&) = delete;

    bool openWithApplication(const std::string& bundleIdentifier, const std::string& target) override;
    bool openWithDefault(const std::string& target) override;

private:
    bool start(const std::vector<std::string>& argv);
    void reap();

    const Applications& applications_;
    ProcessSpawner& spawner_;
    Scheduler& scheduler_;
    std::set<pid_t> running_;
    TimerHandle reaper_;
};

// The "Exec" value of a desktop entry file's [Desktop Entry] group; empty
// when the file cannot be read or has none.
std::string desktopEntryExecOf(const std::string& path);

}  // namespace quorvale
