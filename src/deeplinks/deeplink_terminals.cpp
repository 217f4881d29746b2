// Terminal deeplinks: session ids and the running-session check, then the text typed or sent with the terminal's own tool.
#include <algorithm>

#include "deeplinks/deeplink_firing.h"
#include "deeplinks/session_marker.h"
#include "deeplinks/terminal_shell.h"
#include "platform/shown_name.h"
#include "platform/text.h"

namespace quorvale {

namespace {

bool isWezTerm(const std::string& bundleID) {
    return bundleID == "com.github.wez.wezterm" || bundleID == "org.wezfurlong.wezterm";
}

constexpr double kToolLookSeconds = 0.2;

// The text as lines to type: every line break ("\r\n", "\r" or "\n")
// one "\n", NUL characters gone, and no line breaks at the end, since the
// last line is ended by the Return that follows every text.
std::string terminalLines(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') continue;
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines += '\n';
            continue;
        }
        lines += c;
    }
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

// The text's first `length` characters as a notice shows a command, and
// "…" when there is more.
std::string shortenedCommand(std::string_view text, std::size_t length) {
    std::string head;
    for (std::size_t shown = 0; shown < length && !text.empty(); ++shown) {
        const std::string character = text::firstCharacter(text);
        if (character.empty()) break;
        head += character;
        text.remove_prefix(character.size());
    }
    return shownCommand(head) + (text.empty() ? "" : "\u2026");
}

}  // namespace

std::string deeplinkSessionID(const std::optional<Uuid>& workspaceID, std::int64_t windowIndex) {
    const std::string prefix = workspaceID ? workspaceID->uuidString().substr(0, 8) : "ws";
    return prefix + "_" + std::to_string(windowIndex);
}

TerminalDelivery terminalDelivery(const std::string& bundleID, const Applications& applications) {
    if (isWezTerm(bundleID)) return TerminalDelivery::tool;
    const auto& ids = terminalBundleIDs();
    if (std::find(ids.begin(), ids.end(), bundleID) != ids.end()) return TerminalDelivery::keystrokes;
    const auto installed = applications.installedApplication(bundleID);
    return installed && saysTerminalEmulator(*installed) ? TerminalDelivery::keystrokes : TerminalDelivery::none;
}

std::optional<std::string> deeplinkNeverFiresReason(const std::string& bundleID, const std::string& text,
                                                    const Applications& applications) {
    const DeeplinkEntry entry{bundleID + "|0", bundleID, 0, text::trimmedBlanks(text)};
    if (entry.raw.empty()) return "the value is blank";
    const bool terminal = isTerminalApplication(bundleID, applications);
    if (!classifyDeeplink(entry.normalizeDeeplinkScheme(), terminal, bundleID)) {
        return "'" + bundleID + "' is not a terminal here, and the value is neither a path nor an address with a scheme";
    }
    if (terminal && terminalDelivery(bundleID, applications) == TerminalDelivery::none) {
        return "'" + bundleID + "' is a terminal that text cannot be sent to";
    }
    if (terminal) return terminalTextRefusal(entry.raw);
    return std::nullopt;
}

bool DeeplinkFiring::isSessionActive(const std::string& executable, const std::string& sessionID) const {
    // The whole environment entry must match: session "_1" is not "_12".
    const std::string marker = std::string(sessionMarkerName) + "=" + sessionID;
    for (const pid_t pid : parts_.processes.processesNamed(executable)) {
        const auto environment = parts_.processes.environment(pid);
        if (environment && std::find(environment->begin(), environment->end(), marker) != environment->end()) {
            return true;
        }
    }
    return false;
}

void DeeplinkFiring::runTerminalDeeplink(const DeeplinkEntry& entry, const std::string& command,
                                         const std::optional<Uuid>& workspaceID) {
    const std::string sessionID = deeplinkSessionID(workspaceID, entry.windowIndex);
    TerminalText text{terminalLines(command), command, {}};
    // The marker goes before the last line's last command, once it is
    // known which shell reads it.
    std::string executable = sessionExecutable(text.lines);
    if (!executable.empty()) text.sessionID = sessionID;
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    auto deliver = [weak, entry, text = std::move(text)] {
        const auto self = weak.lock();
        if (!self) return;
        self->activateTerminalApp(entry);
        self->debug("\U0001F517 [" + entry.key + "] terminal command \u2192 '" + text.lines + "'");
        self->dispatchTerminalText(entry.bundleID, text);
    };
    if (executable.empty()) {
        deliver();
        return;
    }
    // Reading every process's environment may take a while: never on the main thread.
    Scheduler& scheduler = parts_.scheduler;
    scheduler.runInBackground(
        [weak, &scheduler, entry, sessionID, executable = std::move(executable), deliver = std::move(deliver)] {
            const auto self = weak.lock();
            if (!self) return;
            const bool active = self->isSessionActive(executable, sessionID);
            scheduler.post([weak, entry, sessionID, executable, active, deliver] {
                const auto later = weak.lock();
                if (!later) return;
                if (active) {
                    later->debug("\U0001F517 [" + entry.key + "] Quorvale session '" + sessionID + "' active for '" +
                                 executable + "' \u2014 skipping");
                    return;
                }
                deliver();
            });
        },
        "deeplink session check");
}

void DeeplinkFiring::activateTerminalApp(const DeeplinkEntry& entry) {
    const auto app = runningApplication(entry.bundleID);
    if (!app) return;
    parts_.applications.activate(app->pid);
    debug("\U0001F517 [" + entry.key + "] activated '" + entry.bundleID + "' for terminal focus routing");
}

void DeeplinkFiring::dispatchTerminalText(const std::string& bundleID, TerminalText text) {
    // Each line is typed as a command of its own, as a user typing the
    // text would: a line break is the Return that ends a command.
    text.lines = terminalLines(text.lines);
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    switch (terminalDelivery(bundleID, parts_.applications)) {
        case TerminalDelivery::tool:
            parts_.scheduler.postAfter(fromSeconds(toolDelaySeconds), [weak, bundleID, text] {
                // The tool sends to the pane it finds active, whose shell
                // is not known here: the marker takes the sh family's form.
                std::string keys = text.sessionID.empty()
                                       ? text.lines
                                       : sessionTaggedCommand(text.lines, text.sessionID, ShellFamily::bourne);
                std::replace(keys.begin(), keys.end(), '\n', '\r');
                if (const auto self = weak.lock()) self->runWezTermSendText(bundleID, keys + "\r", text);
            });
            return;
        case TerminalDelivery::keystrokes:
            typeOnceSettled(bundleID, std::move(text), focusRounds);
            return;
        case TerminalDelivery::none:
            warning("\U0001F517 [" + bundleID + "] no inject API available \u2014 command not sent");
            tellNotTyped(bundleID, text, "it takes no typed text");
            return;
    }
}

void DeeplinkFiring::tellNotTyped(const std::string& bundleID, const TerminalText& text,
                                  const std::string& reason) const {
    if (!parts_.failureNotice) return;
    std::string name = bundleID;
    if (const auto running = runningApplication(bundleID); running && !running->localizedName.empty()) {
        name = running->localizedName;
    } else if (const auto installed = parts_.applications.installedApplication(bundleID);
               installed && !installed->localizedName.empty()) {
        name = installed->localizedName;
    }
    parts_.failureNotice("\"" + shortenedCommand(text.shown, noticeCommandLength) + "\" not typed into " +
                             shownName(name) + ": " + reason,
                         noticeSeconds);
}

std::optional<RunningApplication> DeeplinkFiring::terminalToTypeInto(const std::string& bundleID,
                                                                     const TerminalText& text) const {
    auto app = runningApplication(bundleID);
    if (!app) {
        warning("\U0001F517 [" + bundleID + "] not running \u2014 command not sent");
        tellNotTyped(bundleID, text, "it is not running");
    }
    return app;
}

void DeeplinkFiring::typeOnceSettled(std::string bundleID, TerminalText text, int roundsLeft) {
    // What the other deeplinks and the restore's launches open takes the
    // focus for a while after they fire; once that has stopped, the terminal
    // is brought forward for the keys.
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    auto settled = [weak, bundleID, text, roundsLeft] {
        const auto self = weak.lock();
        if (!self) return;
        const auto app = self->terminalToTypeInto(bundleID, text);
        if (!app) return;
        self->parts_.applications.activate(app->pid);
        self->typeWhenFocused(bundleID, text, typingAttempts, roundsLeft);
    };
    auto waitForQuiet = [weak, settled = std::move(settled)] {
        if (const auto self = weak.lock()) self->waitForActivationQuiescence(quietSeconds, capSeconds, settled);
    };
    const Duration untilLastSlot = lastSlotAt_ - parts_.scheduler.now();
    if (untilLastSlot > Duration::zero()) {
        parts_.scheduler.postAfter(untilLastSlot, std::move(waitForQuiet));
    } else {
        waitForQuiet();
    }
}

std::optional<Applications::TypedText> DeeplinkFiring::typeIntoShell(const RunningApplication& terminal,
                                                                     const std::string& bundleID,
                                                                     const TerminalText& text) {
    using Outcome = Applications::TypedText::Outcome;
    // The process whose window has the focus is the one whose terminal the
    // keys reach: a second window of the same program may be another
    // process with a shell of its own.
    const auto focused = parts_.applications.focusedProcess(terminal.pid);
    if (!focused) return Applications::TypedText{Outcome::focusElsewhere, {}};
    const PromptCheck check = shellAtPrompt(parts_.processes, *focused);
    if (!check.shell) {
        warning("\U0001F517 [" + bundleID + "] " + check.refusal + " \u2014 command not sent");
        tellNotTyped(bundleID, text, check.refusal);
        return std::nullopt;
    }
    const std::string keys =
        text.sessionID.empty() ? text.lines : sessionTaggedCommand(text.lines, text.sessionID, check.shell->family);
    const Applications::TypedText typed = parts_.applications.typeText(terminal.pid, keys, check.shell->clearingKeys);
    if (typed.outcome == Outcome::typed) debug("\U0001F517 [" + bundleID + "] keystrokes '" + keys + "'");
    return typed;
}

void DeeplinkFiring::typeWhenFocused(std::string bundleID, TerminalText text, int attemptsLeft, int roundsLeft) {
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    parts_.scheduler.postAfter(fromSeconds(keystrokeDelaySeconds), [weak, bundleID = std::move(bundleID),
                                                                     text = std::move(text), attemptsLeft,
                                                                     roundsLeft]() mutable {
        const auto self = weak.lock();
        if (!self) return;
        // Looked up now, not when the deeplink fired: the keys go to the
        // terminal running at this moment or nowhere.
        const auto app = self->terminalToTypeInto(bundleID, text);
        if (!app) return;
        using Outcome = Applications::TypedText::Outcome;
        const auto typed = self->typeIntoShell(*app, bundleID, text);
        if (!typed) return;
        switch (typed->outcome) {
            case Outcome::typed:
                return;
            case Outcome::untypeable:
                // No wait makes the keyboard type it.
                self->warning("\U0001F517 [" + bundleID + "] '" + typed->character +
                              "' cannot be typed on this keyboard \u2014 command not sent");
                self->tellNotTyped(bundleID, text,
                                   "'" + shownName(typed->character) + "' has no key on this keyboard");
                return;
            case Outcome::focusElsewhere:
                break;
        }
        // The window manager may still be moving the focus to it.
        if (attemptsLeft > 1) {
            self->typeWhenFocused(std::move(bundleID), std::move(text), attemptsLeft - 1, roundsLeft);
            return;
        }
        // Another window took the focus back: a window that came up late, as
        // a slow application's does.
        if (roundsLeft > 1) {
            self->debug("\U0001F517 [" + bundleID + "] another window has the keyboard focus \u2014 activating '" +
                        bundleID + "' again once the focus settles");
            self->typeOnceSettled(std::move(bundleID), std::move(text), roundsLeft - 1);
            return;
        }
        self->warning("\U0001F517 [" + bundleID + "] another window has the keyboard focus \u2014 command not sent");
        self->tellNotTyped(bundleID, text, "another window kept the focus");
    });
}

void DeeplinkFiring::runWezTermSendText(std::string bundleID, std::string text, TerminalText sent) {
    const ProcessSpawner::Started started = parts_.spawner.spawn({"wezterm", "cli", "send-text", "--no-paste", text});
    if (!started.ok()) {
        warning("\U0001F517 WezTerm command failed: " + started.error);
        tellNotTyped(bundleID, sent, "'wezterm cli send-text' could not start: " + started.error);
        return;
    }
    // Its end is looked for on timers; the main thread never waits for it.
    lookAtTool(started.pid, std::move(bundleID), std::move(sent));
}

void DeeplinkFiring::lookAtTool(pid_t pid, std::string bundleID, TerminalText sent) {
    if (const auto status = parts_.spawner.tryReap(pid)) {
        debug("\U0001F517 WezTerm command '" + sent.lines + "' (exit " + std::to_string(*status) + ")");
        if (*status != 0) {
            tellNotTyped(bundleID, sent, "'wezterm cli send-text' ended with exit status " + std::to_string(*status));
        }
        return;
    }
    const std::weak_ptr<DeeplinkFiring> weak = weak_from_this();
    parts_.scheduler.postAfter(fromSeconds(kToolLookSeconds), [weak, pid, bundleID = std::move(bundleID),
                                                               sent = std::move(sent)]() mutable {
        if (const auto self = weak.lock()) self->lookAtTool(pid, std::move(bundleID), std::move(sent));
    });
}

}  // namespace quorvale
