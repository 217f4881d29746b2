// xdg-open started without a shell and reaped without blocking.
#include "platform/xdg_url_opener.h"

#include <algorithm>
#include <utility>

namespace quorvale {

XdgUrlOpener::XdgUrlOpener(Scheduler& scheduler, ProcessSpawner& spawner)
    : scheduler_(scheduler), spawner_(spawner) {}

XdgUrlOpener::~XdgUrlOpener() {
    for (auto& [pid, child] : running_) child->timer.cancel();
}

bool XdgUrlOpener::open(std::string address, Completion done) {
    if (!url::isOpenableAddress(address)) return false;
    const ProcessSpawner::Started started = spawner_.spawn({"xdg-open", address});
    if (!started.ok()) return false;
    auto child = std::make_shared<Child>();
    child->pid = started.pid;
    child->started = scheduler_.now();
    child->done = std::move(done);
    running_[child->pid] = child;
    lookAfter(child);
    return true;
}

void XdgUrlOpener::lookAfter(const std::shared_ptr<Child>& child) {
    const double delay = child->nextLook;
    if (!child->answered) child->nextLook = std::min(child->nextLook * 2, kLongestLookSeconds);
    std::weak_ptr<Child> weak = child;
    child->timer = scheduler_.postAfter(fromSeconds(delay), [this, weak] {
        if (const auto alive = weak.lock()) look(alive);
    });
}

void XdgUrlOpener::answer(Child& child, bool opened) {
    child.answered = true;
    if (auto done = std::exchange(child.done, {})) done(opened);
}

void XdgUrlOpener::look(const std::shared_ptr<Child>& child) {
    const std::optional<int> status = spawner_.tryReap(child->pid);
    if (status) {
        running_.erase(child->pid);
        if (!child->answered) answer(*child, *status == 0);
        return;
    }
    if (!child->answered && toSeconds(scheduler_.now() - child->started) >= kAssumeOpenedAfter) {
        child->nextLook = kLingeringLookSeconds;
        answer(*child, true);
    }
    lookAfter(child);
}

}  // namespace quorvale
