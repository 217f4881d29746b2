// Reads the installed desktop entries (localised names, WM classes) and matches windows to them.
#include "platform/x11/desktop_entry_index.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <system_error>

#include "platform/processors.h"
#include "platform/text.h"

namespace quorvale {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The non-empty items between separators: a path list's folders (":"), a
// list value's items (";", which may end the last one too).
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string desktopEntryIdFromFile(const std::string& pathOrName) {
    std::string id = pathOrName;
    const std::string marker = "/applications/";
    if (const auto at = id.rfind(marker); at != std::string::npos) {
        id = id.substr(at + marker.size());
        std::replace(id.begin(), id.end(), '/', '-');
    } else if (const auto slash = id.rfind('/'); slash != std::string::npos) {
        id = id.substr(slash + 1);
    }
    if (endsWith(id, ".desktop")) id.resize(id.size() - std::string(".desktop").size());
    return id;
}

std::vector<std::filesystem::path> DesktopEntryIndex::standardDirectories() {
    std::vector<std::filesystem::path> dirs;
    std::string dataHome = env("XDG_DATA_HOME");
    if (dataHome.empty() && !env("HOME").empty()) dataHome = env("HOME") + "/.local/share";
    if (!dataHome.empty()) dirs.emplace_back(std::filesystem::path(dataHome) / "applications");
    std::string dataDirs = env("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    for (const auto& dir : splitAt(dataDirs, ':')) dirs.emplace_back(std::filesystem::path(dir) / "applications");
    return dirs;
}

std::vector<std::string> DesktopEntryIndex::standardLanguages() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = env(name);
        if (!locale.empty()) break;
    }
    // "de_DE.UTF-8@euro": the encoding never takes part in the match.
    const auto dot = locale.find('.');
    const auto at = locale.find('@');
    const std::string modifier = at == std::string::npos ? std::string() : locale.substr(at);
    locale = locale.substr(0, std::min(dot, at));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::vector<std::string> out;
    const auto underscore = locale.find('_');
    if (!modifier.empty()) out.push_back(locale + modifier);
    out.push_back(locale);
    if (underscore != std::string::npos) {
        const std::string language = locale.substr(0, underscore);
        if (!modifier.empty()) out.push_back(language + modifier);
        out.push_back(language);
    }
    return out;
}

DesktopEntryIndex::DesktopEntryIndex(const std::vector<std::filesystem::path>& directories,
                                     std::vector<std::string> languages)
    : languages_(std::move(languages)) {
    for (const auto& dir : directories) load(dir);
}

void DesktopEntryIndex::load(const std::filesystem::path& directory) {
    std::error_code ec;
    auto it = std::filesystem::recursive_directory_iterator(
        directory, std::filesystem::directory_options::skip_permission_denied, ec);
    if (ec) return;
    // One buffer for every file: a fresh one per file cost more than reading
    // most of them.
    std::string buffer;
    for (const auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(ec)) {
        if (ec) return;
        const auto& path = it->path();
        if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
        // By its path below the folder, also when the file is a link to another.
        const std::string relative = path.lexically_relative(directory).generic_string();
        const std::string id = desktopEntryIdFromFile("/applications/" + relative);
        // An earlier folder's entry of the same id shadows this one, even
        // when that entry is hidden.
        if (entries_.count(id)) continue;
        if (auto entry = parse(path, id, buffer)) {
            entries_.emplace(id, std::move(*entry));
        } else {
            entries_.emplace(id, DesktopEntry{});  // an empty id: hides lower entries, answers nothing
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::parse(const std::filesystem::path& file, const std::string& id,
                                                     std::string& buffer) const {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = file;
    // Only the user's languages: an entry names itself in a hundred of them,
    // and the index is read before the hot keys are answered.
    std::map<std::string, std::string, std::less<>> localizedNames;
    enum class Group { none, main, newWindowAction, other };
    Group group = Group::none;
    bool wanted = true;
    bool mainGroupRead = false;
    bool listsNewWindowAction = false;
    bool newWindowActionNamed = false;
    std::string newWindowActionExec;
    // A group's name is used once in a file, so nothing is read past the end
    // of the main group, or of the new-window action's when the main group
    // lists it: the other actions after them hold more translations than
    // the main group.
    bool finished = false;
    const auto takeLine = [&](std::string_view line) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') return;
        if (line[0] == '[') {
            if (group == Group::main) {
                mainGroupRead = true;
                finished = !listsNewWindowAction;
            } else if (group == Group::newWindowAction) {
                finished = true;
            }
            if (line == "[Desktop Entry]" && !mainGroupRead) {
                group = Group::main;
            } else if (mainGroupRead && line == "[Desktop Action new-window]") {
                group = Group::newWindowAction;
            } else {
                group = Group::other;
            }
            return;
        }
        if (group != Group::main && group != Group::newWindowAction) return;
        // Most lines are comments, keywords and the like in other
        // languages: none of the keys read here starts with their letters.
        if (std::string_view("NSIECHTA").find(line[0]) == std::string_view::npos) return;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (group == Group::newWindowAction) {
            if (key == "Name") {
                newWindowActionNamed = true;
            } else if (key == "Exec") {
                newWindowActionExec = value;
            }
            return;
        }
        // Names are shown and stored: an entry that says UTF-8 and is not
        // one still gives text.
        if (key == "Name") {
            entry.name = text::validUTF8(value);
        } else if (key.starts_with("Name[") && key.back() == ']') {
            const std::string_view language = key.substr(5, key.size() - 6);
            if (std::find(languages_.begin(), languages_.end(), language) != languages_.end()) {
                localizedNames.insert_or_assign(std::string(language), text::validUTF8(value));
            }
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "Categories") {
            entry.categories = splitAt(std::string(value), ';');
        } else if (key == "Actions") {
            const std::vector<std::string> actions = splitAt(std::string(value), ';');
            listsNewWindowAction = std::find(actions.begin(), actions.end(), "new-window") != actions.end();
        } else if (key == "Hidden" && value == "true") {
            wanted = false;
        } else if (key == "Type" && value != "Application") {
            wanted = false;
        }
    };
    // Read in blocks, line by line, as a line reader would, without a copy
    // of each line.
    constexpr std::size_t kBlock = 64 * 1024;
    std::size_t used = 0;
    while (wanted && !finished) {
        // Room for a block after an unfinished line, however long.
        if (buffer.size() < used + kBlock) buffer.resize(used + kBlock);
        const ssize_t got = ::read(fd, buffer.data() + used, kBlock);
        if (got < 0 && errno == EINTR) continue;
        // A read that fails ends the entry where it got to, as the end does.
        if (got <= 0) break;
        used += static_cast<std::size_t>(got);
        std::string_view rest(buffer.data(), used);
        for (std::size_t newline;
             wanted && !finished && (newline = rest.find('\n')) != std::string_view::npos;) {
            takeLine(rest.substr(0, newline));
            rest.remove_prefix(newline + 1);
        }
        // The unfinished line moves to the front for the next block.
        std::memmove(buffer.data(), rest.data(), rest.size());
        used = rest.size();
    }
    ::close(fd);
    if (!wanted) return std::nullopt;
    if (used > 0 && !finished) takeLine(std::string_view(buffer.data(), used));
    if (!wanted) return std::nullopt;
    if (listsNewWindowAction && newWindowActionNamed) entry.newWindowExec = std::move(newWindowActionExec);
    for (const auto& language : languages_) {
        if (auto it = localizedNames.find(language); it != localizedNames.end() && !it->second.empty()) {
            entry.name = it->second;
            break;
        }
    }
    return entry;
}

DesktopEntryIndexAhead::DesktopEntryIndexAhead() {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    // Else the reading would hold up the very start it runs beside.
    if (const std::optional<cpu_set_t> beside = processorsBesideThisOne()) {
        ::pthread_attr_setaffinity_np(&attributes, sizeof *beside, &*beside);
    }
    const auto read = [](void* self) -> void* {
        try {
            static_cast<DesktopEntryIndexAhead*>(self)->read_ = std::make_shared<const DesktopEntryIndex>(
                DesktopEntryIndex::standardDirectories(), DesktopEntryIndex::standardLanguages());
        } catch (const std::exception&) {
            // The taker meets the failure when it reads them itself.
        }
        return nullptr;
    };
    pthread_t thread;
    if (::pthread_create(&thread, &attributes, read, this) == 0) thread_ = thread;
    ::pthread_attr_destroy(&attributes);
}

DesktopEntryIndexAhead::~DesktopEntryIndexAhead() {
    if (thread_) ::pthread_join(*thread_, nullptr);
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntryIndexAhead::take() {
    if (thread_) {
        ::pthread_join(*thread_, nullptr);
        thread_.reset();
    }
    return std::move(read_);
}

const DesktopEntry* DesktopEntryIndex::byId(const std::string& id) const {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.id.empty()) return nullptr;
    return &it->second;
}

const DesktopEntry* DesktopEntryIndex::byWMClass(const std::string& instance, const std::string& wmClass) const {
    std::vector<std::string> keys;
    for (const auto& key : {wmClass, instance}) {
        if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    for (const auto& key : keys) {
        for (const auto& [id, entry] : entries_) {
            if (!entry.id.empty() && entry.startupWMClass == key) return &entry;
        }
    }
    for (const auto& key : keys) {
        const std::string wanted = lower(key);
        for (const auto& [id, entry] : entries_) {
            if (entry.id.empty()) continue;
            const std::string candidate = lower(id);
            if (candidate == wanted || endsWith(candidate, "." + wanted)) return &entry;
        }
    }
    return nullptr;
}

ApplicationIdentity DesktopEntryIndex::identify(const WindowIdentityHints& hints) const {
    const std::string fallbackName = hints.wmClass.empty() ? hints.wmInstance : hints.wmClass;
    auto fromEntry = [&](const DesktopEntry& entry) {
        return ApplicationIdentity{entry.id, entry.name.empty() ? fallbackName : entry.name};
    };
    for (const std::string& id : {hints.gtkApplicationId, desktopEntryIdFromFile(hints.kdeDesktopFile),
                                  desktopEntryIdFromFile(hints.launchedDesktopFile)}) {
        if (id.empty()) continue;
        if (const DesktopEntry* entry = byId(id)) return fromEntry(*entry);
    }
    if (const DesktopEntry* entry = byWMClass(hints.wmInstance, hints.wmClass)) return fromEntry(*entry);
    // An application id the window states outright is its id even without an
    // installed entry; only the name then falls back to the class.
    for (const std::string& id : {hints.gtkApplicationId, desktopEntryIdFromFile(hints.kdeDesktopFile)}) {
        if (!id.empty()) return ApplicationIdentity{id, fallbackName.empty() ? id : fallbackName};
    }
    return ApplicationIdentity{fallbackName, fallbackName};
}

}  // namespace quorvale
