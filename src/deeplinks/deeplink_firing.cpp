// Firing deeplinks: the per-application stagger, window matching, and dispatch to browsers, applications and files.
#include "deeplinks/deeplink_firing.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "logging/logging_service.h"
#include "platform/geometry.h"
#include "platform/notification_names.h"
#include "platform/text.h"
#include "restore/content_assignment.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// Built on the first call, so it exists however early a log line is written; the three log helpers
// below share this one object.
const LoggingService::LogCategory& deeplinksCategory() {
    static const LoggingService::LogCategory category("deeplinks");
    return category;
}

// Joins with ":" where the stored keys join with "|": the entry "com.example.app|2" looks for its
// window under "com.example.app:2". The snapshot map is searched by exactly this text, so both
// sides must keep the same form.
std::string windowKeyOf(const std::string& bundleID, std::int64_t windowIndex) {
    return bundleID + ":" + std::to_string(windowIndex);
}

// Whether the code point starting at byte `i` is a letter.
bool letterAt(std::string_view s, std::size_t i) {
    // ICU's macro works on 32-bit offsets and moves the offset past the code point it reads, so it
    // gets a copy of `i`. It sets `c` negative for bytes that are not well-formed UTF-8, and those
    // count as no letter.
    auto offset = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(s.data(), offset, static_cast<std::int32_t>(s.size()), c);
    return c >= 0 && u_isalpha(c);
}

}  // namespace

// The object has to be owned by a shared_ptr: fireDeeplinks takes weak_from_this() for its delayed
// tasks, and without an owner that pointer would be empty and the tasks would do nothing.
std::shared_ptr<DeeplinkFiring> DeeplinkFiring::make(DeeplinkFiringParts parts) {
    return std::shared_ptr<DeeplinkFiring>(new DeeplinkFiring(std::move(parts)));
}

// The probes are built from the member `parts_`, since the parameter has been moved from by then.
// Members are initialised in the order the class declares them, so `parts_` has to stay declared
// before `probes_`.
DeeplinkFiring::DeeplinkFiring(DeeplinkFiringParts parts)
    : parts_(std::move(parts)), probes_(parts_.accessibility, parts_.applications, parts_.scheduler, parts_.logger) {}

// Reads the handoff without changing it. It has to be asked before the same handoff is moved into
// dispatch, which takes the snapshot and the texts out of it.
std::string DeeplinkFiring::scheduleSummary(const DeeplinkHandoff& handoff, double delaySeconds) const {
    return deeplinkScheduleSummary(deeplinkEntries(handoff.deeplinks), handoff.windowSnapshot, delaySeconds);
}

void DeeplinkFiring::dispatch(DeeplinkHandoff handoff) {
    // Each move takes a different member of the handoff, so the order in which the arguments are
    // evaluated does not matter. The deeplinks are only read, to build the ordered entries.
    fireDeeplinks(deeplinkEntries(handoff.deeplinks), std::move(handoff.windowSnapshot), handoff.workspace.id,
                  std::move(handoff.toast.text), std::move(handoff.intendedFrontmostBundleID), handoff.toast.duration,
                  std::move(handoff.sortedWindowInfos));
}

void DeeplinkFiring::debug(const std::string& message) const {
    parts_.logger.debug(message, WorkspaceService::serviceName, deeplinksCategory());
}
void DeeplinkFiring::info(const std::string& message) const {
    parts_.logger.info(message, WorkspaceService::serviceName, deeplinksCategory());
}
void DeeplinkFiring::warning(const std::string& message) const {
    parts_.logger.warning(message, WorkspaceService::serviceName, deeplinksCategory());
}

// The running applications are asked for on each call, so a firing sees what runs at its own
// moment and not what ran when it was scheduled. Where several processes share an identifier, the
// first one listed is taken.
std::optional<RunningApplication> DeeplinkFiring::runningApplication(const std::string& bundleID) const {
    for (RunningApplication& app : parts_.applications.runningApplications()) {
        if (app.bundleIdentifier == bundleID) return std::move(app);
    }
    return std::nullopt;
}

// A failed read and a value that is not text both give the placeholder, so callers need no error
// path.
std::string DeeplinkFiring::titleOf(const AXElement& window) const {
    AXAttributeValue value;
    if (parts_.accessibility.copyAttributeValue(window, ax::title, value) == AXError::success) {
        if (const std::string* title = value.asString()) return *title;
    }
    return "<no title>";
}

// Only "~" alone and a leading "~/" are expanded; "~name/x" comes back unchanged. With the home
// folder "/home/u", "~/work" loses its first character and becomes "/home/u/work".
std::string DeeplinkFiring::expandedHome(const std::string& path) const {
    if (path == "~") return parts_.homeFolder;
    if (path.rfind("~/", 0) == 0) return parts_.homeFolder + path.substr(1);
    return path;
}

// Logs the window order, then posts one task per usable entry, and after them the toast and the
// settling step. Entries of one application are staggerSeconds apart, while different applications
// start side by side. For entries A, A, B and a stagger of s, A fires at 0 and s and B at 0; the
// offsets end at 2s and s, so settling comes at 2s and the toast toastAfterSeconds later.
void DeeplinkFiring::fireDeeplinks(std::vector<DeeplinkEntry> entries,
                                   std::map<std::string, AXElement> windowElements, std::optional<Uuid> workspaceID,
                                   std::string toastMessage, std::optional<std::string> frontmostBundleID,
                                   double toastDuration, std::vector<WindowInfo> windows) {
    const MonoTime startedAt = parts_.scheduler.now();

    // A set, so an application with several entries has its windows listed once. This loop only
    // feeds the log; an application that is not running is noted and does not hold up its entries.
    std::set<std::string> bundleIDs;
    for (const DeeplinkEntry& entry : entries) bundleIDs.insert(entry.bundleID);
    for (const std::string& bundleID : bundleIDs) {
        const auto app = runningApplication(bundleID);
        if (!app) {
            debug("\U0001F517 AX window order at fire time \u2014 " + bundleID + ": NOT RUNNING");
            continue;
        }
        std::string list;
        const std::vector<AXElement> found = probes_.findAllWindowElements(app->pid, bundleID);
        for (std::size_t i = 0; i < found.size(); ++i) {
            list += (i == 0 ? "" : ", ") + ("[" + std::to_string(i) + "] ") + titleOf(found[i]);
        }
        debug("\U0001F517 AX window order at fire time \u2014 " + bundleID + ": " + (found.empty() ? "(none)" : list));
    }

    std::map<std::string, double> offsets;
    // The delayed tasks hold a weak pointer, so they do not keep this object alive; a task that
    // comes due after its end finds nothing to lock and does nothing.
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    // One read-only snapshot serves every task instead of a copy for each, and lives until the
    // last task that holds it is gone.
    auto shared = std::make_shared<const std::map<std::string, AXElement>>(std::move(windowElements));
    for (const DeeplinkEntry& entry : entries) {
        const std::string text = entry.normalizeDeeplinkScheme();
        // The kind is settled here and travels with the task. An entry without one is skipped
        // before its offset is counted, so it leaves no gap in its application's stagger.
        auto kind = classifyDeeplink(text, isTerminalApplication(entry.bundleID, parts_.applications), entry.bundleID);
        if (!kind) {
            warning("\U0001F517 [" + entry.key + "] could not classify '" + loggableDeeplink(text) + "' \u2014 skipping");
            continue;
        }
        // A missing key starts at 0, so an application's first entry fires without delay. What
        // stays in the map is the next free slot, one stagger past the last entry.
        const double offset = offsets[entry.bundleID];
        offsets[entry.bundleID] = offset + staggerSeconds;
        parts_.scheduler.postAfter(fromSeconds(offset), [weak, entry, kind = std::move(*kind), shared, workspaceID,
                                                         offset] {
            if (const auto self = weak.lock()) self->fireDeeplink(entry, kind, *shared, workspaceID, offset);
        });
    }
    debug("\U0001F517 All deeplinks scheduled (staggered per-app)");

    // The application with the most entries sets the end. With no usable entry this stays 0, and
    // the toast and the settling step are still posted.
    double largest = 0;
    for (const auto& [bundleID, offset] : offsets) largest = std::max(largest, offset);
    // Each application's last entry fires at its last offset, the next slot after it.
    if (!offsets.empty()) lastSlotAt_ = std::max(lastSlotAt_, startedAt + fromSeconds(largest - staggerSeconds));
    // The toast holds no reference to this: it shows even when the rest is gone.
    parts_.scheduler.postAfter(fromSeconds(largest + toastAfterSeconds),
                               [finishToast = parts_.finishToast, toastMessage = std::move(toastMessage), toastDuration] {
                                   if (finishToast) finishToast(toastMessage, toastDuration);
                               });
    // Runs one stagger after the last firing of the busiest application, so that the deeplinks
    // have been fired before windows are settled. It is left out when there is neither an
    // application to bring to the front nor a window to place.
    if (frontmostBundleID || !windows.empty()) {
        parts_.scheduler.postAfter(fromSeconds(largest), [weak, windows = std::move(windows), shared,
                                                          frontmostBundleID = std::move(frontmostBundleID),
                                                          startedAt] {
            if (const auto self = weak.lock()) self->settleAfterDeeplinks(windows, *shared, frontmostBundleID, startedAt);
        });
    }
}

// Runs when the entry's slot comes. The window search goes first, because it may find that the
// target is already shown, and then nothing is fired; otherwise it has raised the best window it
// could find and the dispatch by kind follows.
void DeeplinkFiring::fireDeeplink(const DeeplinkEntry& entry, const DeeplinkKind& kind,
                                  const std::map<std::string, AXElement>& windowElements,
                                  const std::optional<Uuid>& workspaceID, double offset) {
    const std::string windowKey = windowKeyOf(entry.bundleID, entry.windowIndex);
    std::optional<AXElement> element;
    if (const auto it = windowElements.find(windowKey); it != windowElements.end()) element = it->second;
    const auto application = runningApplication(entry.bundleID);
    if (matchDeeplinkWindow(entry, kind, windowKey, element, application)) return;

    const std::string text = entry.normalizeDeeplinkScheme();
    // The two differ only where a chat application's web link was rewritten into its own scheme.
    // Both go through loggableDeeplink, since either may carry a query or fragment that must not
    // reach the log.
    if (text != entry.raw) {
        debug("\U0001F517 [" + entry.key + "] scheme normalized: '" + loggableDeeplink(entry.raw) + "' \u2192 '" +
              loggableDeeplink(text) + "'");
    }
    debug("\U0001F517 Firing deeplink [" + entry.key + "] (+" + formatFixed(offset, 1) + "s): " + loggableDeeplink(text));

    using Case = DeeplinkKind::Case;
    switch (kind.kind) {
        case Case::browserURL:
            // Dereferences `url` unchecked, here and in the next case: whoever builds a kind with
            // one of the two URL cases has to fill it.
            openBrowserURL(entry, *kind.url, element);
            break;
        case Case::appURL: {
            // matchDeeplinkWindow returns before its own title search when the snapshot holds the
            // window, so the title is tried here too. A raised window has already activated its
            // application; without one, a running application is brought forward by itself. The
            // address is fired either way.
            const auto hint = deeplinkTitleHint(entry.raw);
            const bool raised = hint && raiseWindowTitled(entry.bundleID, *hint);
            if (!raised && application) parts_.applications.activate(application->pid);
            openURLWithApp(entry, *kind.url);
            break;
        }
        case Case::terminalCwd: {
            // The home folder is put in first, because inside the quotes of the command a shell
            // would not expand "~". The shown text keeps the short form: for "~/my dir" the user
            // sees "cd ~/my dir" while the command holds the full folder, quoted.
            const std::optional<std::string> command = enterFolderCommand(expandedHome(kind.payload));
            const std::string shown = "cd " + kind.payload;
            // Decided before the terminal is activated, so a refused folder does not bring a
            // terminal to the front with nothing to type. The user is told, as the log alone would
            // not reach them.
            if (!command) {
                warning("\U0001F517 [" + entry.key +
                        "] the folder holds a control character, which a shell would take as a key \u2014 not sent");
                tellNotTyped(entry.bundleID, TerminalText{{}, shown, {}},
                             "its folder name holds a control character");
                break;
            }
            activateTerminalApp(entry);
            debug("\U0001F517 [" + entry.key + "] terminal command \u2192 '" + *command + "'");
            dispatchTerminalText(entry.bundleID, TerminalText{*command, shown, {}});
            break;
        }
        case Case::terminalCommand:
            runTerminalDeeplink(entry, kind.payload, workspaceID);
            break;
        case Case::filePath:
            openPathWithApp(entry, kind.payload);
            break;
    }
}

// Looks for the entry's window in three steps: the snapshot element, a title match, then the live
// window at the stored index. True means that the target is already shown and nothing is to be
// fired. That happens in two cases only: the snapshot window's title shows the path, or a title
// matches in an application that is no terminal.
bool DeeplinkFiring::matchDeeplinkWindow(const DeeplinkEntry& entry, const DeeplinkKind& kind,
                                         const std::string& windowKey, const std::optional<AXElement>& element,
                                         const std::optional<RunningApplication>& application) {
    // A file manager opens a folder it shows already once more, as a tab or
    // a window of its own: a path is looked for in the titles first.
    std::optional<std::string> path;
    if (kind.kind == DeeplinkKind::Case::filePath) path = expandedHome(kind.payload);
    if (element) {
        const std::string title = titleOf(*element);
        const AXError error = parts_.accessibility.performAction(*element, ax::raiseAction);
        // Only a file path can count as shown here, so for an address or a command a snapshot hit
        // merely raises the window and the dispatch goes on. A failed raise is logged and does not
        // change the answer.
        const bool shown = path && titleShowsPath(title, *path);
        debug("\U0001F517 [" + entry.key + "] snapshot HIT '" + windowKey + "' window='" + title + "' (AXRaise err=" +
              std::to_string(static_cast<int>(error)) + ") \u2014 " +
              (shown ? "it shows the path, skipped dispatch" : "proceeding to dispatch"));
        return shown;
    }
    debug("\U0001F517 [" + entry.key + "] snapshot miss for '" + windowKey + "' (app running: " +
          (application ? "true" : "false") + ") \u2014 trying title-match then live AX");
    if (const auto hint = deeplinkTitleHint(entry.raw)) {
        // A lambda, so that the search, which raises a window as its side effect, runs only once
        // the application is known to be running. A path needs the stricter comparison of
        // titleShowsPath; other text goes by its title hint.
        const auto raised = [&] {
            return path ? raiseWindowShowingPath(entry.bundleID, *path) : raiseWindowTitled(entry.bundleID, *hint);
        };
        if (application && raised()) {
            // A terminal window with a fitting title does not show that the command has run in it,
            // so the text still has to be typed; for other applications the raised window is the
            // goal itself.
            if (!isTerminalApplication(entry.bundleID, parts_.applications)) {
                debug("\U0001F517 [" + entry.key + "] title-match HIT for '" + *hint +
                      "' \u2014 raised existing window, skipped dispatch");
                return true;
            }
            debug("\U0001F517 [" + entry.key + "] title-match HIT for '" + *hint +
                  "' \u2014 raised terminal window, proceeding to dispatch");
            return false;
        }
        debug("\U0001F517 [" + entry.key + "] title-match MISS for '" + *hint + "' \u2014 falling through to live AX");
    }
    if (!application) {
        debug("\U0001F517 [" + entry.key + "] app not running \u2014 dispatch will launch it");
        return false;
    }
    const std::vector<AXElement> windows = probes_.findAllWindowElements(application->pid, entry.bundleID);
    // Counted as a signed number to compare with the signed index. With 2 windows the indexes 0
    // and 1 pass, while 2 and -1 are turned away here, which is what makes the cast to an unsigned
    // index below valid.
    const auto count = static_cast<std::int64_t>(windows.size());
    if (entry.windowIndex < 0 || count <= entry.windowIndex) {
        warning("\U0001F517 [" + entry.key + "] no window at idx " + std::to_string(entry.windowIndex) + " (" +
                std::to_string(count) + " available) \u2014 dispatch may target wrong window");
        return false;
    }
    // Raising orders the window within its application and activating brings the application
    // forward; both are needed for the dispatch to meet this window in front.
    parts_.accessibility.performAction(windows[static_cast<std::size_t>(entry.windowIndex)], ax::raiseAction);
    parts_.applications.activate(application->pid);
    debug("\U0001F517 [" + entry.key + "] live AX idx " + std::to_string(entry.windowIndex) + "/" +
          std::to_string(count) + " \u2014 firing dispatch");
    return false;
}

// Compares without regard to case and looks at what follows the text, so that a longer name is not
// taken for a shorter one: "general" fits "General | Team" but neither "general-chat" nor
// "generals".
bool DeeplinkFiring::raiseWindowTitled(const std::string& bundleID, const std::string& text) {
    const std::string needle = text::lowercased(text);
    return raiseFirstWindow(bundleID, text, [&needle](const std::string& title) {
        const std::string lowered = text::lowercased(title);
        const std::size_t at = lowered.find(needle);
        // An empty text would be found at position 0 of every title, so it is turned away
        // explicitly.
        if (needle.empty() || at == std::string::npos) return false;
        const std::size_t after = at + needle.size();
        // The end of the title is tested first, which keeps the index in range. letterAt decodes a
        // whole code point, so an accented letter counts as well: "caf" does not fit "café".
        return after >= lowered.size() || (lowered[after] != '-' && !letterAt(lowered, after));
    });
}

bool DeeplinkFiring::raiseWindowShowingPath(const std::string& bundleID, const std::string& path) {
    return raiseFirstWindow(bundleID, path, [&path](const std::string& title) { return titleShowsPath(title, path); });
}

// Shared by both title searches: takes the first window that `matches` accepts, raises it and
// activates the application. Windows whose title cannot be read are passed over. True says that a
// window matched; the result of the raise is not looked at.
bool DeeplinkFiring::raiseFirstWindow(const std::string& bundleID, const std::string& text,
                                      const std::function<bool(const std::string& title)>& matches) {
    const auto app = runningApplication(bundleID);
    if (!app) return false;
    for (const AXElement& window : probes_.findAllWindowElements(app->pid, bundleID)) {
        AXAttributeValue value;
        if (parts_.accessibility.copyAttributeValue(window, ax::title, value) != AXError::success) continue;
        // The pointer refers into `value`, which lives for this one turn of the loop, so the title
        // must not be kept beyond it.
        const std::string* title = value.asString();
        if (!title || !matches(*title)) continue;
        parts_.accessibility.performAction(window, ax::raiseAction);
        parts_.applications.activate(app->pid);
        debug("\U0001F517 Raised window titled '" + *title + "' for '" + text + "' in " + bundleID);
        return true;
    }
    debug("\U0001F517 No window found with '" + text + "' in title for " + bundleID + " \u2014 will fire URL");
    return false;
}

// The warnings are for the log and stop nothing; a plain http address on an internal host gets the
// first one only. The address is opened unless a window already shows its host or site. Paths are
// not compared, so another page of the same host counts as present.
void DeeplinkFiring::openBrowserURL(const DeeplinkEntry& entry, const DeeplinkUrl& url,
                                    const std::optional<AXElement>& element) {
    if (url.scheme == "http") {
        warning("\U0001F517 [" + entry.key + "] Restoring non-https URL '" + loggableDeeplink(entry.raw) +
                "' \u2014 verify this is intentional");
    } else if (isInternalHost(url.host)) {
        warning("\U0001F517 [" + entry.key + "] Restoring internal URL '" + loggableDeeplink(entry.raw) +
                "' \u2014 verify this is intentional");
    }
    const auto [present, detail] = browserHasMatchingWindow(element, entry.bundleID, url);
    debug("\U0001F517 [" + entry.key + "] browser content check \u2192 " + (present ? "PRESENT" : "ABSENT") + " (" +
          detail + ")");
    if (!present) openURLWithApp(entry, url);
}

// Tries the snapshot window first, then every live window of the application. The second half of
// the answer says for the log where the match was found, or why there was none. This only reads
// attributes and raises nothing.
std::pair<bool, std::string> DeeplinkFiring::browserHasMatchingWindow(const std::optional<AXElement>& element,
                                                                      const std::string& bundleID,
                                                                      const DeeplinkUrl& url) {
    std::string host = url.host;
    if (host.rfind("www.", 0) == 0) host = host.substr(4);
    const std::string site = hostSiteLabel(host);
    if (element) {
        if (const auto match = browserWindowMatch(*element, host, site)) return {true, "snapshot-element via " + *match};
    }
    const auto app = runningApplication(bundleID);
    if (!app) return {false, "app not running"};
    const std::vector<AXElement> windows = probes_.findAllWindowElements(app->pid, bundleID);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (const auto match = browserWindowMatch(windows[i], host, site)) {
            return {true, "window[" + std::to_string(i) + "] via " + *match};
        }
    }
    return {false, "checked " + std::to_string(windows.size()) + " windows (url/doc/title), no match for '" + host + "'"};
}

// Asks the window for its address, then its document, and falls back on its title. The first of
// the two attributes that holds text decides: if its host differs, the title is not consulted,
// since a page may well mention another site. An attribute that is unreadable or not text passes
// the question on.
std::optional<std::string> DeeplinkFiring::browserWindowMatch(const AXElement& window, const std::string& host,
                                                              const std::string& site) const {
    for (const auto& [attribute, label] : {std::pair<const char*, const char*>{"AXURL", "kAXURLAttribute"},
                                           std::pair<const char*, const char*>{ax::document, "AXDocument"}}) {
        AXAttributeValue value;
        if (parts_.accessibility.copyAttributeValue(window, attribute, value) != AXError::success) continue;
        const std::string* text = value.asString();
        if (!text) continue;
        const auto parsed = DeeplinkUrl::parse(*text);
        // Text that does not parse as an address with a host is compared whole, so
        // "alpha.test/page" without a scheme still matches the host "alpha.test".
        std::string shown = parsed && !parsed->host.empty() ? parsed->host : *text;
        if (shown.rfind("www.", 0) == 0) shown = shown.substr(4);
        // Tested both ways round, so a subdomain and its parent match whichever side has the
        // longer name: "docs.alpha.test" fits a window at "alpha.test", and the reverse.
        if (text::containsIgnoringCase(host, shown) || text::containsIgnoringCase(shown, host)) {
            return std::string(label) + " host='" + shown + "'";
        }
        return std::nullopt;
    }
    AXAttributeValue value;
    if (parts_.accessibility.copyAttributeValue(window, ax::title, value) != AXError::success) return std::nullopt;
    const std::string* title = value.asString();
    // An empty site label would be contained in every title, so it counts as no match. Otherwise
    // the label is enough: "alpha" fits the title "Alpha Docs".
    if (!title || site.empty() || !text::containsIgnoringCase(*title, site)) return std::nullopt;
    return "title='" + *title + "' \u2287 '" + site + "'";
}

// The system's default handler is used only when opening with the entry's own application reports
// failure, so the address is handed over successfully at most once by the first route and never by
// both.
void DeeplinkFiring::openURLWithApp(const DeeplinkEntry& entry, const DeeplinkUrl& url) {
    if (parts_.opener.openWithApplication(entry.bundleID, url.text)) {
        debug("\U0001F517 [" + entry.key + "] opened with " + entry.bundleID);
        return;
    }
    parts_.opener.openWithDefault(url.text);
    debug("\U0001F517 [" + entry.key + "] " + entry.bundleID + " not found \u2014 fell back to system default");
}

void DeeplinkFiring::openPathWithApp(const DeeplinkEntry& entry, const std::string& path) {
    // No shell takes part in this route, so "~" has to be expanded before the opener gets the
    // path.
    const std::string expanded = expandedHome(path);
    if (parts_.opener.openWithApplication(entry.bundleID, expanded)) {
        debug("\U0001F517 [" + entry.key + "] opened path '" + expanded + "' with " + entry.bundleID);
        return;
    }
    parts_.opener.openWithDefault(expanded);
    debug("\U0001F517 [" + entry.key + "] " + entry.bundleID + " not found \u2014 opened path with system default");
}

// A title shows a path when the whole path, or its last component, stands alone between separators
// or the ends of the title. For "/home/u/notes/", "notes - Files" matches and "my notes - Files"
// does not, as only a blank stands before the name. Case counts here.
bool titleShowsPath(std::string_view title, std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // The root "/" keeps its one slash through the trimming, so its last component is empty.
    // standsAlone refuses empty text, and the root can then match only as "/" itself.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    static constexpr std::string_view separators[] = {" - ", " \u2014 ", " \u2013 "};
    const auto separatorEndsAt = [&](std::size_t end) {
        return std::any_of(std::begin(separators), std::end(separators), [&](std::string_view separator) {
            // The length test comes first because the subtraction is unsigned: near the start of
            // the title it would wrap around and substr would throw. The separators differ in byte
            // length, so each is measured by itself.
            return end >= separator.size() && title.substr(end - separator.size(), separator.size()) == separator;
        });
    };
    const auto separatorStartsAt = [&](std::size_t start) {
        return std::any_of(std::begin(separators), std::end(separators), [&](std::string_view separator) {
            return title.substr(start).starts_with(separator);
        });
    };
    // A separator inside the name is the name's own: every place it stands is tried.
    const auto standsAlone = [&](std::string_view part) {
        if (part.empty()) return false;
        // Goes on one byte after each failed place. In "notes old - notes" the first "notes" is
        // followed by " old" and fails; the second stands after " - " at the end of the title and
        // matches.
        for (std::size_t at = title.find(part); at != std::string_view::npos; at = title.find(part, at + 1)) {
            const std::size_t end = at + part.size();
            if ((at == 0 || separatorEndsAt(at)) && (end == title.size() || separatorStartsAt(end))) return true;
        }
        return false;
    };
    return standsAlone(path) || standsAlone(name);
}

// Lists both kinds of keys side by side, so the log shows which entries have a window in the
// snapshot: the entry "com.example.app|0" belongs to the snapshot key "com.example.app:0".
std::string deeplinkScheduleSummary(const std::vector<DeeplinkEntry>& entries,
                                    const std::map<std::string, AXElement>& windowElements, double delay) {
    std::string keys;
    for (const DeeplinkEntry& entry : entries) keys += (keys.empty() ? "" : ", ") + entry.key;
    std::string windowKeys;
    for (const auto& [key, element] : windowElements) windowKeys += (windowKeys.empty() ? "" : ", ") + key;
    return "\U0001F517 Deeplinks scheduled (" + std::to_string(entries.size()) + " total, firing in " +
           formatNumber(delay) + "s): " + keys + " | snapshot keys: [" + windowKeys + "]";
}

}  // namespace quorvale
