// The "quorvale" address scheme: an address read into host, action and parameters, and routed to the service it names.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workspaces/workspace.h"

namespace quorvale {

class LoggingService;
class SpaceManager;
class WindowSnappingService;
class WorkspaceService;

// What an address asks for, as the handler routes it.
struct UrlRequest {
    // Empty when the address has none; compared exactly.
    std::string host;
    // The first path component, else empty.
    std::string action;
    // The query: a later valued item replaces an earlier one of the same
    // name, an item without "=" removes the name.
    std::map<std::string, std::string> parameters;

    friend bool operator==(const UrlRequest&, const UrlRequest&) = default;
};

// Why an address of our scheme is refused before it is routed.
struct MalformedUrl {
    std::string reason;
};

// The services and windows an address may reach. Each action may be empty
// while the part of the program behind it does not exist: the address then
// only logs that it is not available.
struct UrlSchemeParts {
    WindowSnappingService& snapping;
    WorkspaceService& workspaces;
    SpaceManager& spaces;
    // Restores a workspace; `automatic` set, since the user named no
    // workspace in this program: such a restore never closes other
    // applications.
    std::function<void(Workspace, bool automatic)> restoreWorkspace;
    // Captures the current windows and opens the save-workspace window.
    std::function<void()> saveCurrentWorkspace;
    // Opens the command palette, or closes it when it is open.
    std::function<void()> showCommandPalette;
    std::function<void()> showSettings;
    LoggingService& logger;
};

// Addresses of the scheme "quorvale" that other programs, scripts and links
// hand to the program: snap the focused window, restore or save a
// workspace, switch the space, open the palette or the settings. There is
// no reply: the outcome is the action itself, and every refusal is one
// warning line in the log (and, through refusal(), a line on the standard
// error of the copy the address was given to). An address of another scheme, or of none, is
// dropped without a word, since it was never meant for this program.
//
// Addresses come from other processes, so nothing in them is trusted: an
// address longer than `maximumLength`, with control characters, bytes that
// are not UTF-8 or a broken percent escape is refused whole, and none of
// its text reaches the log.
//
// Main thread only.
class UrlScheme {
public:
    static constexpr const char* serviceName = "AppDelegate";
    static constexpr std::string_view schemeName = "quorvale";
    static constexpr std::size_t maximumLength = 4096;

    explicit UrlScheme(UrlSchemeParts parts);

    // Each address in turn; one that is refused does not stop the next.
    void handleUrls(std::vector<std::string> urls);
    void handleUrl(std::string url);
    // Why handleUrl would not act on the address, as its warning says it
    // without the log's "URL handler: " ("unknown snap position 'middle'",
    // "no workspace named 'Mail'"), for the copy of the program that was
    // given it; an address of another scheme, which handleUrl drops without
    // a word, is "not a quorvale:// address". Nothing when it would act.
    // Reads the lists as they are now; acts on nothing, logs nothing.
    std::optional<std::string> refusal(const std::string& url) const;

    // The address's scheme as written; nothing when it has none.
    static std::optional<std::string> schemeOf(std::string_view url);
    // An address (of any scheme) read into host, action and parameters, or
    // why it cannot be.
    static std::variant<UrlRequest, MalformedUrl> read(std::string_view url);
    // The parameter map as the log writes it: ["name": "value", ...], [:]
    // when empty.
    static std::string describe(const std::map<std::string, std::string>& parameters);

private:
    using Action = std::function<void()>;
    // What an address asks to be done, or why it will not be.
    using Routed = std::variant<Action, std::string>;

    // The request an address of the scheme holds, or why it is refused
    // before it is routed (too long, malformed).
    static std::variant<UrlRequest, std::string> accept(std::string_view url);
    Routed route(const UrlRequest& request) const;
    Routed routeSnap(const std::map<std::string, std::string>& parameters) const;
    Routed routeWorkspace(const std::string& action, const std::map<std::string, std::string>& parameters) const;
    Routed routeSpace(const std::string& action, const std::map<std::string, std::string>& parameters) const;
    static Routed available(const std::function<void()>& action, std::string_view what);
    void warn(std::string message) const;

    UrlSchemeParts parts_;
};

}  // namespace quorvale
