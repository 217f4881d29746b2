// Assigning live windows to saved slots by content, with the small URL reading and title hints it needs.
#include "restore/content_assignment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "logging/logging_service.h"
#include "platform/text.h"
#include "restore/restoration_context.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Pairs an application's live windows with its saved slots, working from the strongest evidence to
// the weakest. The URL helpers turn addresses and document texts into comparable hosts, paths and
// title hints; assignWindowsByContent reads each window's attributes once and then runs four
// passes over them. The passes share one record of used windows and one of assigned slots, so an
// earlier match is never overturned, and their order is therefore part of the result. Deeplink
// keys carry their slot number after the last bar, and a key without one is passed over.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool isWebAddress(std::string_view text) { return startsWith(text, "http://") || startsWith(text, "https://"); }

std::string withoutWww(std::string host) { return startsWith(host, "www.") ? host.substr(4) : host; }

// Decodes byte by byte, so a multi-byte UTF-8 character written as several escapes comes together
// in the output. A "%" without two hex digits after it is kept as it stands: "50%" stays "50%",
// while "a%20b" becomes "a b".
std::string percentDecoded(std::string_view encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const int high = text::hexDigitValue(encoded[i + 1]);
            const int low = text::hexDigitValue(encoded[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(encoded[i]);
    }
    return out;
}

// What NSString's lastPathComponent gives: trailing slashes dropped, the
// text after the last slash; "/" stays "/".
std::string lastPathComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return path;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first `count` code points.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A UTF-8 continuation byte has the top bits 10, so only a byte that starts a character is
        // counted. The cut falls just before character number count + 1 and never splits a
        // character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

std::string orNil(const std::optional<std::string>& text) { return text ? *text : "<nil>"; }

// The slot a deeplink key names: the decimal after its last "|".
std::optional<std::int64_t> slotOf(const std::string& key) {
    const auto bar = key.rfind('|');
    if (bar == std::string::npos) return std::nullopt;
    const std::string_view digits = std::string_view(key).substr(bar + 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must fill the whole rest of the key: "app|3" gives 3, while "app|", "app|3x" and
    // a number too large for 64 bits give none.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

// Peels the text from the left: scheme, authority, then path. The character check runs on the
// still encoded text, so "a%20b" passes and "a b" is refused; callers need an answer for the
// refusal, since plain file paths may hold blanks.
std::optional<LooseUrl> parseLooseUrl(std::string_view input) {
    if (input.empty()) return std::nullopt;
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '}' || c == '|') {
            return std::nullopt;
        }
    }
    LooseUrl url;
    std::string_view rest = input;
    const auto colon = rest.find(':');
    // A scheme must start with a letter and have only scheme characters before the colon.
    // Otherwise the text is left whole and read as a path, as with "/a:b".
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        const std::string_view scheme = rest.substr(0, colon);
        const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        if (valid) {
            url.scheme = text::lowercased(scheme);
            rest.remove_prefix(colon + 1);
        }
    }
    if (startsWith(rest, "//")) {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (const auto port = authority.rfind(':'); port != std::string_view::npos)
            authority = authority.substr(0, port);
        if (!authority.empty()) url.host = std::string(authority);
    }
    // The query and fragment are cut before decoding, so an encoded "%3F" becomes a question mark
    // inside the path instead of ending it.
    url.path = percentDecoded(rest.substr(0, rest.find_first_of("?#")));
    return url;
}

std::optional<std::string> deeplinkTitleHint(const std::string& deeplink) {
    if (isWebAddress(deeplink)) {
        const auto url = parseLooseUrl(deeplink);
        if (!url || !url->host) return std::nullopt;
        std::vector<std::string> labels;
        std::string label;
        for (const char c : withoutWww(*url->host) + ".") {
            if (c != '.') {
                label.push_back(c);
            } else if (!label.empty()) {
                labels.push_back(label);
                label.clear();
            }
        }
        if (labels.empty()) return std::nullopt;
        return labels.size() == 1 ? labels.front() : labels[labels.size() - 2];
    }
    const auto url = parseLooseUrl(deeplink);
    const std::string path = url && url->scheme == "file" ? url->path : deeplink;
    std::string last = lastPathComponent(path);
    if (last.empty() || last == "/") return std::nullopt;
    return last;
}

std::map<std::string, std::string> deeplinksForApp(const std::optional<std::map<std::string, std::string>>& deeplinks,
                                                   const std::string& bundleIdentifier) {
    std::map<std::string, std::string> out;
    if (!deeplinks) return out;
    // The bar belongs to the prefix, so the entries of "com.example.app2" are not taken for those
    // of "com.example.app".
    const std::string prefix = bundleIdentifier + "|";
    for (const auto& [key, value] : *deeplinks) {
        if (startsWith(key, prefix)) out.emplace(key, value);
    }
    return out;
}

// A failed read and a value that is not a string both come back as none, so the passes need only
// one test for a missing attribute.
std::optional<std::string> ContentAssigner::readText(const AXElement& window, const char* attribute) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(window, attribute, value) != AXError::success) return std::nullopt;
    const std::string* text = value.asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

void ContentAssigner::debug(const std::string& message) const { logger_.debug(message, WorkspaceService::serviceName); }

std::map<std::string, AXElement> ContentAssigner::assignWindowsByContent(
    const std::string& bundleIdentifier, const std::vector<AXElement>& windows,
    const std::map<std::string, std::string>& deeplinks, const std::vector<WindowInfo>& sortedWindows) const {
    std::vector<WindowInfo> own;
    for (const WindowInfo& window : sortedWindows) {
        if (window.appBundleIdentifier == bundleIdentifier) own.push_back(window);
    }
    // Passes 3 and 4 walk the slots in this order. The sort is stable, so saved windows with the
    // same index keep the order they came in.
    std::stable_sort(own.begin(), own.end(),
                     [](const WindowInfo& a, const WindowInfo& b) { return a.windowIndex < b.windowIndex; });
    // Without deeplinks only a saved title can tell windows apart, and only
    // where there are windows to tell apart; otherwise order alone decides.
    const bool titled =
        std::any_of(own.begin(), own.end(), [](const WindowInfo& w) { return w.windowTitle.has_value(); });
    if (deeplinks.empty() && (windows.size() < 2 || !titled)) return {};

    const std::size_t count = windows.size();
    // These lists and the used flags run parallel to windows: index i means the same live window
    // in all of them.
    std::vector<std::optional<std::string>> titles(count), locations(count), documentPaths(count);
    for (std::size_t i = 0; i < count; ++i) {
        titles[i] = readText(windows[i], ax::title);
        const std::optional<std::string> document = readText(windows[i], ax::document);
        locations[i] = readText(windows[i], "AXURL");
        // The document stands in for a missing URL, so an application that reports its web address
        // only as a document can still match by host.
        if (!locations[i]) locations[i] = document;
        if (document) {
            const auto url = parseLooseUrl(*document);
            // A document text that does not parse, such as a plain path with a blank in it, is
            // compared as it is.
            documentPaths[i] = url ? url->path : *document;
        }
    }
    std::vector<std::string> titleTexts, locationTexts;
    for (std::size_t i = 0; i < count; ++i) {
        titleTexts.push_back(orNil(titles[i]));
        locationTexts.push_back(locations[i] ? firstCharacters(*locations[i], 60) : "<nil>");
    }
    debug("\U0001FA9F [content-assign] " + bundleIdentifier + " \u2014 " + std::to_string(count) +
          " windows | titles: " + text::joined(titleTexts, " | ") + " | urls: " + text::joined(locationTexts, " | "));

    std::map<std::string, AXElement> result;
    std::vector<bool> used(count, false);
    std::set<std::int64_t> assigned;
    // Passes 1 to 3 place windows only through here, which keeps the result, the used flags and
    // the assigned slots in step. Callers must first check that both the window and the slot are
    // still free.
    const auto assign = [&](std::size_t window, std::int64_t slot, const std::string& line) {
        result[slotKey(bundleIdentifier, slot)] = windows[window];
        used[window] = true;
        assigned.insert(slot);
        debug(line);
    };
    const auto position = [](std::size_t i) { return "AX[" + std::to_string(i) + "] '"; };

    // Pass 1: document paths, keys in text order.
    for (const auto& [key, value] : deeplinks) {
        const auto slot = slotOf(key);
        // Two different keys can name one slot, as "app|3" and "app|03" do; the first to match
        // keeps it.
        if (!slot || assigned.contains(*slot)) continue;
        std::string savedPath;
        if (startsWith(value, "file://")) {
            const auto url = parseLooseUrl(value);
            if (!url) continue;
            savedPath = url->path;
        } else if (startsWith(value, "/")) {
            savedPath = value;
        } else {
            const auto url = parseLooseUrl(value);
            if (!url || url->path.empty()) continue;
            savedPath = url->path;
        }
        // An empty path is a suffix of every path and would match the first window with a
        // document, so it is stopped here, and the live side is checked the same way below.
        if (savedPath.empty()) continue;
        for (std::size_t i = 0; i < count; ++i) {
            if (used[i] || !documentPaths[i] || documentPaths[i]->empty()) continue;
            const std::string& live = *documentPaths[i];
            // Either side may be the longer one: a live "/private/tmp/a.txt" matches a saved
            // "/tmp/a.txt", and the reverse holds too. Case is ignored only when the whole paths
            // are compared.
            if (text::equalsIgnoringCase(live, savedPath) || endsWith(live, savedPath) || endsWith(savedPath, live)) {
                assign(i, *slot,
                       "\U0001FA9F [content-assign] HIT(doc-path): " + position(i) + live + "' \u2192 slot " +
                           std::to_string(*slot));
                break;
            }
        }
    }

    // Pass 2: web addresses by host, then title hints. Longer hints of
    // non-web entries go first, as the more specific ones.
    struct Entry {
        std::string key, value;
        std::size_t hintLength;
    };
    std::vector<Entry> ordered;
    for (const auto& [key, value] : deeplinks) {
        const auto hint = deeplinkTitleHint(value);
        ordered.push_back({key, value, hint ? text::characterCount(*hint) : 0});
    }
    // With the hints "Report" and "Report 2024", the longer goes first; otherwise "Report" could
    // take the window titled "Report 2024". Where a web address is involved or the lengths are
    // equal, the key text decides.
    const auto before = [](const Entry& a, const Entry& b) {
        if (!isWebAddress(a.value) && !isWebAddress(b.value) && a.hintLength != b.hintLength) {
            return a.hintLength > b.hintLength;
        }
        return a.key < b.key;
    };
    // Insertion sort: stable and well defined although the order mixes two rules.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(ordered[j], ordered[j - 1]); --j) std::swap(ordered[j], ordered[j - 1]);
    }
    for (const Entry& entry : ordered) {
        const auto slot = slotOf(entry.key);
        if (!slot || assigned.contains(*slot)) continue;
        const bool web = isWebAddress(entry.value);
        if (web) {
            const auto url = parseLooseUrl(entry.value);
            if (!url) continue;
            const std::string target = withoutWww(url->host.value_or(""));
            bool matched = false;
            for (std::size_t i = 0; i < count && !matched; ++i) {
                if (used[i] || !locations[i]) continue;
                const auto live = parseLooseUrl(*locations[i]);
                // A location without a readable host is compared as a whole, so a window that
                // reports just "example.com" can still match.
                const std::string host = withoutWww(live && live->host ? *live->host : *locations[i]);
                // Containment in both directions lets "example.com" and "docs.example.com" match
                // whichever of the two was saved.
                if (text::containsIgnoringCase(host, target) || text::containsIgnoringCase(target, host)) {
                    assign(i, *slot,
                           "\U0001FA9F [content-assign] HIT(url): " + position(i) + *locations[i] + "' \u2192 slot " +
                               std::to_string(*slot) + " (target host '" + target + "')");
                    matched = true;
                }
            }
            // A web entry whose host no free window shows goes on to the title hint, which helps
            // with windows that expose no address.
            if (matched) continue;
        }
        const auto hint = deeplinkTitleHint(entry.value);
        if (!hint) continue;
        for (std::size_t i = 0; i < count; ++i) {
            if (used[i] || !titles[i] || !text::containsIgnoringCase(*titles[i], *hint)) continue;
            assign(i, *slot,
                   std::string("\U0001FA9F [content-assign] HIT(") + (web ? "title-web" : "title") +
                       "): " + position(i) + *titles[i] + "' \u2192 slot " + std::to_string(*slot) + " (matched '" +
                       *hint + "')");
            break;
        }
    }

    // Pass 3: a title saved with one slot alone that one live window alone
    // shows, as two terminals titled by their user are told apart.
    for (const WindowInfo& window : own) {
        if (!window.windowTitle || assigned.contains(window.windowIndex)) continue;
        // The count includes the window itself, so 1 means no other open slot saved this title.
        // Two unassigned slots both saved as "zsh" count 2, and neither is decided here.
        const auto sameTitle = [&](const WindowInfo& other) {
            return other.windowTitle == window.windowTitle && !assigned.contains(other.windowIndex);
        };
        if (std::count_if(own.begin(), own.end(), sameTitle) != 1) continue;
        std::optional<std::size_t> shown;
        bool several = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (used[i] || titles[i] != window.windowTitle) continue;
            // From the second matching window on, shown already holds a value, so several stays
            // true however many follow. The comparison is exact, and a window without a title
            // never matches.
            several = shown.has_value();
            shown = i;
        }
        if (!shown || several) continue;
        assign(*shown, window.windowIndex,
               "\U0001FA9F [content-assign] HIT(saved-title): " + position(*shown) + *window.windowTitle +
                   "' \u2192 slot " + std::to_string(window.windowIndex));
    }
    // Nothing was recognised and there were no deeplinks, so the answer stays empty rather than
    // letting pass 4 place every window by order.
    if (deeplinks.empty() && assigned.empty()) return {};

    // Pass 4: once one slot is known by content, the others take what is
    // left in order.
    for (const WindowInfo& window : own) {
        const std::string key = slotKey(bundleIdentifier, window.windowIndex);
        // The test is on the result key, so slots filled by earlier passes are skipped, and so is
        // a second saved window with the same index.
        if (result.contains(key)) continue;
        // Takes the first unused window in list order. With windows A, B and C and slot 1 already
        // holding A, slots 0 and 2 get B and C. When none is free the remaining slots get no
        // entry, and live windows beyond the saved ones are left out of the result.
        const auto free = std::find(used.begin(), used.end(), false);
        if (free == used.end()) break;
        const auto i = static_cast<std::size_t>(free - used.begin());
        result[key] = windows[i];
        used[i] = true;
        debug("\U0001FA9F [content-assign] FALLBACK: " + position(i) + orNil(titles[i]) + "' \u2192 slot " +
              std::to_string(window.windowIndex));
    }
    return result;
}

}  // namespace quorvale
