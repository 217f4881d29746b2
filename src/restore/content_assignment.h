// Telling an application's live windows apart by what they show: document path, web address or title, saved title, then order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "window/window_info.h"

namespace quorvale {

class LoggingService;

// The parts of a URL text the restore compares. Parsing is strict about
// characters a URL cannot hold (blanks, controls, quotes, angle brackets).
struct LooseUrl {
    std::string scheme;  // lower-cased; empty for a bare path
    std::optional<std::string> host;
    std::string path;  // percent-decoded
};
std::optional<LooseUrl> parseLooseUrl(std::string_view text);

// The fragment of a window title a window showing this deeplink should
// contain: a web address's site name (host without "www.", second-to-last
// label), otherwise the last path component; none when empty or "/".
std::optional<std::string> deeplinkTitleHint(const std::string& deeplink);

// The deeplinks whose key names a slot of this application ("<id>|...").
std::map<std::string, std::string> deeplinksForApp(const std::optional<std::map<std::string, std::string>>& deeplinks,
                                                   const std::string& bundleIdentifier);

// Assigns one application's live windows to its saved slots: by document
// path, then by web address host or title hint, then by the title saved with
// the slot, then the saved windows left over take the unused live windows in
// order. A live window goes to at most one slot. Unreadable attributes count
// as absent; keeps no state; any thread.
class ContentAssigner {
public:
    ContentAssigner(const Accessibility& accessibility, LoggingService& logger)
        : accessibility_(accessibility), logger_(logger) {}

    // Slot key -> live window. `deeplinks`: this application's entries only;
    // `sortedWindows`: every saved window of the workspace. A saved title
    // decides for a slot only when no other slot of the application saved it
    // and exactly one live window shows it, exactly. Without deeplinks the
    // answer is empty unless a saved title decided for some slot: then the
    // saved index alone places the windows, as it always did.
    std::map<std::string, AXElement> assignWindowsByContent(const std::string& bundleIdentifier,
                                                            const std::vector<AXElement>& windows,
                                                            const std::map<std::string, std::string>& deeplinks,
                                                            const std::vector<WindowInfo>& sortedWindows) const;

private:
    std::optional<std::string> readText(const AXElement& window, const char* attribute) const;
    void debug(const std::string& message) const;

    const Accessibility& accessibility_;
    LoggingService& logger_;
};

}  // namespace quorvale
