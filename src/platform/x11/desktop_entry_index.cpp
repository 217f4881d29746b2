// Reads the installed desktop entries (localised names, WM classes) and matches windows to them.
#include "platform/x11/desktop_entry_index.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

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

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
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
    for (const auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(ec)) {
        if (ec) return;
        const auto& path = it->path();
        if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
        std::string relative = std::filesystem::relative(path, directory, ec).generic_string();
        if (ec) continue;
        const std::string id = desktopEntryIdFromFile("/applications/" + relative);
        // An earlier folder's entry of the same id shadows this one, even
        // when that entry is hidden.
        if (entries_.count(id)) continue;
        if (auto entry = parse(path, id)) {
            entries_.emplace(id, std::move(*entry));
        } else {
            entries_.emplace(id, DesktopEntry{});  // an empty id: hides lower entries, answers nothing
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::parse(const std::filesystem::path& file, const std::string& id) const {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = file;
    std::map<std::string, std::string> localizedNames;
    bool inMainGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        // Names are shown and stored: an entry that says UTF-8 and is not
        // one still gives text.
        if (key == "Name") {
            entry.name = text::validUTF8(value);
        } else if (key.rfind("Name[", 0) == 0 && key.back() == ']') {
            localizedNames[key.substr(5, key.size() - 6)] = text::validUTF8(value);
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "Categories") {
            entry.categories = splitAt(value, ';');
        } else if (key == "Hidden" && value == "true") {
            return std::nullopt;
        } else if (key == "Type" && value != "Application") {
            return std::nullopt;
        }
    }
    for (const auto& language : languages_) {
        if (auto it = localizedNames.find(language); it != localizedNames.end() && !it->second.empty()) {
            entry.name = it->second;
            break;
        }
    }
    return entry;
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
