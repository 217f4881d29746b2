// The support mail of the General page's "Contact" button and the diagnostics report it carries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/published.h"
#include "platform/shared_list.h"
#include "workspaces/workspace.h"

namespace quorvale {

class LoggingService;
class Scheduler;
class Screens;
class UrlOpener;
class UserDefaults;
struct SettingsServices;

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

namespace tallywick {
class Tallywick;
}  // namespace tallywick

// What the support mail reads and where it goes. The references must outlive
// the mail object and any answer of the mail handler still to come.
struct FeedbackMailParts {
    UserDefaults& defaults;
    // The saved workspaces (counted, and their deeplinks kept out of the report).
    const Published<SharedList<Workspace>>& workspaces;
    const Screens& screens;
    const tallywick::Tallywick& logModule;
    pipbloom::ToastManager& toasts;
    UrlOpener& urlOpener;
    const LoggingService& logger;
    // Its wall clock stamps the report.
    Scheduler& scheduler;
    // None when unknown.
    std::optional<std::string> version;
    std::optional<std::string> build;
    // The mailbox the mail goes to, without the mail scheme.
    std::string supportEmail;
    // The operating system as the report names it; linuxSystemVersion by default.
    std::function<std::string()> systemVersion;
    // Replaces what the desktop's clipboard holds with this plain text; none
    // where there is no clipboard.
    std::function<void(std::string)> copyToClipboard = {};
};

// The "Contact" button's mail: a new, unsent message to the support mailbox
// in the user's mail program, with a fill-in template and a plain-text
// diagnostics report of the running program. The program sends nothing
// itself. Main thread.
class FeedbackMail {
public:
    static constexpr const char* serviceName = "GeneralSettingsView";
    static constexpr const char* subject = "Quorvale Bug Report";
    static constexpr const char* bodyTemplate =
        "Please describe the issue:\n\n\nSteps to reproduce:\n\n1. \n\n2. \n\n3. \n\n\nExpected result:\n\n\n"
        "Actual result:\n\n\nAdditional context (optional):\n\n\n---\n\n";
    // How many of the latest warnings and errors the report carries.
    static constexpr int recentEntryLimit = 30;
    // How long the "write to us directly" toast stays.
    static constexpr double fallbackToastDuration = 4.0;

    explicit FeedbackMail(FeedbackMailParts parts);
    // Over the running program's services, to the given mailbox.
    FeedbackMail(const SettingsServices& services, std::string supportEmail,
                 std::function<void(std::string)> copyToClipboard = {});

    // The report, lines joined by line feeds, without one at the end: the
    // version, the operating system, four switches, the workspace counts,
    // the displays in points and the session's latest warnings and errors.
    //
    // It never carries a workspace's deeplink (they can hold meeting
    // passwords, tokens and shell commands): lines of the "deeplinks"
    // category, which fires them, are left out, and so is every line that
    // holds a saved deeplink text, or the part of an address the deeplink
    // log lines show. The report then has the latest 30 of the rest. No side
    // effects.
    std::string diagnosticsReport() const;

    // Hands the mail's address to the desktop's mail handler. When none takes
    // it (many desktops have no mail program), logs one warning and puts the
    // whole mail on the clipboard as plain text ("To:" and "Subject:" lines,
    // a blank line, the template and the report), saying so in a toast for
    // 4 s (copiedNotice); without a clipboard the toast says "Email
    // <mailbox> directly". The toast shows also while notices are switched
    // off: it answers the user's click.
    void sendFeedback();

    // The toasts' words, short enough for a toast's one line.
    static std::string copiedNotice(const std::string& mailbox);
    static std::string noClipboardNotice(const std::string& mailbox);

    // The lines of the log module's ring that the report may carry, oldest
    // first, at most recentEntryLimit.
    std::vector<std::string> reportableEntries() const;

private:
    FeedbackMailParts parts_;
};

// A mail link (RFC 6068) to `address` with a subject and a body: every byte
// of the subject and the body other than the unreserved ones (letters,
// digits, "-", ".", "_", "~") is percent-encoded as UTF-8, so "+", "&", "=",
// "#" and "%" reach the mail program as typed, a blank as "%20", and each
// line break as "%0D%0A" as RFC 6068 asks. None for an empty address or one
// that is not a plain mailbox ("name@host" without blanks, "?", "#" or "%").
std::optional<std::string> supportMailLink(std::string_view address, std::string_view subject, std::string_view body);

// The operating system as a person names it: the distribution's PRETTY_NAME
// from os-release, and the kernel's release, e.g.
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
std::string linuxSystemVersion();
// PRETTY_NAME of an os-release text (quotes and escapes removed), else its
// NAME, else "Linux".
std::string osReleasePrettyName(std::string_view osRelease);

}  // namespace quorvale
