// The autostart entry: its text, recognising ours, writing it atomically and removing only ours.
#include "shell/login_item_manager.h"

#include <optional>
#include <system_error>
#include <vector>

#include "logging/logging_service.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

// A larger file under our name is no entry we ever wrote.
constexpr std::uintmax_t kLargestEntry = 64 * 1024;

// The carriage return is dropped only at the end, so a file with CRLF line ends still matches.
std::string_view trimmedSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Whether the [Desktop Entry] group of `text` holds the marker key set to true.
bool carriesMarker(std::string_view text) {
    // Stays empty until the first header, so a marker above any group does not count.
    std::string_view group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmedSpaces(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        // A lone "[" fails the test of its last character, so the line has at least two characters
        // here and size() - 2 cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        if (group != "Desktop Entry" || equals == std::string_view::npos) continue;
        // Spaces around the equals sign are accepted, but the value must be exactly "true": "True"
        // or "1" leaves the entry foreign.
        if (trimmedSpaces(line.substr(0, equals)) == "X-Quorvale-Autostart" &&
            trimmedSpaces(line.substr(equals + 1)) == "true") {
            return true;
        }
    }
    return false;
}

// A path as the user knows it: "~" for the home folder.
std::string shown(const fs::path& path) {
    const std::string home = AppPaths().home().lexically_normal().string();
    const std::string text = path.lexically_normal().string();
    // The character after the home path must be a slash: with home /home/ann, /home/ann/x becomes
    // ~/x while /home/annex/x stays whole. A home of "/" is never shortened.
    if (home.size() > 1 && text.starts_with(home) && text.size() > home.size() && text[home.size()] == '/') {
        return "~" + text.substr(home.size());
    }
    return text;
}

// Why the entry cannot be written when a folder on its way is something
// else (a file where the autostart folder belongs): the first that exists.
std::optional<std::string> folderInTheWay(const fs::path& entry) {
    // Climbs from the entry's folder to the nearest ancestor that exists. If .config is a file,
    // .config/autostart counts as not found, and the next round names .config. A real folder there
    // means the cause lies elsewhere, so the caller keeps its own error text.
    for (fs::path folder = entry.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        if (status.type() == fs::file_type::not_found) continue;
        if (ec || status.type() == fs::file_type::directory) return std::nullopt;
        return shown(folder) + " is not a folder";
    }
    return std::nullopt;
}

const char* onOrOff(bool enabled) { return enabled ? "on" : "off"; }

}  // namespace

LoginItemManager::LoginItemManager(fs::path entry, fs::path executable, const LoggingService& logger)
    : entry_(std::move(entry)), executable_(std::move(executable)), logger_(logger) {}

// With a configFolder of /home/ann/.config/quorvale, the entry lies in
// /home/ann/.config/autostart.
fs::path LoginItemManager::entryPath(const AppPaths& paths) {
    // configFolder is $XDG_CONFIG_HOME/quorvale: autostart sits beside it.
    return paths.configFolder().parent_path() / "autostart" / entryFileName;
}

std::optional<std::string> LoginItemManager::execValue(const fs::path& executable) {
    if (!executable.is_absolute()) return std::nullopt;
    // The argument is always quoted; inside the quotes ", `, $ and \ take a
    // backslash, and the value's own escaping then doubles every backslash.
    // A % would start a field code.
    std::string out = "\"";
    for (const char c : executable.native()) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested as unsigned: where char is signed, the bytes of a non-ASCII name would be
        // negative and be refused as control characters. A line break must be refused, since it
        // would end the Exec line early.
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        switch (c) {
            case '"': out += "\\\\\""; break;
            case '`': out += "\\\\`"; break;
            case '$': out += "\\\\$"; break;
            // One backslash in the path becomes four: two from the quoting, doubled again by the
            // value's escaping.
            case '\\': out += "\\\\\\\\"; break;
            case '%': out += "%%"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string LoginItemManager::entryText(const fs::path& executable) {
    // enable() compares this text byte for byte with the file, so a change to any line here makes
    // the next enable() rewrite existing entries. It also checks execValue() first, so the empty
    // fallback never reaches the file from there.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorvale\n"
           "Comment=Window snapping, workspaces and spaces\n"
           "Exec=" + execValue(executable).value_or("") + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n" +
           std::string(markerLine) + "\n";
}

// Sorts what lies at the entry's path without changing it. `text` is filled only for Found::ours,
// and `reason` for every result except Found::ours and Found::nothing.
LoginItemManager::Found LoginItemManager::inspect(std::string* text, std::string* reason) const {
    std::error_code ec;
    // symlink_status does not follow a link, so a link is reported as such and its target is never
    // judged.
    const fs::file_status status = fs::symlink_status(entry_, ec);
    // Tested before `ec`, which may also be set for a missing file: absence is a normal state, not
    // an error.
    if (status.type() == fs::file_type::not_found) return Found::nothing;
    if (ec) {
        *reason = "cannot read " + shown(entry_) + ": " + ec.message();
        return Found::unreadable;
    }
    if (status.type() == fs::file_type::symlink) {
        *reason = shown(entry_) + " is a symbolic link, left alone";
        return Found::notRegularFile;
    }
    if (status.type() != fs::file_type::regular) {
        *reason = shown(entry_) + " is not a regular file, left alone";
        return Found::notRegularFile;
    }
    const std::string foreign = shown(entry_) + " was not made by Quorvale, left alone";
    const std::uintmax_t size = fs::file_size(entry_, ec);
    // A failed size query is passed over here; the read below then decides.
    if (!ec && size > kLargestEntry) {
        *reason = foreign;
        return Found::foreign;
    }
    try {
        const std::optional<std::string> bytes = atomicfile::read(entry_);
        // The file may vanish after the status check, which then counts as no entry.
        if (!bytes) return Found::nothing;
        if (!carriesMarker(*bytes)) {
            *reason = foreign;
            return Found::foreign;
        }
        *text = *bytes;
        return Found::ours;
    } catch (const std::system_error& error) {
        *reason = "cannot read " + shown(entry_) + ": " + error.code().message();
        return Found::unreadable;
    }
}

LoginItemChange LoginItemManager::setStartAtLogin(bool enabled) {
    logger_.info(std::string("Setting start at login: ") + boolText(enabled), serviceName);
    const std::string failure = enabled ? enable() : disable();
    if (failure.empty()) {
        logger_.info(std::string("Start at login is ") + onOrOff(enabled) + " (" + shown(entry_) + ")", serviceName);
    } else {
        logger_.error(std::string("Could not turn start at login ") + onOrOff(enabled) + ": " + failure, serviceName);
    }
    return {failure};
}

// Returns an empty string on success, otherwise the reason. Only a missing entry or one of ours is
// written over.
std::string LoginItemManager::enable() {
    if (!execValue(executable_)) {
        return "this program's path " + executable_.string() + " cannot be written into an autostart entry";
    }
    std::string existing;
    std::string reason;
    const Found found = inspect(&existing, &reason);
    if (found == Found::foreign || found == Found::notRegularFile || found == Found::unreadable) return reason;
    const std::string wanted = entryText(executable_);
    // An identical entry is not written again; one of ours naming an older program path differs
    // and is replaced.
    if (found == Found::ours && existing == wanted) return {};
    try {
        atomicfile::write(entry_, wanted);
    } catch (const std::system_error& error) {
        // The folders are examined only after a write has failed, to give a clearer reason than
        // the system's message.
        return folderInTheWay(entry_).value_or("cannot write " + shown(entry_) + ": " + error.code().message());
    }
    return {};
}

// A foreign entry counts as success here, although enable() refuses it.
std::string LoginItemManager::disable() {
    std::string existing;
    std::string reason;
    switch (inspect(&existing, &reason)) {
        case Found::nothing: break;
        case Found::foreign:
            // Not ours, so start at login is off as far as this program goes.
            logger_.warning(reason, serviceName);
            break;
        case Found::notRegularFile:
        case Found::unreadable: return reason;
        case Found::ours: {
            std::error_code ec;
            // A file already gone sets no error, so it counts as removed.
            fs::remove(entry_, ec);
            if (ec) return "cannot remove " + shown(entry_) + ": " + ec.message();
            break;
        }
    }
    return {};
}

bool LoginItemManager::isStartAtLoginEnabled() const {
    std::string existing;
    std::string reason;
    // Every other result, even an unreadable entry, reads as off and its reason is dropped. The
    // Exec path is not compared, so an entry of ours for another location still reads as on.
    const bool enabled = inspect(&existing, &reason) == Found::ours;
    logger_.debug(std::string("Start at login (autostart entry): ") + boolText(enabled), serviceName);
    return enabled;
}

}  // namespace quorvale
