// Building the support mail and its diagnostics report, and handing the mail to the desktop's mail handler.
#include "settings/general/feedback_mail.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "deeplinks/deeplink_entries.h"
#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/date.h"
#include "platform/scheduler.h"
#include "platform/screens.h"
#include "platform/settings_keys.h"
#include "platform/text.h"
#include "platform/url_opener.h"
#include "platform/user_defaults.h"
#include "settings/settings_services.h"
#include "ui/pipbloom/toast_manager.h"
#include "window/defaults_manager.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// The category whose lines fire deeplinks and quote them.
constexpr std::string_view deeplinksCategoryTag = "] [deeplinks] ";

// Only a missing value becomes "Unknown"; one that is present but empty is printed as it is.
std::string unknownIfNone(const std::optional<std::string>& value) { return value.value_or("Unknown"); }

const char* trueOrFalse(bool value) { return value ? "true" : "false"; }

// One line for each display, numbered from 1, with no line break after the last. Sizes are cut to
// whole numbers and the scale is rounded: 1706.7 by 960 at scale 1.5 reads "- Display 1: 1706x960
// @2x".
std::string displayLines(const Screens& screens) {
    std::string lines;
    const std::vector<ScreenInfo> all = screens.screens();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Size size = all[i].frame.size;
        if (!lines.empty()) lines += '\n';
        lines += "- Display " + std::to_string(i + 1) + ": " +
                 std::to_string(static_cast<std::int64_t>(std::trunc(size.width))) + "x" +
                 std::to_string(static_cast<std::int64_t>(std::trunc(size.height))) + " @" +
                 std::to_string(static_cast<std::int64_t>(std::round(all[i].backingScaleFactor))) + "x";
    }
    return lines.empty() ? "- None detected" : lines;
}

// Every text a log line could show of the saved deeplinks: each as saved and
// trimmed, and an address without its query and fragment, as the deeplink
// log lines quote it.
std::vector<std::string> deeplinkTexts(const SharedList<Workspace>& workspaces) {
    std::vector<std::string> texts;
    for (const Workspace& workspace : workspaces) {
        if (!workspace.appDeeplinks) continue;
        for (const auto& [key, value] : *workspace.appDeeplinks) {
            for (std::string text : {value, text::trimmed(value), loggableDeeplink(text::trimmed(value))}) {
                // An empty text must not get in: mayReport() looks for each text inside the line,
                // and an empty one is found in every line, which would empty the report.
                if (!text.empty()) texts.push_back(std::move(text));
            }
        }
    }
    // unique() removes only neighbours that are equal, so the texts are sorted first. Repeats are
    // common, since a deeplink saved without outer spaces gives the same text saved and trimmed.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

// Decides by the whole line: one that comes from the deeplinks category, or that holds a saved
// deeplink text anywhere, is left out rather than having the text cut from it. The match is exact,
// including case.
bool mayReport(const std::string& line, const std::vector<std::string>& deeplinks) {
    if (line.find(deeplinksCategoryTag) != std::string::npos) return false;
    return std::none_of(deeplinks.begin(), deeplinks.end(),
                        [&](const std::string& deeplink) { return line.find(deeplink) != std::string::npos; });
}

// RFC 6068's header values: UTF-8, everything but the unreserved bytes
// escaped, and every line break (LF, CR or CR LF) as CR LF.
std::string encodeHeaderValue(std::string_view value) {
    std::string lines;
    lines.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            lines += "\r\n";
            // Steps over the LF of a CR LF pair so that it counts as one break: "a\r\nb" stays one
            // break, while "a\n\nb" keeps its two.
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
            lines += value[i];
        }
    }
    // The breaks are made uniform before the escaping, so that they are escaped with the rest:
    // "a\nb" ends as "a%0D%0Ab".
    return text::percentEncoded(lines);
}

// supportMailLink() puts the address into the link unescaped, so this refuses whatever could end
// the address part or need escaping there: spaces, control and non-ASCII bytes, and marks such as
// "?", "#" and "%". There must also be text on both sides of the first "@".
bool isPlainMailbox(std::string_view address) {
    const auto at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII text are negative; the cast makes them 128
        // to 255, which the upper limit then refuses.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte >= 0x7f || std::string_view("?#%<>\"\\^`{|}/").find(c) != std::string_view::npos;
    });
}

// Gives the system name and release, in the form "Linux 6.1.0", or an empty text when uname()
// fails, which linuxSystemVersion() then leaves out.
std::string kernelRelease() {
    utsname names{};
    if (::uname(&names) != 0) return {};
    return std::string(names.sysname) + " " + names.release;
}

// A file that cannot be opened reads as empty, so callers can't tell it from an empty file.
std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An os-release value: unquoted, or in double or single quotes with
// backslash escapes inside.
std::string osReleaseValue(std::string_view raw) {
    // For a value of nothing but blanks the search gives npos, and npos + 1 wraps to 0, which
    // leaves an empty text.
    raw = raw.substr(0, raw.find_last_not_of(" \t\r") + 1);
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') || raw.back() != raw.front()) {
        return std::string(raw);
    }
    std::string value;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        // A backslash gives way to the character after it, so "a\"b" in quotes becomes a"b. One
        // right before the closing quote has nothing left to escape and is kept.
        if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

}  // namespace

FeedbackMail::FeedbackMail(FeedbackMailParts parts) : parts_(std::move(parts)) {
    // diagnosticsReport() calls this without checking, and calling an empty std::function throws,
    // so a caller that gives none gets the real system's version.
    if (!parts_.systemVersion) parts_.systemVersion = linuxSystemVersion;
}

FeedbackMail::FeedbackMail(const SettingsServices& services, std::string supportEmail,
                           std::function<void(std::string)> copyToClipboard)
    : FeedbackMail(FeedbackMailParts{.defaults = services.defaults,
                                     .workspaces = services.workspaces.workspaces,
                                     .screens = services.screens,
                                     .logModule = services.logModule,
                                     .toasts = services.toasts,
                                     .urlOpener = services.urlOpener,
                                     .logger = services.logger,
                                     .scheduler = services.scheduler,
                                     .version = services.version,
                                     .build = services.build,
                                     .supportEmail = std::move(supportEmail),
                                     .systemVersion = {},
                                     .copyToClipboard = std::move(copyToClipboard)}) {}

// The filter compares the log lines with the deeplinks saved at the time of the call; the lines
// come back in the order the log module gave them.
std::vector<std::string> FeedbackMail::reportableEntries() const {
    // Ask for the whole ring: lines are left out below, and the report still
    // has the latest thirty of the others.
    std::vector<std::string> lines =
        parts_.logModule.recentEntries(tallywick::LogLevel::warning, std::nullopt, std::nullopt, std::nullopt,
                                       static_cast<std::int64_t>(parts_.logModule.maxRecentEntries()));
    const std::vector<std::string> deeplinks = deeplinkTexts(parts_.workspaces.get());
    std::erase_if(lines, [&](const std::string& line) { return !mayReport(line, deeplinks); });
    // Drops lines from the front and keeps the end of the list: with a limit of 30, 35 lines lose
    // their first 5. Without the size check a shorter list would put the end of the range before
    // its start.
    if (lines.size() > recentEntryLimit) lines.erase(lines.begin(), lines.end() - recentEntryLimit);
    return lines;
}

// Puts the report together from what the services say at the time of the call. The workspace part
// gives two counts, not names, and the log part goes through reportableEntries(). The text ends
// without a line break.
std::string FeedbackMail::diagnosticsReport() const {
    const SharedList<Workspace>& workspaces = parts_.workspaces.get();
    const auto spaceScoped = std::count_if(workspaces.begin(), workspaces.end(),
                                           [](const Workspace& workspace) { return workspace.spaceId.has_value(); });

    std::string entries;
    for (const std::string& line : reportableEntries()) entries += (entries.empty() ? "" : "\n") + line;
    // Also what the report says when lines were logged but the filter left out all of them.
    if (entries.empty()) entries = "- No recent warnings/errors captured in this app session";

    std::ostringstream report;
    report << "Quorvale Diagnostics\n"
           << "Timestamp: " << iso8601(parts_.scheduler.wallNow()) << "\n"
           << "App Version: " << unknownIfNone(parts_.version) << " (" << unknownIfNone(parts_.build) << ")\n"
           << "OS: " << parts_.systemVersion() << "\n"
           << "\n"
           << "Settings\n"
           << "- Window management enabled: " << trueOrFalse(DefaultsManager(parts_.defaults).windowManagementEnabled())
           << "\n"
           << "- Toast notifications enabled: " << trueOrFalse(parts_.toasts.isEnabled().get()) << "\n"
           << "- Drag-to-snap enabled: " << trueOrFalse(DefaultsManager(parts_.defaults).dragToSnapEnabled())
           << "\n"
           << "- Avoid system conflicts: "
           << trueOrFalse(DefaultsManager(parts_.defaults).avoidSystemConflicts()) << "\n"
           << "\n"
           << "Workspace Summary\n"
           << "- Total workspaces: " << std::to_string(workspaces.size()) << "\n"
           << "- Space-scoped workspaces: " << std::to_string(spaceScoped) << "\n"
           << "\n"
           << "Displays\n"
           << displayLines(parts_.screens) << "\n"
           << "\n"
           << "    Recent Warnings & Errors (Session)\n"
           << "    " << entries;
    return report.str();
}

// Builds the report once and offers it in two ways: as a mailto link for the desktop's mail
// handler, and, if that fails at any step, as plain text on the clipboard. Both carry the same
// body, so what the user pastes is what the mail would have held.
void FeedbackMail::sendFeedback() {
    // The handler answers later, maybe after this object is gone: the
    // answer keeps only the program's services, the mailbox and the mail.
    const LoggingService* logger = &parts_.logger;
    pipbloom::ToastManager* toasts = &parts_.toasts;
    const std::string body = std::string(bodyTemplate) + diagnosticsReport();
    // The clipboard's form of the mail, with its address and subject as readable lines and nothing
    // escaped.
    std::string mail = "To: " + parts_.supportEmail + "\nSubject: " + subject + "\n\n" + body;
    // Told also with notices switched off: the user just clicked "Contact"
    // and would otherwise see nothing happen.
    auto showFallback = [toasts, copy = parts_.copyToClipboard, mail = std::move(mail), mailbox = parts_.supportEmail] {
        // Without a clipboard function the report itself is not passed on, and the toast gives
        // just the mailbox.
        if (!copy) {
            toasts->tell(noClipboardNotice(mailbox), pipbloom::ToastStyle::error, fallbackToastDuration);
            return;
        }
        copy(mail);
        toasts->tell(copiedNotice(mailbox), pipbloom::ToastStyle::info, fallbackToastDuration);
    };

    // There is no link when the support address is not a plain mailbox; the mail handler is then
    // not asked at all.
    const std::optional<std::string> link = supportMailLink(parts_.supportEmail, subject, body);
    if (!link) {
        logger->error("Failed to construct support mail URL", serviceName, LoggingService::LogCategory::general());
        showFallback();
        return;
    }
    // Holds its own copy of the fallback, and so of the mail text, because the handler's answer
    // may come after sendFeedback() has returned.
    auto noMailProgram = [logger, showFallback] {
        logger->warning("Failed to open mail app for issue report", serviceName,
                        LoggingService::LogCategory::general());
        showFallback();
    };
    // Failure can show in two places, in the answer passed to the callback and in the value
    // returned by open(); both lead to noMailProgram().
    const bool handedOver = parts_.urlOpener.open(*link, [logger, noMailProgram](bool opened) {
        if (opened) {
            logger->info("Opened issue report email composer", serviceName, LoggingService::LogCategory::general());
        } else {
            noMailProgram();
        }
    });
    if (!handedOver) noMailProgram();
}

std::string FeedbackMail::copiedNotice(const std::string& mailbox) {
    return "No mail program opened. Report copied: mail it to " + mailbox;
}

std::string FeedbackMail::noClipboardNotice(const std::string& mailbox) { return "Email " + mailbox + " directly"; }

std::optional<std::string> supportMailLink(std::string_view address, std::string_view subject, std::string_view body) {
    if (!isPlainMailbox(address)) return std::nullopt;
    return "mailto:" + std::string(address) + "?subject=" + encodeHeaderValue(subject) +
           "&body=" + encodeHeaderValue(body);
}

// Takes PRETTY_NAME, else NAME, else "Linux". A name that is present but empty counts as missing,
// and when a key occurs twice the later line wins.
std::string osReleasePrettyName(std::string_view osRelease) {
    std::optional<std::string> pretty;
    std::optional<std::string> name;
    std::istringstream lines{std::string(osRelease)};
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first "=", so a value may hold more of them. A commented line doesn't
        // match, since its key starts with "#".
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = text::trimmed(line.substr(0, equals));
        if (key == "PRETTY_NAME") pretty = osReleaseValue(std::string_view(line).substr(equals + 1));
        if (key == "NAME") name = osReleaseValue(std::string_view(line).substr(equals + 1));
    }
    if (pretty && !pretty->empty()) return *pretty;
    if (name && !name->empty()) return *name;
    return "Linux";
}

std::string linuxSystemVersion() {
    // os-release(5): the first file that exists wins.
    std::string osRelease = readFile("/etc/os-release");
    // Goes by content: an empty first file leads on to the second just as a missing one does. If
    // both give nothing, the name falls back to "Linux".
    if (osRelease.empty()) osRelease = readFile("/usr/lib/os-release");
    std::string version = osReleasePrettyName(osRelease);
    // With PRETTY_NAME "Example 12" and kernel release 6.1.0 the result is "Example 12, Linux
    // 6.1.0"; without a kernel text the comma is left out as well.
    if (const std::string kernel = kernelRelease(); !kernel.empty()) version += ", " + kernel;
    return version;
}

}  // namespace quorvale
