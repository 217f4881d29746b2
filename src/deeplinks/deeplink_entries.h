// A workspace's deeplinks as ordered entries and what each one's text means, for terminals and other applications.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/applications.h"
#include "restore/terminal_applications.h"

namespace quorvale {

// One usable deeplink of a workspace: the stored key
// "<bundleID>|<windowIndex>" taken apart, and its text without blanks
// around it (never empty).
struct DeeplinkEntry {
    std::string key;
    std::string bundleID;
    std::int64_t windowIndex = 0;
    std::string raw;

    // The text to fire: `raw`, or a chat application's web link rewritten
    // into its own scheme.
    std::string normalizeDeeplinkScheme() const;

    friend bool operator==(const DeeplinkEntry&, const DeeplinkEntry&) = default;
};

// The parts of an address the deeplinks look at. Only the forms that
// "<scheme>:" starts are addresses; "//" after it brings an authority.
struct DeeplinkUrl {
    std::string text;
    std::string scheme;
    bool hasAuthority = false;
    std::string host;  // without user, port or brackets
    std::string path;
    std::string query;     // without "?"
    std::string fragment;  // without "#"

    static std::optional<DeeplinkUrl> parse(std::string_view text);
    friend bool operator==(const DeeplinkUrl&, const DeeplinkUrl&) = default;
};

// What the text of an entry means.
struct DeeplinkKind {
    enum class Case { browserURL, appURL, terminalCwd, terminalCommand, filePath };
    Case kind = Case::terminalCommand;
    // The address for the two URL cases; the folder, command or path text otherwise.
    std::string payload;
    std::optional<DeeplinkUrl> url;

    friend bool operator==(const DeeplinkKind&, const DeeplinkKind&) = default;
};

std::optional<DeeplinkEntry> parseDeeplinkEntry(const std::string& key, const std::string& value);
// The usable entries, ordered by their key as text (so "…|10" before "…|2").
std::vector<DeeplinkEntry> deeplinkEntries(const std::map<std::string, std::string>& appDeeplinks);

// Applications that open their own web links (chat, meetings, notes):
// their http and https deeplinks go to them, not to a browser.
bool isInAppWebLinkBundleID(std::string_view bundleID);
// The chat applications whose web links are rewritten into "discord://-<path>".
bool isDiscordBundleID(std::string_view bundleID);

// Whether the stored pair "<bundleID>|<windowIndex>" -> text, read from a
// file, may run as a command when its workspace is restored, here or on
// another desktop: for a terminal here (isTerminalApplication), a text it
// runs once fired (not a folder to enter), the reading a restore gives it;
// for any other id, a text that a terminal would run and that is no
// address with a scheme (whatever the id names elsewhere, it can only be a
// command there); and for an id no application here has, also an address
// that a shell reads as more than one word (";", "&", "$", parentheses,
// "'", "!"), since a terminal installed later under that id would be
// typed it. An installed application that is no terminal opens its
// address, and nothing is typed. Imports list these and keep them only
// when the user asks for them.
bool mayRunAsCommand(const std::string& key, const std::string& text, const Applications& applications);

// What the pair alone says of mayRunAsCommand, without asking the
// applications (so on any thread): never; only where its application is a
// terminal here; unless an installed application that is no terminal has
// its id; or whatever the application.
enum class CommandChance { never, onTerminal, unlessOtherApplication, always };
CommandChance commandChance(const std::string& key, const std::string& text);
// Whether a text of that chance runs as a command for an id of that kind
// here: what mayRunAsCommand answers once the applications are asked.
bool runsAsCommand(CommandChance chance, ApplicationKind kind);

// Why a text can never be typed into a terminal: it holds a control
// character other than the tab and the line breaks (an escape sequence, a
// bell, a Ctrl+C), and those are never sent to a terminal. Nothing when
// every character can be typed.
std::optional<std::string> terminalTextRefusal(std::string_view text);

// What a shell is typed to enter `folder` (absolute, "~" already expanded):
// "cd " and the folder quoted so that bash, dash, zsh, fish and tcsh alike
// read it as that one word and nothing more. Each "'", "\" and "!" stands
// outside the quotes behind a backslash: fish reads "\'" inside single
// quotes as a quote that does not end them, and tcsh expands "!" even
// there. A folder that starts with "-" or "+" (a relative one) stands
// behind "./": quoted or not, cd reads it as an option ("-P", "-") or a
// place in zsh's folder stack ("+1"). Nothing when the folder holds a
// control character (a tab, a line break, an escape): no quoting keeps a
// shell's line editor from acting on those as keys.
std::optional<std::string> enterFolderCommand(std::string_view folder);

// No kind: blank text, or for an application other than a terminal text
// that is neither a path nor an address with a scheme.
std::optional<DeeplinkKind> classifyDeeplink(std::string_view text, bool isTerminal, std::string_view bundleID);

// The site label of a host: "alpha" for docs.alpha.test and alpha.co.xy.
std::string hostSiteLabel(std::string_view host);
// localhost, 127.0.0.1, 0.0.0.0 and the private 192.168. and 10. ranges.
bool isInternalHost(std::string_view host);

// The deeplink as log lines may show it: a text that starts with
// "<scheme>:" (after white space) is cut at its first "?" or "#", well
// formed or not, since a query or fragment can carry meeting passwords and
// access tokens; other text unchanged.
std::string loggableDeeplink(std::string_view text);

}  // namespace quorvale
