// Tests of firing deeplinks on virtual time: the stagger, settling and toast, quiescence, terminals, opening, after a restore.
#include "deeplinks/deeplink_firing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/geometry.h"
#include "platform/shown_name.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_input_events.h"
#include "platform/sim/sim_process_table.h"
#include "deeplinks/sim_firing_parts.h"
#include "restore/scripted_steps.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every open, with the virtual time it happened at.
struct RecordingOpener final : DocumentOpener {
    struct Opened {
        std::string application;  // empty: the default handler
        std::string target;
        // Kept as text with two decimals, so that expected times compare without floating-point
        // noise.
        std::string at;
        friend bool operator==(const Opened&, const Opened&) = default;
    };
    explicit RecordingOpener(sim::SimScheduler& s) : scheduler(s) {}
    // Fails for an application outside `installed` and records nothing; that false is what sends
    // the firing on to openWithDefault.
    bool openWithApplication(const std::string& bundleIdentifier, const std::string& target) override {
        if (installed.count(bundleIdentifier) == 0) return false;
        opened.push_back({bundleIdentifier, target, formatFixed(scheduler.elapsedSeconds(), 2)});
        return true;
    }
    bool openWithDefault(const std::string& target) override {
        opened.push_back({{}, target, formatFixed(scheduler.elapsedSeconds(), 2)});
        return true;
    }
    sim::SimScheduler& scheduler;
    std::set<std::string> installed;
    std::vector<Opened> opened;
};

// Starts nothing: a call is recorded and answered with pid 0 and the error "not here", which the
// WezTerm check finds again in the log. Detached starts go the same way, so one list holds both.
struct NoSpawner final : ProcessSpawner {
    Started spawn(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return {0, "not here"};
    }
    Started spawnDetached(const std::vector<std::string>& argv) override { return spawn(argv); }
    std::optional<int> tryReap(pid_t) override { return std::nullopt; }
    std::vector<std::vector<std::string>> started;
};

// An application that takes the keyboard focus 0.05 s after the terminal
// `from` gets it, each time until `untilSeconds` of virtual time, as a
// window that comes up late does; for as long as the token lives.
ObserverToken takesTheFocusBack(sim::SimDesktop& desk, sim::SimApplication& thief, const std::string& from,
                                double untilSeconds) {
    // `from` is copied because the observer runs after this call has returned; the desktop and the
    // thief are held by reference and must outlive the returned token.
    auto takeIt = [&desk, &thief, from, untilSeconds](const Notification& n) {
        const auto* app = n.objectAs<RunningApplication>();
        // The thief's own activation does not get past this line, so taking the focus does not set
        // off another theft; it needs the terminal to be activated again.
        if (!app || app->bundleIdentifier != from || desk.scheduler().elapsedSeconds() >= untilSeconds) return;
        // Done a moment later and not inside the notification, so the terminal really holds the
        // focus for 0.05 s first.
        desk.at(fromSeconds(0.05), [&desk, &thief] { desk.setFrontmost(thief); });
    };
    return desk.notifications().addObserver(notification_names::applicationActivated, std::move(takeIt));
}

// A desktop of its own, for one case of a table: a terminal whose shell
// waits at its prompt and an editor, each with a window, and the firing at
// them, whose notices it keeps.
struct TerminalAndEditor {
    // The firing is built in the initialiser list from desk, events, processes, capture and
    // notices, which works because they are declared before it. xterm and editor are declared
    // after it, but are ready when the body gives them their windows and the shell.
    TerminalAndEditor(DocumentOpener& opener, ProcessSpawner& spawner)
        : firing([&] {
              DeeplinkFiringParts parts = testing::simFiringParts(desk, events, processes, opener, spawner, capture);
              parts.failureNotice = [this](std::string text, double) { notices.push_back(std::move(text)); };
              return DeeplinkFiring::make(std::move(parts));
          }()) {
        desk.addScreen(Rect(0, 0, 1440, 900));
        xterm.addWindow(Rect(0, 0, 400, 300), "shell");
        editor.addWindow(Rect(0, 0, 400, 300), "notes");
        shell = processes.addShell(xterm.pid());
    }
    // The firing is released first, then the work still queued runs while the desktop, the input
    // and the process table exist. The members are destroyed after that.
    ~TerminalAndEditor() {
        firing.reset();
        desk.scheduler().runUntilIdle();
    }

    sim::SimDesktop desk;
    testing::LogCapture capture;
    sim::SimInputEvents events{desk.scheduler()};
    sim::SimProcessTable processes;
    std::vector<std::string> notices;
    std::shared_ptr<DeeplinkFiring> firing;
    sim::SimApplication& xterm = desk.addApplication("xterm");
    sim::SimApplication& editor = desk.addApplication("org.example.Editor");
    // Kept so that a test can take this shell away and put another kind in its place.
    pid_t shell = 0;
};

// The fixture for tests that need one desktop; what is opened, spawned, toasted and noticed is
// recorded for the checks. Tests that need virtual time from zero for each case build a desktop of
// their own inside the loop.
struct FiringTest : ::testing::Test {
    FiringTest() { desk.addScreen(Rect(0, 0, 1440, 900)); }
    ~FiringTest() override {
        firing.reset();
        desk.scheduler().runUntilIdle();
    }

    // Builds the key as the stored map has it, id, bar and index, which is also how the log lines
    // name an entry.
    DeeplinkEntry entry(const std::string& bundleID, std::int64_t index, const std::string& raw) {
        return DeeplinkEntry{bundleID + "|" + std::to_string(index), bundleID, index, raw};
    }
    std::vector<std::string> messages() const { return log.messages("WorkspaceService"); }
    bool logged(const std::string& text) const { return log.contains(text); }
    double now() { return desk.scheduler().elapsedSeconds(); }

    sim::SimDesktop desk;
    testing::LogCapture log;
    // Input, opener and desktop share one scheduler, so the recorded times are all on the same
    // clock.
    sim::SimInputEvents input{desk.scheduler()};
    sim::SimProcessTable processes;
    RecordingOpener opener{desk.scheduler()};
    NoSpawner spawner;
    std::vector<std::pair<std::string, std::string>> toasts;  // (text, time)
    std::vector<std::string> notices;
    // Member initialisers run in declaration order, so this must stay below the members that the
    // lambda reads. The callbacks hold `this`, and a toast is stamped with the virtual time at
    // which it is shown.
    std::shared_ptr<DeeplinkFiring> firing = [this] {
        DeeplinkFiringParts parts = testing::simFiringParts(desk, input, processes, opener, spawner, log);
        parts.finishToast = [this](std::string text, double) {
            toasts.emplace_back(std::move(text), formatFixed(desk.scheduler().elapsedSeconds(), 2));
        };
        parts.failureNotice = [this](std::string text, double) { notices.push_back(std::move(text)); };
        return DeeplinkFiring::make(std::move(parts));
    }();
};

TEST_F(FiringTest, EntriesOfOneApplicationAreStaggeredThenSettlingThenToast) {
    opener.installed = {"org.example.A", "org.example.B"};
    // Has a window, so that there is something to settle and an application to put back in front;
    // the next test has neither.
    desk.addApplication("org.example.Front").addWindow(Rect(0, 0, 400, 300), "Front");
    // Slots are counted per application and lie 0.60 s apart: A fires at 0.00, 0.60 and 1.20,
    // while B's single entry takes its own first slot at 0.00 although it stands third in the
    // list. The toast follows 0.90 s after the last slot, at 2.10.
    firing->fireDeeplinks({entry("org.example.A", 1, "appa://one"), entry("org.example.A", 2, "appa://two"),
                           entry("org.example.B", 1, "appb://one"), entry("org.example.A", 3, "appa://three")},
                          {}, std::nullopt, "Desk restored", "org.example.Front", 1.5, {});
    // Stops between the toast at 2.10 and the end of settling at 2.20, which shows that the toast
    // does not wait for the focus to calm down.
    desk.scheduler().advance(2.15);
    using O = RecordingOpener::Opened;
    EXPECT_THAT(opener.opened, ElementsAre(O{"org.example.A", "appa://one", "0.00"}, O{"org.example.B", "appb://one", "0.00"},
                                           O{"org.example.A", "appa://two", "0.60"},
                                           O{"org.example.A", "appa://three", "1.20"}));
    EXPECT_THAT(toasts, ElementsAre(std::pair<std::string, std::string>{"Desk restored", "2.10"}));
    // The settling step started at 1.8 s: with no activation it ends 0.4 s later.
    EXPECT_FALSE(logged("activation quiescence"));
    desk.scheduler().advance(0.1);
    EXPECT_TRUE(logged("\U0001F517 activation quiescence after 0.40s (quiet)"));
    EXPECT_TRUE(logged("\U0001F517 re-activated frontmost 'org.example.Front' after deeplinks settled"));
}

TEST_F(FiringTest, UnclassifiedEntriesTakeNoSlot) {
    opener.installed = {"org.example.A"};
    // The text alpha has no scheme and is passed over before slots are given out: the second entry
    // fires at 0.00 and not at 0.60, and the toast comes at 0.90 instead of 1.50.
    firing->fireDeeplinks({entry("org.example.A", 1, "alpha"), entry("org.example.A", 2, "appa://two")}, {},
                          std::nullopt, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].at, "0.00");
    EXPECT_THAT(toasts, ElementsAre(std::pair<std::string, std::string>{"Desk restored", "0.90"}));
    EXPECT_TRUE(logged("\U0001F517 [org.example.A|1] could not classify 'alpha' \u2014 skipping"));
    // No windows and no frontmost application: nothing settles.
    desk.scheduler().advance(6.0);
    EXPECT_FALSE(logged("activation quiescence"));
}

TEST_F(FiringTest, QuiescenceEndsAfterTheQuietPeriodOrAtTheCap) {
    sim::SimApplication& a = desk.addApplication("org.example.A");
    sim::SimApplication& b = desk.addApplication("org.example.B");
    // One activation: quiet 0.4 s after it.
    double done = -1;
    // The quiet period is 0.4 s and the cap 5 s. The activation at 0.3 starts the quiet period
    // again, so the callback comes at 0.3 + 0.4 = 0.70 and not at 0.40.
    firing->waitForActivationQuiescence(0.4, 5.0, [&] { done = now(); });
    desk.at(fromSeconds(0.3), [&] { desk.setFrontmost(a); });
    desk.scheduler().advance(6.0);
    EXPECT_EQ(formatFixed(done, 2), "0.70");
    EXPECT_TRUE(logged("\U0001F517 activation quiescence after 0.70s (quiet)"));

    // Activations every 0.3 s without end: the cap, once.
    int runs = 0;
    // The first part has already used 6 s of virtual time, so the cap is measured from here.
    const double start = now();
    firing->waitForActivationQuiescence(0.4, 5.0, [&] {
        ++runs;
        done = now();
    });
    bool flip = false;
    // An interval of 0.3 s is shorter than the quiet period of 0.4 s, so quiet is not reached
    // while this runs. The two applications alternate so that each call changes which one is in
    // front; the first part left a there, so b goes first.
    TimerHandle churn = desk.scheduler().scheduleRepeating(fromSeconds(0.3), [&] {
        desk.setFrontmost((flip = !flip) ? b : a);
    });
    // Runs 3 s past the cap with activations going on, then 1 s of calm after the cancel: a second
    // call of the callback, whether from a later cap or from the quiet period, would show in
    // `runs`.
    desk.scheduler().advance(8.0);
    churn.cancel();
    desk.scheduler().advance(1.0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(formatFixed(done - start, 2), "5.00");
    EXPECT_TRUE(logged("\U0001F517 activation quiescence after 5.00s (max-wait cap)"));
}

TEST_F(FiringTest, UserInputSinceTheDeeplinksBeganSkipsSettling) {
    sim::SimApplication& front = desk.addApplication("org.example.Front");
    front.addWindow(Rect(0, 0, 400, 300), "Front");
    sim::SimApplication& other = desk.addApplication("org.example.Other");
    other.addWindow(Rect(0, 0, 400, 300), "Other");
    // Another application is in front when the firing starts. It is still there at the end,
    // because the click tells the settling step that the user has taken over.
    desk.setFrontmost(other);
    // The click falls between the start at 0 and the end of the quiet period at 0.4. At that
    // moment it is 0.2 s old and the deeplinks 0.4 s, so it is the newer of the two and the window
    // order is left alone.
    input.postAfter(fromSeconds(0.2), InputEventKind::leftMouseDown);
    // With no entries there is no stagger to wait out, so settling starts at once.
    firing->fireDeeplinks({}, {}, std::nullopt, "Desk restored", "org.example.Front", 1.5, {});
    desk.scheduler().advance(1.0);
    EXPECT_TRUE(logged("\U0001F517 skip z-order re-assert \u2014 user input 0.2s ago (deeplinks started 0.4s ago)"));
    EXPECT_EQ(desk.frontmostApplication()->bundleIdentifier, "org.example.Other");
}

TEST_F(FiringTest, DriftedOrderIsRaisedAgainBackToFront) {
    sim::SimApplication& a = desk.addApplication("org.example.A");
    sim::SimWindow& wa = a.addWindow(Rect(0, 0, 400, 300), "A");
    sim::SimApplication& b = desk.addApplication("org.example.B");
    sim::SimWindow& wb = b.addWindow(Rect(0, 0, 400, 300), "B");
    desk.raise(wa);  // the deeplinks pulled A in front of B
    WindowInfo back;
    back.appBundleIdentifier = "org.example.A";
    WindowInfo front;
    front.appBundleIdentifier = "org.example.B";
    // Settling is called directly, without a fire before it. The windows are listed back to front,
    // A then B, while the log and liveAppOrder name the front one first. The live windows are
    // found under their id:0 keys.
    firing->settleAfterDeeplinks({back, front}, {{"org.example.A:0", wa.element()}, {"org.example.B:0", wb.element()}},
                                 "org.example.B", desk.scheduler().now());
    desk.scheduler().advance(2.0);
    EXPECT_TRUE(logged("z-order drifted after deeplinks \u2014 expected org.example.B > org.example.A, live "
                       "org.example.A > org.example.B \u2014 re-raising"));
    EXPECT_TRUE(logged("\U0001F517 z-order re-assert complete (2 windows walked)"));
    EXPECT_EQ(firing->liveAppOrder({"org.example.A", "org.example.B"}),
              (std::vector<std::string>{"org.example.B", "org.example.A"}));
}

TEST_F(FiringTest, TerminalCommandIsTaggedAndTypedIntoTheTerminal) {
    sim::SimApplication& xterm = desk.addApplication("xterm");
    xterm.addWindow(Rect(0, 0, 400, 300), "me@host: ~");
    processes.addShell(xterm.pid());
    // Puts the terminal behind another application, so it has to be brought forward before the
    // keys can reach it.
    desk.setFrontmost(desk.addApplication("org.example.Editor"));
    // The marker is made of the first eight characters of this id and the entry's index: index 1
    // gives 1A2B3C4D_1.
    const auto id = Uuid::parse("1A2B3C4D-0000-4000-8000-000000000000");
    // Another session of the same executable does not count: _12 is not _1.
    processes.addProcess("npm", {"HOME=/home/me", "QUORVALE_SESSION_ID=1A2B3C4D_12"});
    firing->fireDeeplinks({entry("xterm", 1, "npm run dev")}, {}, id, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    const auto typed = desk.typedTexts();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].pid, xterm.pid());
    EXPECT_EQ(typed[0].text, "QUORVALE_SESSION_ID=1A2B3C4D_1 npm run dev");
    // Whatever the user left on the line goes first: to its end, then all erased.
    EXPECT_EQ(typed[0].controlKeys, "\x05\x15");
    // Without a read of the process table the check for a running session would have passed by
    // default.
    EXPECT_GT(processes.reads(), 0);

    // Restored again while that command runs: nothing is typed.
    processes.addProcess("npm", {"QUORVALE_SESSION_ID=1A2B3C4D_1"});
    firing->fireDeeplinks({entry("xterm", 1, "npm run dev")}, {}, id, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    // Still the one text from before: typedTexts keeps earlier ones, so typing again would make it
    // two.
    EXPECT_EQ(desk.typedTexts().size(), 1u);
    EXPECT_TRUE(logged("\U0001F517 [xterm|1] Quorvale session '1A2B3C4D_1' active for 'npm' \u2014 skipping"));
}

// The restore launched a file manager, and its folder's window comes up a
// moment after the terminal came forward and takes the focus: the command
// still reaches the terminal, once the other deeplinks have fired and the
// focus has settled, and nothing reaches the file manager.
TEST_F(FiringTest, ATerminalCommandWaitsForASlowlyLaunchingApplicationToTakeTheFocus) {
    // The opener must know the file manager before it runs, or its folders would go to the default
    // handler.
    opener.installed = {"org.example.Files"};
    sim::SimApplication& xterm = desk.addApplication("xterm");
    xterm.addWindow(Rect(0, 0, 400, 300), "shell");
    processes.addShell(xterm.pid());
    sim::SimApplication* files = nullptr;
    // Limits the launch to the terminal's first activation. The terminal has to be activated again
    // once the file manager has taken the focus, and that must not launch a second one.
    bool launched = false;
    const ObserverToken launch = desk.notifications().addObserver(
        notification_names::applicationActivated, [&](const Notification& n) {
            const auto* app = n.objectAs<RunningApplication>();
            if (launched || !app || app->bundleIdentifier != "xterm") return;
            launched = true;
            desk.at(fromSeconds(0.1), [&] {
                files = &desk.addApplication("org.example.Files");
                files->addWindow(Rect(500, 0, 400, 300), "Files");
                desk.setFrontmost(*files);
            });
        });
    // The file manager's two folders take the slots 0.00 and 0.60, and the terminal's entry is the
    // first of its own application. Its command is held back all the same until the second folder
    // has opened.
    firing->fireDeeplinks({entry("org.example.Files", 0, "~/Projects"), entry("org.example.Files", 1, "~/Archive"),
                           entry("xterm", 0, "cd ~/app\nmake")},
                          {}, std::nullopt, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(10.0);
    ASSERT_TRUE(files);
    const auto typed = desk.typedTexts();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].pid, xterm.pid());
    // The first line goes in untouched and the marker stands before the command of the last one.
    // Without a workspace id the marker is ws_ and the entry's index.
    EXPECT_EQ(typed[0].text, "cd ~/app\nQUORVALE_SESSION_ID=ws_0 make");
    // After the file manager's last folder opened.
    ASSERT_EQ(opener.opened.size(), 2u);
    EXPECT_GT(toSeconds(typed[0].at), 0.6);
    EXPECT_FALSE(logged("command not sent"));
}

// Another window that takes the focus back each time the terminal gets it:
// the terminal is brought forward again once the focus settles, a bounded
// number of times, and no key goes to the other window.
TEST_F(FiringTest, TheTerminalIsActivatedAgainWhileAnotherWindowTakesTheFocusBackThenTheTextIsDropped) {
    // 1e9 seconds lie far beyond the run, so the focus is taken back each time; with 1.0 the theft
    // stops early enough for a later round to succeed.
    const struct {
        const char* name;
        double takesItBackUntil;  // virtual seconds
        bool typed;
    } cases[] = {
        {"for a while", 1.0, true},
        {"every time", 1e9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop per case also starts virtual time at zero, which takesItBackUntil is
        // measured against.
        TerminalAndEditor own(opener, spawner);
        sim::SimDesktop& local = own.desk;
        testing::LogCapture& capture = own.capture;
        const ObserverToken thief = takesTheFocusBack(local, own.editor, "xterm", c.takesItBackUntil);
        own.firing->fireDeeplinks({entry("xterm", 0, "cd ~/it's here")}, {}, std::nullopt, "Desk restored",
                                   std::nullopt, 1.5, {});
        // The longest the firing may take: in each of the focusRounds a wait of up to the cap,
        // then typingAttempts tries spaced by the keystroke delay.
        local.scheduler().advance(DeeplinkFiring::focusRounds *
                                  (DeeplinkFiring::capSeconds +
                                   DeeplinkFiring::typingAttempts * DeeplinkFiring::keystrokeDelaySeconds));
        const auto typed = local.typedTexts();
        // The folder is made absolute and quoted for the shell. A single quote cannot stand inside
        // single quotes, so the text closes them, adds an escaped quote and opens them again. The
        // outermost pair belongs to the log line.
        EXPECT_TRUE(capture.contains("\U0001F517 [xterm|0] terminal command \u2192 'cd '/home/me/it'\\''s here''"));
        EXPECT_TRUE(capture.contains("\U0001F517 [xterm] another window has the keyboard focus \u2014 activating "
                                     "'xterm' again once the focus settles"));
        if (c.typed) {
            ASSERT_EQ(typed.size(), 1u);
            EXPECT_EQ(typed[0].pid, own.xterm.pid());
            EXPECT_FALSE(capture.contains("command not sent"));
        } else {
            EXPECT_THAT(typed, IsEmpty());
            EXPECT_TRUE(
                capture.contains("\U0001F517 [xterm] another window has the keyboard focus \u2014 command not sent"));
            // One fewer than the rounds: the first activation is not one "again", and the last
            // failed round ends in the drop.
            EXPECT_EQ(capture.linesContaining("activating 'xterm' again").size(),
                      static_cast<std::size_t>(DeeplinkFiring::focusRounds - 1));
        }
    }
}

TEST_F(FiringTest, TerminalDeliveryByApplication) {
    desk.installApplication(InstalledApplication{"debian-xterm", "XTerm", "mini.xterm", "/x/debian-xterm.desktop",
                                                 {"System", "TerminalEmulator"}});
    desk.installApplication(InstalledApplication{"org.example.Editor", "Editor", {}, {}, {"Utility", "TextEditor"}});
    // These ids are known without an installed entry. Being a known terminal does not mean that
    // text can be delivered: iTerm2 counts as one by its id and still gets none.
    EXPECT_EQ(terminalDelivery("xterm", desk), TerminalDelivery::keystrokes);
    EXPECT_EQ(terminalDelivery("org.gnome.Terminal", desk), TerminalDelivery::keystrokes);
    EXPECT_EQ(terminalDelivery("com.apple.Terminal", desk), TerminalDelivery::keystrokes);
    EXPECT_EQ(terminalDelivery("org.wezfurlong.wezterm", desk), TerminalDelivery::tool);
    EXPECT_EQ(terminalDelivery("com.googlecode.iterm2.nightly", desk), TerminalDelivery::none);
    // Known by what its entry says; an entry that says nothing of the kind,
    // or none at all, makes no terminal.
    EXPECT_EQ(terminalDelivery("debian-xterm", desk), TerminalDelivery::keystrokes);
    EXPECT_EQ(terminalDelivery("org.example.Editor", desk), TerminalDelivery::none);
    EXPECT_EQ(terminalDelivery("debian-uxterm", desk), TerminalDelivery::none);
    EXPECT_TRUE(isTerminalApplication("debian-xterm", desk));
    EXPECT_FALSE(isTerminalApplication("org.example.Editor", desk));
    EXPECT_FALSE(isTerminalApplication("debian-uxterm", desk));
    EXPECT_EQ(deeplinkSessionID(std::nullopt, 2), "ws_2");

    // Goes past the schedule straight to the delivery: for iTerm2 just the log line is left, while
    // WezTerm is served by starting its command-line tool instead of sending keys.
    firing->dispatchTerminalText("com.googlecode.iterm2.nightly", TerminalText{"ls", "ls", {}});
    firing->dispatchTerminalText("org.wezfurlong.wezterm", TerminalText{"echo a\r\necho b\n", "echo a", {}});
    desk.scheduler().advance(1.0);
    EXPECT_TRUE(logged("\U0001F517 [com.googlecode.iterm2.nightly] no inject API available \u2014 command not sent"));
    // A line break, whether CR LF or LF alone, becomes one carriage return, so the two lines give
    // two of them. The spawner refuses the start, and its error text reaches the log.
    EXPECT_THAT(spawner.started, ElementsAre(std::vector<std::string>{"wezterm", "cli", "send-text", "--no-paste",
                                                                      "echo a\recho b\r"}));
    EXPECT_TRUE(logged("\U0001F517 WezTerm command failed: not here"));
}

// A terminal that only its entry names as one gets its command, each line
// typed as a command of its own with the marker before the last one.
TEST_F(FiringTest, ATerminalKnownByItsEntryGetsEachLineTypedAsACommand) {
    desk.installApplication(InstalledApplication{"debian-xterm", "XTerm", "mini.xterm", "/x/debian-xterm.desktop",
                                                 {"System", "TerminalEmulator"}});
    sim::SimApplication& xterm = desk.addApplication("debian-xterm");
    xterm.addWindow(Rect(0, 0, 400, 300), "me@host: ~");
    processes.addShell(xterm.pid());
    desk.setFrontmost(desk.addApplication("org.example.Editor"));
    const auto id = Uuid::parse("1A2B3C4D-0000-4000-8000-000000000000");
    // CR LF is typed as a plain line feed. The break at the end is dropped, and the nothing after
    // it does not count as the last line, so the marker goes before npm.
    firing->fireDeeplinks({entry("debian-xterm", 0, "cd ~/app\r\nnpm run dev\n")}, {}, id, "Desk restored",
                          std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    const auto typed = desk.typedTexts();
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].pid, xterm.pid());
    EXPECT_EQ(typed[0].text, "cd ~/app\nQUORVALE_SESSION_ID=1A2B3C4D_0 npm run dev");

    // Its session is the last line's command.
    processes.addProcess("npm", {"QUORVALE_SESSION_ID=1A2B3C4D_0"});
    firing->fireDeeplinks({entry("debian-xterm", 0, "cd ~/app\nnpm run dev")}, {}, id, "Desk restored",
                          std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    EXPECT_EQ(desk.typedTexts().size(), 1u);
    EXPECT_TRUE(logged("\U0001F517 [debian-xterm|0] Quorvale session '1A2B3C4D_0' active for 'npm' \u2014 skipping"));
}

// Text the keyboard cannot type is dropped at once, and the warning and
// the notice say so; only a focus elsewhere is waited out, and blamed.
TEST_F(FiringTest, TheWarningAfterFailedTypingNamesTheRealReason) {
    // The first two cases fail for a reason that waiting cannot cure, so their warning is due
    // after one quiet period and one keystroke delay. The third has to use up its rounds before it
    // gives up.
    const struct {
        const char* name;
        std::string command;
        bool focusElsewhere;
        std::string warning;
        double loggedBy;  // seconds after the fire
        std::string notice;
    } cases[] = {
        {"a character the keyboard lacks", "echo caf\u00E9", false,
         "\U0001F517 [xterm] '\u00E9' cannot be typed on this keyboard \u2014 command not sent",
         DeeplinkFiring::quietSeconds + DeeplinkFiring::keystrokeDelaySeconds,
         "\"" + shownCommand("echo caf\u00E9") +
             "\" not typed into xterm: '\u00E9' has no key on this keyboard"},
        {"a control character", "printf 'a\x1b[1mb'", false,
         "\U0001F517 [xterm] 'U+001B' cannot be typed on this keyboard \u2014 command not sent",
         DeeplinkFiring::quietSeconds + DeeplinkFiring::keystrokeDelaySeconds,
         "\"" + shownCommand("printf 'a\x1b[1mb'") +
             "\" not typed into xterm: 'U+001B' has no key on this keyboard"},
        {"another window focused", "ls", true,
         "\U0001F517 [xterm] another window has the keyboard focus \u2014 command not sent",
         DeeplinkFiring::focusRounds *
             (DeeplinkFiring::capSeconds + DeeplinkFiring::typingAttempts * DeeplinkFiring::keystrokeDelaySeconds),
         "\"" + shownCommand("ls") + "\" not typed into xterm: another window kept the focus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAndEditor own(opener, spawner);
        sim::SimDesktop& local = own.desk;
        testing::LogCapture& capture = own.capture;
        // Lacks just this one letter. The control character of the second case is refused without
        // being listed here.
        local.setKeyboardLacks({"\u00E9"});
        // Declared outside the if, so that the observer lives to the end of the iteration.
        ObserverToken thief;
        if (c.focusElsewhere) thief = takesTheFocusBack(local, own.editor, "xterm", 1e9);
        own.firing->fireDeeplinks({entry("xterm", 0, c.command)}, {}, std::nullopt, "Desk restored", std::nullopt,
                                   1.5, {});
        // The margin of 0.01 s puts the check just after the due moment, so a warning that needed
        // one more try or round would fail here.
        local.scheduler().advance(c.loggedBy + 0.01);
        EXPECT_TRUE(capture.contains(c.warning));
        EXPECT_THAT(own.notices, ElementsAre(c.notice));
        // Two more seconds, in which a late retry would type the text or add another line.
        local.scheduler().advance(2.0);
        EXPECT_THAT(local.typedTexts(), IsEmpty());
        // Looks for a second verdict: a line that says the command was not sent must be the
        // expected warning, so text that the keyboard lacks is not blamed on the focus as well.
        for (const std::string& line : capture.lines()) {
            if (line.find("command not sent") == std::string::npos) continue;
            EXPECT_NE(line.find(c.warning), std::string::npos) << line;
        }
    }
}

// Just before the keys, the shell of the terminal must wait at its
// prompt: the command then goes onto an emptied line, its marker in the
// form that shell reads; with a program in the terminal's foreground
// nothing is typed, and the notice names the command and the program.
TEST_F(FiringTest, ACommandIsTypedOnlyIntoAShellAtItsPromptInTheFormThatShellReads) {
    const double typingDone = DeeplinkFiring::focusRounds * (DeeplinkFiring::capSeconds +
                                                             DeeplinkFiring::typingAttempts *
                                                                 DeeplinkFiring::keystrokeDelaySeconds);
    // Shells differ in how a variable is set for one command. bash, fish and dash read NAME=value
    // before it; tcsh does not, so its command runs in parentheses after a setenv, and the
    // variable ends with that subshell. In both forms the marker goes to the last command of the
    // && chain, behind cd app.
    const struct {
        const char* shell;
        // The key that erases the line comes from these modes: the 0x18 of the third dash-free
        // column in the dash row returns as the second control key, where the other typed rows
        // have 0x15.
        TerminalModes modes;
        const char* foreground;  // a program the shell started, or none
        // Just the text and the control keys are compared below; the zero and the empty braces
        // fill the fields that are not.
        std::optional<sim::SimTypedText> typed;
        // The notice cuts the command to 20 characters and adds an ellipsis: cd app && npm run dev
        // has 21, so its last letter goes.
        std::string notice;
    } cases[] = {
        {"bash", sim::SimProcessTable::lineEditor, nullptr,
         sim::SimTypedText{0, "cd app && QUORVALE_SESSION_ID=ws_0 npm run dev", {}, "\x05\x15"}, {}},
        {"fish", sim::SimProcessTable::lineEditor, nullptr,
         sim::SimTypedText{0, "cd app && QUORVALE_SESSION_ID=ws_0 npm run dev", {}, "\x05\x15"}, {}},
        {"tcsh", sim::SimProcessTable::lineEditor, nullptr,
         sim::SimTypedText{0, "cd app && (setenv QUORVALE_SESSION_ID ws_0; npm run dev)", {}, "\x05\x15"}, {}},
        {"dash", TerminalModes{true, 0x18}, nullptr,
         sim::SimTypedText{0, "cd app && QUORVALE_SESSION_ID=ws_0 npm run dev", {}, "\x05\x18"}, {}},
        {"zsh", sim::SimProcessTable::lineEditor, "vim", std::nullopt,
         "\"" + shownCommand("cd app && npm run de") + "\u2026\" not typed into xterm: 'vim' is running in it"},
        {"dash", sim::SimProcessTable::kernelEditing, "cat", std::nullopt,
         "\"" + shownCommand("cd app && npm run de") + "\u2026\" not typed into xterm: 'cat' is running in it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shell) + (c.foreground ? std::string(" running ") + c.foreground : ""));
        TerminalAndEditor own(opener, spawner);
        // The shell that the constructor added has to go, or the terminal would have two and the
        // idle one could be taken for the one under test.
        own.processes.removeProcess(own.shell);
        const pid_t shell = own.processes.addShell(own.xterm.pid(), c.shell, c.modes);
        // The shell itself still exists behind the program, so finding a shell is not enough: what
        // holds the foreground decides.
        if (c.foreground) own.processes.startInForeground(shell, c.foreground);
        own.firing->fireDeeplinks({entry("xterm", 0, "cd app && npm run dev")}, {}, std::nullopt, "Desk restored",
                                   std::nullopt, 1.5, {});
        own.desk.scheduler().advance(typingDone);
        const auto typed = own.desk.typedTexts();
        if (c.typed) {
            ASSERT_EQ(typed.size(), 1u);
            EXPECT_EQ(typed[0].text, c.typed->text);
            EXPECT_EQ(typed[0].controlKeys, c.typed->controlKeys);
            EXPECT_THAT(own.notices, IsEmpty());
        } else {
            EXPECT_THAT(typed, IsEmpty());
            EXPECT_THAT(own.notices, ElementsAre(c.notice));
            EXPECT_TRUE(own.capture.contains("\U0001F517 [xterm] '" + std::string(c.foreground) +
                                             "' is running in it \u2014 command not sent"));
        }
    }
}

// Two windows of xterm are two processes of one application, each with a
// shell: the shell that counts is that of the process whose window has the
// focus, whichever process the application goes by.
TEST_F(FiringTest, TheShellThatCountsIsThatOfTheWindowWithTheFocus) {
    // The flag says whose shell is busy: true means that of the first window, so the focused
    // second one is idle and the command is typed.
    for (const bool firstBusy : {false, true}) {
        SCOPED_TRACE(firstBusy ? "the focused window's shell is idle" : "the focused window's shell is busy");
        // Built by hand and not as a TerminalAndEditor, which has one terminal process with one
        // shell.
        sim::SimDesktop own;
        testing::LogCapture capture;
        sim::SimInputEvents events{own.scheduler()};
        sim::SimProcessTable table;
        std::vector<std::string> said;
        DeeplinkFiringParts parts = testing::simFiringParts(own, events, table, opener, spawner, capture);
        parts.failureNotice = [&said](std::string text, double) { said.push_back(std::move(text)); };
        auto fired = DeeplinkFiring::make(std::move(parts));
        own.addScreen(Rect(0, 0, 1440, 900));
        // The same id added twice gives two processes; each shell below is placed under the pid of
        // its own terminal.
        sim::SimApplication& first = own.addApplication("xterm");
        first.addWindow(Rect(0, 0, 400, 300), "first");
        sim::SimApplication& second = own.addApplication("xterm");
        second.addWindow(Rect(0, 0, 400, 300), "second");
        const pid_t firstShell = table.addShell(first.pid());
        const pid_t secondShell = table.addShell(second.pid());
        table.startInForeground(firstBusy ? firstShell : secondShell, "htop");
        // Gives the focus to the process that was added later, so a lookup that takes the first
        // process of the id would read the wrong shell.
        own.setFrontmost(second);
        fired->fireDeeplinks({entry("xterm", 0, "make")}, {}, std::nullopt, "Desk restored", std::nullopt, 1.5, {});
        own.scheduler().advance(3.0);
        if (firstBusy) {
            EXPECT_EQ(own.typedTexts().size(), 1u);
            EXPECT_THAT(said, IsEmpty());
        } else {
            EXPECT_THAT(own.typedTexts(), IsEmpty());
            EXPECT_THAT(said, ElementsAre("\"" + shownCommand("make") +
                                          "\" not typed into xterm: 'htop' is running in it"));
        }
        // The callbacks and the queued steps refer to locals of this iteration, so the firing is
        // released and the queue emptied before they go.
        fired.reset();
        own.scheduler().runUntilIdle();
    }
}

// A terminal that is gone, one no text can be sent to and a folder no
// shell could be typed are each said in a notice, with the command
// shortened when long; a text that is typed is not.
TEST_F(FiringTest, EveryTextThatIsNotTypedIsSaidInANotice) {
    // Installed but not running: the notice takes the entry's name, iTerm2 Nightly. The other two
    // ids have no entry, so their notices show the id itself.
    desk.installApplication(InstalledApplication{"com.googlecode.iterm2.nightly", "iTerm2 Nightly", {}, {}, {}});
    const std::string longCommand = "rsync -av --delete ~/Projects/quorvale/ backup:/srv/quorvale/ && echo done";
    // Three causes in one fire: a terminal that is not running, one without a way to deliver, and
    // a folder name with an escape character. A bare folder is turned into a cd, which is why the
    // third notice shows cd before the path.
    firing->fireDeeplinks({entry("xterm", 0, longCommand), entry("com.googlecode.iterm2.nightly", 0, "ls"),
                           entry("org.gnome.Terminal", 0, "~/a\x1b[2Jb")},
                          {}, std::nullopt, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(DeeplinkFiring::focusRounds *
                             (DeeplinkFiring::capSeconds +
                              DeeplinkFiring::typingAttempts * DeeplinkFiring::keystrokeDelaySeconds));
    EXPECT_THAT(desk.typedTexts(), IsEmpty());
    // Compared without order, since which of the three gives up first is not part of the rule.
    EXPECT_THAT(notices,
                ::testing::UnorderedElementsAre(
                    "\"" + shownCommand("cd ~/a\x1b[2Jb") +
                        "\" not typed into org.gnome.Terminal: its folder name holds a control character",
                    "\"" + shownCommand("ls") +
                        "\" not typed into iTerm2 Nightly: it takes no typed text",
                    "\"" + shownCommand(longCommand.substr(0, DeeplinkFiring::noticeCommandLength)) +
                        "\u2026\" not typed into xterm: it is not running"));
}

TEST_F(FiringTest, BrowserOpensOnlyWhenNoWindowShowsTheSite) {
    opener.installed = {"firefox"};
    sim::SimApplication& browser = desk.addApplication("firefox");
    browser.addWindow(Rect(0, 0, 400, 300), "Inbox \u00B7 Alpha \u2014 Mozilla Firefox");
    firing->fireDeeplinks({entry("firefox", 0, "https://www.alpha.test/mail?token=abc"),
                           entry("firefox", 1, "http://localhost:3000/?k=v")},
                          {}, std::nullopt, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    // The title names the site: shown already, nothing opened for it.
    ASSERT_EQ(opener.opened.size(), 1u);
    // The application gets the whole address with its query; just the form in the log is cut.
    EXPECT_EQ(opener.opened[0].target, "http://localhost:3000/?k=v");
    EXPECT_TRUE(logged("title-match HIT for 'alpha' \u2014 raised existing window, skipped dispatch"));
    EXPECT_TRUE(logged("\U0001F517 [firefox|1] Restoring non-https URL 'http://localhost:3000/' \u2014 verify this is "
                       "intentional"));
    EXPECT_TRUE(logged("browser content check \u2192 ABSENT (checked 1 windows (url/doc/title), no match for "
                       "'localhost')"));
    // Goes through the whole log and not merely the messages checked above: neither the skipped
    // nor the opened address may leave its query in a line.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("token=abc"), std::string::npos) << line;
        EXPECT_EQ(line.find("k=v"), std::string::npos) << line;
    }
}

// A file manager opens a folder it shows already once more, as a tab or a
// window: a folder that the restored window, or another of the
// application's, shows by its title is not opened again.
TEST_F(FiringTest, AFolderThatAWindowShowsAlreadyIsNotOpenedAgain) {
    opener.installed = {"org.example.Files"};
    sim::SimApplication& files = desk.addApplication("org.example.Files");
    // Passed to the fire below as the element of entry 0, which is therefore matched through the
    // snapshot; the Music window can be found by its title alone.
    sim::SimWindow& restored = files.addWindow(Rect(0, 0, 400, 300), "Projects");
    files.addWindow(Rect(0, 0, 400, 300), "Music - File Manager");
    files.addWindow(Rect(0, 0, 400, 300), "Old Projects Archive");
    // The entries take the slots 0.00, 0.60 and 1.20. The first two open nothing but keep their
    // slots, unlike entries that cannot be classified, so Old still opens at 1.20. The slash at
    // the end of the Music path does not hinder the match.
    firing->fireDeeplinks({entry("org.example.Files", 0, "~/Projects"), entry("org.example.Files", 1, "/home/me/Music/"),
                           entry("org.example.Files", 2, "~/Old")},
                          {{"org.example.Files:0", restored.element()}}, std::nullopt, "Desk restored", std::nullopt,
                          1.5, {});
    desk.scheduler().advance(3.0);
    using O = RecordingOpener::Opened;
    // No window shows "Old": a title that has it in a longer name does not.
    EXPECT_THAT(opener.opened, ElementsAre(O{"org.example.Files", "/home/me/Old", "1.20"}));
    EXPECT_TRUE(logged("\U0001F517 [org.example.Files|0] snapshot HIT 'org.example.Files:0' window='Projects' (AXRaise "
                       "err=0) \u2014 it shows the path, skipped dispatch"));
    EXPECT_TRUE(logged("\U0001F517 [org.example.Files|1] title-match HIT for 'Music' \u2014 raised existing window, "
                       "skipped dispatch"));
}

TEST(TitleShowsPath, APathShowsByItsNameOrItselfStandingAloneInTheTitle) {
    // The title must hold the path's last name, or the whole path, bounded by its ends or by a
    // hyphen, en dash or em dash with spaces around it. So "Projects - File Manager" matches,
    // while "Projects-old" and "Projects: Files" do not. A name may hold such a dash itself: "My -
    // Stuff" is found whole, but "Stuff" does not stand for it. Case counts, and a star before the
    // name spoils the match.
    const struct {
        const char* title;
        const char* path;
        bool shows;
    } cases[] = {
        {"Projects", "/home/u/Projects", true},
        {"Projects", "/home/u/Projects/", true},
        {"Projects - File Manager", "/home/u/Projects", true},
        {"Projects \u2014 Dolphin", "/home/u/Projects", true},
        {"File Manager \u2013 Projects", "/home/u/Projects", true},
        {"/home/u/Projects - Thunar", "/home/u/Projects", true},
        {"notes.txt - Mousepad", "/home/u/notes.txt", true},
        {"My - Stuff - Files", "/home/u/My - Stuff", true},
        // The home folder by its name; "/" by itself.
        {"u", "/home/u", true},
        {"/", "/", true},
        {"projects", "/home/u/Projects", false},
        {"Projects2", "/home/u/Projects", false},
        {"Old Projects Archive", "/home/u/Projects", false},
        {"Projects-old - Files", "/home/u/Projects", false},
        {"Projects: Files", "/home/u/Projects", false},
        {"*notes.txt - Mousepad", "/home/u/notes.txt", false},
        {"Stuff - Files", "/home/u/My - Stuff", false},
        {"Home", "/home/u", false},
        {"", "/home/u/Projects", false},
        {"Files", "/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleShowsPath(c.title, c.path), c.shows) << "'" << c.title << "' for " << c.path;
    }
}

TEST_F(FiringTest, PathsAndAddressesOfMissingApplicationsGoToTheDefaultHandler) {
    opener.installed = {"org.example.Editor"};
    // Two applications share no slots, so both entries fire at 0.00. The second is not in
    // `installed`, so the opener answers false and the address goes to the default handler. The
    // tilde is expanded to the home folder before the path is opened.
    firing->fireDeeplinks({entry("org.example.Editor", 0, "~/plan.md"), entry("org.example.Gone", 0, "gone://x")}, {},
                          std::nullopt, "Desk restored", std::nullopt, 1.5, {});
    desk.scheduler().advance(1.0);
    using O = RecordingOpener::Opened;
    EXPECT_THAT(opener.opened, ElementsAre(O{"org.example.Editor", "/home/me/plan.md", "0.00"}, O{"", "gone://x", "0.00"}));
    EXPECT_TRUE(logged("\U0001F517 [org.example.Editor|0] opened path '/home/me/plan.md' with org.example.Editor"));
    EXPECT_TRUE(logged("\U0001F517 [org.example.Gone|0] org.example.Gone not found \u2014 fell back to system default"));
}

TEST(DeeplinkScheduleSummary, NamesEntriesAndSnapshotKeys) {
    const std::vector<DeeplinkEntry> entries{{"a|0", "a", 0, "x"}, {"b|1", "b", 1, "y"}};
    // The entries keep the order given, while the snapshot keys come out sorted: a:0 precedes b:1
    // although b is named first here.
    EXPECT_EQ(deeplinkScheduleSummary(entries, {{"b:1", AXElement{1, 2}}, {"a:0", AXElement{1, 1}}}, 1.5),
              "\U0001F517 Deeplinks scheduled (2 total, firing in 1.5s): a|0, b|1 | snapshot keys: [a:0, b:1]");
}

// A restore's finish with the firing handed to it as its dispatcher, as the
// service container wires them.
TEST(DeeplinksAfterARestore, TheFinishLogsTheirScheduleAndTheyFireOneAndAHalfSecondsLater) {
    testing::ScriptedEngine engine;
    testing::EngineRig& rig = engine.rig;
    sim::SimProcessTable processes;
    RecordingOpener opener{rig.scheduler()};
    opener.installed = {"org.example.Mail"};
    NoSpawner spawner;
    // Uses the rig's own desktop, scheduler, input and log, so the restore and the firing run on
    // one clock and write to one log. Toast and notice are left empty because nothing here checks
    // them.
    const std::shared_ptr<DeeplinkFiring> firing = DeeplinkFiring::make(DeeplinkFiringParts{
        .applications = rig.desk,
        .accessibility = rig.desk,
        .windowServer = rig.desk,
        .notifications = rig.desk.notifications(),
        .scheduler = rig.scheduler(),
        .input = rig.input,
        .processes = processes,
        .opener = opener,
        .spawner = spawner,
        .finishToast = [](std::string, double) {},
        .failureNotice = [](std::string, double) {},
        .logger = rig.log().service(),
        .homeFolder = "/home/me",
    });
    // Must come before restoreWorkspace, whose finish hands the deeplinks to this dispatcher.
    rig.engine.entry->setDeeplinkDispatcher(firing);

    sim::SimWindow& mail = rig.desk.addApplication("org.example.Mail").addWindow(Rect(0, 0, 100, 100));
    Workspace workspace = testing::workspaceOf("Desk", {testing::savedWindow("org.example.Mail", 0)});
    // A blank deeplink is no entry: it is neither counted nor named.
    workspace.appDeeplinks =
        std::map<std::string, std::string>{{"org.example.Mail|0", "mail://inbox"}, {"org.example.Mail|1", " "}};
    // Takes the part of placing the windows: it reports which live window belongs to the saved
    // one, and its key is the snapshot key in the schedule line.
    engine.steps.placed = [&](RestorationContext& context) {
        context.foundWindowElements = {{"org.example.Mail:0", mail.element()}};
    };
    rig.service().restoreWorkspace(workspace, false);
    // Until the finish has run on the main queue.
    while (rig.restoringFlags.size() < 2) rig.scheduler().advance(0.05);

    const std::string scheduled = "\U0001F517 Deeplinks scheduled (1 total, firing in 1.5s): org.example.Mail|0 "
                                  "| snapshot keys: [org.example.Mail:0]";
    EXPECT_TRUE(rig.log().loggedEntry(WorkspaceService::serviceName, "[deeplinks] " + scheduled));
    const std::vector<std::string> lines = rig.log().linesContaining(scheduled);
    // One line in all: the schedule must not be logged by both the finish and the firing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().starts_with(tallywick::LogLevel(tallywick::LogLevel::debug).emoji()));
    EXPECT_THAT(opener.opened, IsEmpty());

    // Brackets the delay: nothing has opened after 1.4 s, and after 1.6 s the one entry has.
    rig.scheduler().advance(1.4);
    EXPECT_THAT(opener.opened, IsEmpty());
    rig.scheduler().advance(0.2);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened.front().application, "org.example.Mail");
    EXPECT_EQ(opener.opened.front().target, "mail://inbox");
}

}  // namespace
}  // namespace quorvale
