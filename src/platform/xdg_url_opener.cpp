// xdg-open started detached and without a shell, reaped without blocking; mail addresses only where a mail
// program takes them.
#include "platform/xdg_url_opener.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/text.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

// A desktop entry is a few kilobytes; a larger file is read no further.
constexpr std::streamsize kLargestEntry = 64 * 1024;

// The file of desktop entry id `id` under `folder`: the id's "-" may stand
// for a folder's "/", so each split that names an existing folder is tried.
std::optional<fs::path> entryFile(const fs::path& folder, std::string_view id) {
    std::error_code ec;
    const fs::path direct = folder / std::string(id);
    // The undivided id wins over its splits. With the error_code overloads a path that cannot be
    // examined counts as absent instead of throwing.
    if (fs::is_regular_file(direct, ec)) return direct;
    // For "kde4-kmail.desktop" the dash at 4 gives the folder kde4, which is searched for
    // "kmail.desktop". The remainder is shorter by at least the dash, so the recursion ends; a
    // folder without a match leaves the later dashes to try.
    for (std::size_t dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
        const fs::path sub = folder / std::string(id.substr(0, dash));
        if (!fs::is_directory(sub, ec)) continue;
        if (auto found = entryFile(sub, id.substr(dash + 1))) return found;
    }
    return std::nullopt;
}

// The [Desktop Entry] group's value of `key`, as written.
std::string entryValue(std::string_view text, std::string_view key) {
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string line = text::trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Another group's header switches matching off, so a key of the same name in a
            // different group is not taken for the entry's own.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string::npos) continue;
        // The first "=" divides the line, so a value may hold further ones. The first matching
        // line wins.
        if (text::trimmed(std::string_view(line).substr(0, equals)) == key) {
            return text::trimmed(std::string_view(line).substr(equals + 1));
        }
    }
    return {};
}

// Compares whole items: "Network;Email;" is cut into "Network" and "Email", so "Email" matches,
// while "EmailTools" would not.
bool listsCategory(const std::string& categories, std::string_view wanted) {
    std::string_view rest = categories;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        if (rest.substr(0, end) == wanted) return true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return false;
}

}  // namespace

XdgUrlOpener::XdgUrlOpener(Scheduler& scheduler, ProcessSpawner& spawner, MailProgramCheck checkMailProgram)
    : scheduler_(scheduler), spawner_(spawner), checkMailProgram_(std::move(checkMailProgram)) {}

XdgUrlOpener::~XdgUrlOpener() {
    for (auto& [pid, child] : running_) child->timer.cancel();
}

// False means that nothing was started and `done` will not be called. On the checked mail path
// true is returned before the start, so a failed start has to come back as `done(false)`.
bool XdgUrlOpener::open(std::string address, Completion done) {
    if (!url::isOpenableAddress(address)) return false;
    if (!checkMailProgram_ || !url::isMailAddress(address)) return start(address, std::move(done));
    // Handed over to the check: whatever it finds, the answer comes later.
    std::weak_ptr<int> alive = alive_;
    // The background task may outlive the opener, so it takes the scheduler and a copy of the
    // check without going through `this`.
    Scheduler& scheduler = scheduler_;
    scheduler_.runInBackground(
        [&scheduler, alive, this, check = checkMailProgram_, address = std::move(address),
         done = std::move(done)]() mutable {
            std::optional<std::string> problem = check();
            scheduler.post([alive, this, problem = std::move(problem), address = std::move(address),
                            done = std::move(done)]() mutable {
                // Tested in the posted task, before the first use of `this`; the background part
                // does not touch the opener.
                if (alive.expired()) return;
                // `start` gets a copy of `done`, so the original is still there to call when the
                // start fails.
                if (problem || !start(address, done)) {
                    if (done) done(false);
                }
            });
        },
        "mail program check");
    return true;
}

bool XdgUrlOpener::start(const std::string& address, Completion done) {
    const ProcessSpawner::Started started = spawner_.spawnDetached({"xdg-open", address});
    if (!started.ok()) return false;
    auto child = std::make_shared<Child>();
    child->pid = started.pid;
    child->started = scheduler_.now();
    child->done = std::move(done);
    // The map is the lasting owner: the timer holds the child weakly, so without this entry it
    // would be gone before the first look.
    running_[child->pid] = child;
    lookAfter(child);
    return true;
}

void XdgUrlOpener::lookAfter(const std::shared_ptr<Child>& child) {
    // Read before the doubling, so the delays run 0.05, 0.1, 0.2, 0.4, 0.8, 1.6 and then 2 s. The
    // looks near 9.15 and 11.15 s straddle the 10 s mark, so the assumed answer comes at about 11
    // s.
    const double delay = child->nextLook;
    if (!child->answered) child->nextLook = std::min(child->nextLook * 2, kLongestLookSeconds);
    std::weak_ptr<Child> weak = child;
    child->timer = scheduler_.postAfter(fromSeconds(delay), [this, weak] {
        if (const auto alive = weak.lock()) look(alive);
    });
}

void XdgUrlOpener::answer(Child& child, bool opened) {
    // Marked and emptied before the call, so a child is answered once even if the callback leads
    // back into the opener.
    child.answered = true;
    if (auto done = std::exchange(child.done, {})) done(opened);
}

void XdgUrlOpener::look(const std::shared_ptr<Child>& child) {
    const std::optional<int> status = spawner_.tryReap(child->pid);
    if (status) {
        // The caller's shared pointer keeps the child alive past this erase. No further look is
        // set, and a status that comes after the assumed answer is dropped.
        running_.erase(child->pid);
        if (!child->answered) answer(*child, *status == 0);
        return;
    }
    if (!child->answered && toSeconds(scheduler_.now() - child->started) >= kAssumeOpenedAfter) {
        // With `answered` set, `lookAfter` no longer doubles the delay, so it stays at 30 s until
        // the process is reaped.
        child->nextLook = kLingeringLookSeconds;
        answer(*child, true);
    }
    lookAfter(child);
}

std::optional<std::string> mailHandlerProblem(std::string_view handler,
                                              const std::vector<std::filesystem::path>& applicationFolders) {
    const std::string id = text::trimmed(handler);
    if (id.empty()) return "no program is set for mail addresses";
    std::optional<fs::path> file;
    // An id is a file name: one that reaches out of the folders names nothing.
    if (id.find('/') == std::string::npos && id.front() != '.') {
        for (const fs::path& folder : applicationFolders) {
            if ((file = entryFile(folder, id))) break;
        }
    }
    if (!file) return id + ", set for mail addresses, is not installed";
    std::ifstream in(*file, std::ios::binary);
    std::string text(static_cast<std::size_t>(kLargestEntry), '\0');
    in.read(text.data(), kLargestEntry);
    // Cutting to the count read keeps the buffer's padding zeros out of the parse. A file that
    // cannot be opened gives empty text and so no complaint.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (entryValue(text, "Terminal") == "true" && !listsCategory(entryValue(text, "Categories"), "Email")) {
        return id + ", set for mail addresses, runs in a terminal and is no mail program";
    }
    return std::nullopt;
}

MailProgramCheck desktopMailProgramCheck(std::vector<std::filesystem::path> applicationFolders) {
    return [folders = std::move(applicationFolders)]() -> std::optional<std::string> {
        const std::optional<std::string> handler = PosixProcessSpawner::readOutput(
            {"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, std::chrono::seconds(2));
        return mailHandlerProblem(handler.value_or(""), folders);
    };
}

}  // namespace quorvale
