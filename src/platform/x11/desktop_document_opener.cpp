// Starting an application's Exec or xdg-open with one target argument, and reaping the children on timers.
#include "platform/x11/desktop_document_opener.h"

#include <fstream>

#include "platform/x11/desktop_entry_exec.h"

namespace quorvale {

// Starts an installed application's Exec line or xdg-open on a target and collects the finished
// children later. Both open calls end in start, which records the child's pid and keeps one
// repeating timer for all of them; reap removes finished children and stops the timer once none
// are left. A true result means the child was started, not that it managed to open the target.
std::string desktopEntryExecOf(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    bool inMainGroup = false;
    while (file && std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Any other header turns this off again, so an Exec in a later group is not mistaken
            // for the main one.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        // The whole key must match: "TryExec" is passed over.
        if (key != "Exec") continue;
        std::size_t start = equals + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        return line.substr(start);
    }
    return {};
}

DesktopDocumentOpener::DesktopDocumentOpener(const Applications& applications, ProcessSpawner& spawner,
                                             Scheduler& scheduler)
    : applications_(applications), spawner_(spawner), scheduler_(scheduler) {}

// The timer's callback holds this object's address, so it must not outlive the object.
DesktopDocumentOpener::~DesktopDocumentOpener() { reaper_.cancel(); }

bool DesktopDocumentOpener::openWithApplication(const std::string& bundleIdentifier, const std::string& target) {
    if (!isValidDesktopEntryId(bundleIdentifier)) return false;
    const auto installed = applications_.installedApplication(bundleIdentifier);
    if (!installed || installed->path.empty()) return false;
    const std::vector<std::string> argv = desktopEntryExecArgumentsOpening(
        desktopEntryExecOf(installed->path), {installed->iconName, installed->localizedName, installed->path}, target);
    // The vector is empty when the Exec value is missing or malformed; nothing is spawned then.
    return !argv.empty() && start(argv);
}

bool DesktopDocumentOpener::openWithDefault(const std::string& target) { return start({"xdg-open", target}); }

bool DesktopDocumentOpener::start(const std::vector<std::string>& argv) {
    const ProcessSpawner::Started started = spawner_.spawn(argv);
    if (!started.ok()) return false;
    running_.insert(started.pid);
    if (!reaper_.isActive()) {
        reaper_ = scheduler_.scheduleRepeating(fromSeconds(kReapEverySeconds), [this] { reap(); });
    }
    return true;
}

void DesktopDocumentOpener::reap() {
    for (auto it = running_.begin(); it != running_.end();) {
        // Erasing returns the following iterator, so the loop needs no separate step and skips no
        // child.
        it = spawner_.tryReap(*it) ? running_.erase(it) : std::next(it);
    }
    if (running_.empty()) reaper_.cancel();
}

}  // namespace quorvale
