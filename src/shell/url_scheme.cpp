// The "quorvale" address scheme at work: an address read without trusting it, and the three routes with their checks.
#include "shell/url_scheme.h"

#include <cstdint>
#include <utility>

#include "logging/logging_service.h"
#include "platform/text.h"
#include "spaces/space_manager.h"
#include "window/snap_position.h"
#include "window/window_snapping_service.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

using Parameters = std::map<std::string, std::string>;


// Turns an address into an action in three stages, each of which can end in a refusal text
// instead. accept checks the length and calls read, which splits the address and decodes its
// components; route then picks a handler by host and returns a closure without running it.
// handleUrl logs the request and runs the closure, while refusal goes through the same stages and
// only reports. Splitting at the separators of host and query comes before decoding, so escaped
// ones stay data. The closures capture the UrlScheme and must not outlive it.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Changes only A to Z, whatever the locale, and leaves other bytes as they are.
std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Why `text` may not be shown or compared: bytes that are not UTF-8, or a
// control character (C0, DEL, C1), which could forge lines in the log or
// hide what a name really says. Nothing when it is fine.
std::optional<std::string> unsafeText(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::uint32_t point = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            point = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            point = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            point = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            point = lead & 0x07u;
            length = 4;
        } else {
            return "bytes that are not UTF-8";
        }
        // A sequence cut off by the end of the text is refused here, before the loop reads past
        // it.
        if (at + length > text.size()) return "bytes that are not UTF-8";
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0u) != 0x80u) return "bytes that are not UTF-8";
            // Each continuation byte adds six bits. For C3 A9 the lead leaves 3, and 3 shifted by
            // six with 29 hex added gives E9 hex.
            point = (point << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and points beyond Unicode.
        if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF)) {
            return "bytes that are not UTF-8";
        }
        // Tested on the code point, not the byte, so the C1 character written as C2 85 is caught
        // while 85 as a continuation byte in another character is not.
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return "a control character";
        at += length;
    }
    return std::nullopt;
}

// One component with its percent escapes undone, or why it cannot be.
std::variant<std::string, MalformedUrl> decoded(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] != '%') {
            out += raw[at];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end is broken, while "%41" gives 4 *
        // 16 + 1 = 65, the letter A. A plus sign is kept as a plus, not turned into a space.
        const bool complete = at + 2 < raw.size();
        const int high = complete ? text::hexDigitValue(raw[at + 1]) : -1;
        const int low = complete ? text::hexDigitValue(raw[at + 2]) : -1;
        if (high < 0 || low < 0) return MalformedUrl{"a broken percent escape"};
        out += static_cast<char>(high * 16 + low);
        at += 2;
    }
    // The check has to follow the decoding, since "%0A" is harmless as raw text and becomes a line
    // break only here.
    if (auto reason = unsafeText(out)) return MalformedUrl{*reason};
    return out;
}

// The host of an authority ("user@host:port"), still encoded, or why the
// authority is not one.
std::variant<std::string_view, MalformedUrl> hostOf(std::string_view authority) {
    // Everything up to the last @ is dropped, so user information never reaches the routing or the
    // log line of the request.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    // A bracketed host contains colons of its own, so the port is looked for only after the
    // bracket: "[::1]:80" gives the host "[::1]" and the port "80".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return MalformedUrl{"a broken host"};
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return MalformedUrl{"a broken host"};
            port = after.substr(1);
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // The port is checked and then discarded. An empty one, as in "host:", passes.
    for (const char c : port) {
        if (!isAsciiDigit(c)) return MalformedUrl{"a port that is no number"};
    }
    return host;
}

// Writes `text` as a quoted string of the log: quotes and backslashes
// escaped.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Backslashes are escaped too; otherwise a value ending in one would seem to escape its
        // closing quote.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

UrlScheme::UrlScheme(UrlSchemeParts parts) : parts_(std::move(parts)) {}

// Returns the scheme as written, so callers lowercase it before comparing. Its length equals the
// part before the colon, which read uses to find where the rest begins.
std::optional<std::string> UrlScheme::schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    // An empty address has no colon and leaves at the first test, so front is never called on
    // empty text.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url.front())) return std::nullopt;
    for (const char c : url.substr(0, colon)) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::string(url.substr(0, colon));
}

std::variant<UrlRequest, MalformedUrl> UrlScheme::read(std::string_view url) {
    const auto scheme = schemeOf(url);
    if (!scheme) return MalformedUrl{"no scheme"};
    // The raw text first, so that not even the fragment, which nothing
    // reads, may hide a control character.
    if (auto reason = unsafeText(url)) return MalformedUrl{*reason};

    std::string_view rest = url.substr(scheme->size() + 1);
    // The fragment goes first, so a question mark inside it does not start a query. Without a #
    // the search gives npos and the whole text is kept.
    rest = rest.substr(0, rest.find('#'));
    std::optional<std::string_view> query;
    if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }

    UrlRequest request;
    std::string_view path = rest;
    if (rest.starts_with("//")) {
        const auto slash = rest.find('/', 2);
        // For "//snap/left" the slash is at 6, so the length is 6 - 2 = 4 and the authority is
        // "snap". Without a slash, npos takes everything that is left.
        const std::string_view authority = rest.substr(2, slash == std::string_view::npos ? slash : slash - 2);
        path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        auto host = hostOf(authority);
        if (auto* malformed = std::get_if<MalformedUrl>(&host)) return *malformed;
        auto hostText = decoded(std::get<std::string_view>(host));
        if (auto* malformed = std::get_if<MalformedUrl>(&hostText)) return *malformed;
        request.host = std::move(std::get<std::string>(hostText));
    }

    // Components of the decoded path, so that an escaped slash separates
    // too; the empty ones between two slashes count for nothing.
    auto pathText = decoded(path);
    if (auto* malformed = std::get_if<MalformedUrl>(&pathText)) return *malformed;
    const std::string& fullPath = std::get<std::string>(pathText);
    // Only the first non-empty component is kept. For "/restore/x" the first pass finds nothing
    // before the slash at 0, and the second takes 1 to 8, "restore". The min turns a missing slash
    // into the end of the text, after which start passes the size and the loop stops.
    for (std::size_t start = 0; start <= fullPath.size();) {
        const auto end = std::min(fullPath.find('/', start), fullPath.size());
        if (end > start) {
            request.action = fullPath.substr(start, end - start);
            break;
        }
        start = end + 1;
    }

    if (query) {
        std::string_view items = *query;
        while (true) {
            const auto amp = items.find('&');
            const std::string_view item = items.substr(0, amp);
            // The first equals sign divides the item, so "a=b=c" gives a the value "b=c".
            const auto equals = item.find('=');
            auto name = decoded(item.substr(0, equals));
            if (auto* malformed = std::get_if<MalformedUrl>(&name)) return *malformed;
            if (equals == std::string_view::npos) {
                // A name without an equals sign removes an earlier value: "name=a&name" leaves no
                // name, so the route reports it as missing. With "name=a&name=b" the later value
                // wins.
                request.parameters.erase(std::get<std::string>(name));
            } else {
                auto value = decoded(item.substr(equals + 1));
                if (auto* malformed = std::get_if<MalformedUrl>(&value)) return *malformed;
                request.parameters[std::move(std::get<std::string>(name))] = std::move(std::get<std::string>(value));
            }
            // Must come before the prefix is removed: npos + 1 wraps to 0, nothing would be
            // removed and the loop would never end.
            if (amp == std::string_view::npos) break;
            items.remove_prefix(amp + 1);
        }
    }
    return request;
}

// The map keeps the names sorted, so the log shows them in that order and not in the address's.
// One parameter reads ["name": "Work"].
std::string UrlScheme::describe(const Parameters& parameters) {
    if (parameters.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [name, value] : parameters) {
        if (!first) out += ", ";
        first = false;
        appendQuoted(out, name);
        out += ": ";
        appendQuoted(out, value);
    }
    out += "]";
    return out;
}

void UrlScheme::handleUrls(std::vector<std::string> urls) {
    // A refused address ends only its own call; the ones after it are still handled.
    for (std::string& url : urls) handleUrl(std::move(url));
}

void UrlScheme::handleUrl(std::string url) {
    const auto scheme = schemeOf(url);
    // An address of another scheme is dropped without a log line, even one that is too long or
    // malformed.
    if (!scheme || asciiLowercased(*scheme) != schemeName) return;
    auto accepted = accept(url);
    if (const auto* refusal = std::get_if<std::string>(&accepted)) {
        warn("URL handler: " + *refusal);
        return;
    }
    const UrlRequest& request = std::get<UrlRequest>(accepted);
    // Logged before routing, so a request that a route then refuses still leaves its host, action
    // and parameters in the log.
    parts_.logger.info(
        [&] {
            return "URL handler: host=" + request.host + " action=" + request.action +
                   " params=" + describe(request.parameters);
        },
        serviceName);
    auto routed = route(request);
    if (const auto* refusal = std::get_if<std::string>(&routed)) {
        warn("URL handler: " + *refusal);
        return;
    }
    // The one place where an action runs; everything before it only reads and checks.
    std::get<Action>(routed)();
}

// A dry run of handleUrl: the action is built and thrown away. Unlike handleUrl it gives a reason
// for a foreign scheme too. A change to the order of checks there belongs here as well, or the two
// would disagree.
std::optional<std::string> UrlScheme::refusal(const std::string& url) const {
    const auto scheme = schemeOf(url);
    if (!scheme || asciiLowercased(*scheme) != schemeName) return "not a quorvale:// address";
    auto accepted = accept(url);
    if (auto* refusal = std::get_if<std::string>(&accepted)) return std::move(*refusal);
    auto routed = route(std::get<UrlRequest>(accepted));
    if (auto* refusal = std::get_if<std::string>(&routed)) return std::move(*refusal);
    return std::nullopt;
}

std::variant<UrlRequest, std::string> UrlScheme::accept(std::string_view url) {
    // Comes before any parsing, so the work done on an address is bounded. The message gives the
    // size and not the text.
    if (url.size() > maximumLength) {
        return "refused a URL of " + std::to_string(url.size()) + " bytes (at most " + std::to_string(maximumLength) +
               ")";
    }
    auto read = UrlScheme::read(url);
    if (const auto* malformed = std::get_if<MalformedUrl>(&read)) {
        return "refused a malformed URL (" + malformed->reason + ")";
    }
    return std::get<UrlRequest>(std::move(read));
}

UrlScheme::Routed UrlScheme::route(const UrlRequest& request) const {
    if (request.host == "snap") return routeSnap(request.parameters);
    if (request.host == "workspace") return routeWorkspace(request.action, request.parameters);
    if (request.host == "space") return routeSpace(request.action, request.parameters);
    if (request.host == "palette") return available(parts_.showCommandPalette, "the command palette");
    if (request.host == "settings") return available(parts_.showSettings, "the settings window");
    return "unknown host '" + request.host + "'";
}

UrlScheme::Routed UrlScheme::routeSnap(const Parameters& parameters) const {
    const auto value = parameters.find("position");
    if (value == parameters.end()) return std::string("snap missing ?position=");
    const auto position = SnapPosition::fromRequestName(value->second);
    if (!position) return "unknown snap position '" + value->second + "'";
    // The position is copied into the closure because the local optional is gone by the time it
    // runs.
    return Action([this, position = *position] { parts_.snapping.snap(position); });
}

UrlScheme::Routed UrlScheme::routeWorkspace(const std::string& action, const Parameters& parameters) const {
    if (action == "restore") {
        const auto name = parameters.find("name");
        if (name == parameters.end()) return std::string("workspace/restore missing ?name=");
        for (const Workspace& workspace : parts_.workspaces.workspaces.get()) {
            // The first workspace whose name matches wins when several differ only in case.
            if (!text::equalsIgnoringCase(workspace.name, name->second)) continue;
            // Checked after the name, so an unknown workspace is reported as such even where
            // restoring is not available.
            if (!parts_.restoreWorkspace) return std::string("restoring a workspace is not available");
            // Holds a copy of the workspace, so the closure does not depend on the list staying
            // unchanged.
            return Action([this, workspace] { parts_.restoreWorkspace(workspace, true); });
        }
        return "no workspace named '" + name->second + "'";
    }
    if (action == "save") return available(parts_.saveCurrentWorkspace, "saving a workspace");
    return "unknown workspace action '" + action + "'";
}

UrlScheme::Routed UrlScheme::routeSpace(const std::string& action, const Parameters& parameters) const {
    if (action != "switch") return "unknown space action '" + action + "'";
    const auto name = parameters.find("name");
    if (name == parameters.end()) return std::string("space/switch missing ?name=");
    // The global space first: its name wins over a user's space that
    // differs from it only in case.
    std::optional<Uuid> found;
    if (const WorkspaceSpace& global = parts_.spaces.defaultFallbackSpace();
        text::equalsIgnoringCase(global.name, name->second)) {
        found = global.id;
    } else {
        // Searched in stored order, and the first match ends the search.
        for (const WorkspaceSpace& space : parts_.spaces.storedSpaces()) {
            if (text::equalsIgnoringCase(space.name, name->second)) {
                found = space.id;
                break;
            }
        }
    }
    if (!found) return "no space named '" + name->second + "'";
    // Captures the id alone, not a reference to a space in the list.
    return Action([this, id = *found] { parts_.spaces.setActiveSpace(id); });
}

UrlScheme::Routed UrlScheme::available(const std::function<void()>& action, std::string_view what) {
    // An empty function becomes a refusal here, since calling it would throw
    // std::bad_function_call.
    if (!action) return std::string(what) + " is not available";
    return Action(action);
}

void UrlScheme::warn(std::string message) const { parts_.logger.warning(std::move(message), serviceName); }

}  // namespace quorvale
