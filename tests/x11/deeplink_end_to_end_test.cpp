// Deeplinks fired at a real desktop: a command typed into a real xterm, and web addresses opened by a test handler.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deeplinks/deeplink_firing.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/x11/x11_input_idle.h"
#include "support/log_capture.h"
#include "x11/x11_deeplink_firing.h"
#include "x11/qt_application.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

// The terminal's desktop entry takes a terminal's id; its windows carry a
// class of their own, so that the system's xterm entry cannot claim them.
constexpr const char* kXtermId = "xterm";
constexpr const char* kBrowserId = "org.quorvale.DeeplinkBrowser";
// The entry the xterm package installs on Debian, whose id no list of
// terminals names: only its Categories say it is one.
constexpr const char* kDebianTerminalId = "debian-xterm";
const fs::path kDebianTerminalEntry = "/usr/share/applications/debian-xterm.desktop";

// Sets or removes an environment variable for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class DeeplinkEndToEnd : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (!desk_) return;
        if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
        dataHome_ = std::make_unique<ScratchDataHome>("quorvale-x11-deeplinks");
        scratch_ = fs::temp_directory_path() / ("quorvale-deeplinks-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "config");
        // The handler writes the address it was given, as one argument.
        const fs::path handler = scratch_ / "handler.sh";
        std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << (scratch_ / "opened.txt").string() << "\n";
        fs::permissions(handler, fs::perms::owner_all);
        dataHome_->addEntry(kBrowserId, "Type=Application\nName=Deeplink Browser\nExec=" + handler.string() +
                                            " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n");
        dataHome_->addEntry(kXtermId,
                            "Type=Application\nName=Deeplink Terminal\nStartupWMClass=QuorvaleDeeplinkTerm\n"
                            "Exec=xterm -class QuorvaleDeeplinkTerm -title Deeplinks -e /bin/sh\n");
        // xdg-open as the desktop would run it with no desktop session
        // named: the default handler comes from this mimeapps.list alone.
        std::ofstream(scratch_ / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/https=" << kBrowserId << ".desktop\n";
        env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (scratch_ / "config").string()));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID"}) {
            env_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }

        openDesktop();
    }

    // The desktop and what fires at it, opened again to read the entries
    // installed since.
    void openDesktop() {
        firing_.reset();
        deeplinks_.reset();
        input_.reset();
        desk_.reset();
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;
        ensureQtApplication();
        if (!scheduler_) scheduler_ = std::make_unique<qt::QtScheduler>();
        input_ = std::make_unique<X11InputIdleTimes>(desk_->connection());
        deeplinks_ = std::make_unique<X11DeeplinkFiring>(
            *desk_, notifications_, *scheduler_, *input_, log_.service(), scratch_.string(),
            [this](std::string message, double) { toast_ = std::move(message); },
            [this](std::string message, double) { notices_.push_back(std::move(message)); });
        firing_ = deeplinks_->firing;
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : log_.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        }
        if (scheduler_) scheduler_->waitForBackgroundWork();
        firing_.reset();
        deeplinks_.reset();
        input_.reset();
        scheduler_.reset();
        if (desk_) {
            for (const auto& app : desk_->applications().runningApplications()) {
                if (app.bundleIdentifier == kXtermId || app.bundleIdentifier == kDebianTerminalId) stop(app.pid);
            }
        }
        desk_.reset();
        X11DesktopTest::TearDown();
        env_.clear();
        dataHome_.reset();
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

    bool pumping(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        return eventually(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            limit);
    }

    // Starts the application from its entry and waits for it to run under that id.
    std::optional<RunningApplication> launched(const std::string& id) {
        std::optional<RunningApplication> found;
        if (!desk_->applications().openApplication(id, true, [](Applications::LaunchOutcome) {})) return found;
        pumping(
            [&] {
                for (const auto& app : desk_->applications().runningApplications()) {
                    if (app.bundleIdentifier == id) found = app;
                }
                return found.has_value();
            },
            std::chrono::milliseconds(10000));
        return found;
    }

    std::string opened() const {
        std::ifstream file(scratch_ / "opened.txt");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<ScratchDataHome> dataHome_;
    fs::path scratch_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<qt::QtScheduler> scheduler_;
    std::unique_ptr<X11InputIdleTimes> input_;
    std::unique_ptr<X11DeeplinkFiring> deeplinks_;
    LogCapture log_;
    // Whether a command still runs is asked of every process of the user:
    // the same test on another desktop at the same moment must not pass for
    // this one's session, so each run has its workspace of its own.
    const Uuid workspace_ = Uuid::random();
    std::string toast_;
    std::vector<std::string> notices_;
    std::shared_ptr<DeeplinkFiring> firing_;
};

TEST_F(DeeplinkEndToEnd, ATerminalCommandRunsInARealXterm) {
    // An xterm of a session in a UTF-8 locale, as a user's is: one in the
    // tests' C locale takes no character beyond ASCII, whatever is typed.
    env_.push_back(std::make_unique<ScopedEnv>("LC_ALL", "C.UTF-8"));
    ASSERT_TRUE(launched(kXtermId)) << "xterm did not come up as '" << kXtermId << "'";

    // A quote and a blank in the folder name reach the shell as typed.
    const fs::path target = scratch_ / "it's made";
    firing_->fireDeeplinks({DeeplinkEntry{"xterm|0", kXtermId, 0, "touch \"" + target.string() + "\""}}, {},
                           workspace_, "Desk restored", std::nullopt, 1.5,
                           {});
    EXPECT_TRUE(pumping([&] { return fs::exists(target); }, std::chrono::milliseconds(10000)))
        << "the command never ran in the terminal";
    EXPECT_TRUE(pumping([&] { return toast_ == "Desk restored"; }, std::chrono::milliseconds(3000)));
    EXPECT_TRUE(log_.contains("\U0001F517 [xterm] keystrokes 'QUORVALE_SESSION_ID=" +
                              deeplinkSessionID(workspace_, 0) + " touch"));

    // A tab is typed as the Tab key: here it parts two words.
    const fs::path left = scratch_ / "left";
    const fs::path right = scratch_ / "right";
    firing_->fireDeeplinks(
        {DeeplinkEntry{"xterm|1", kXtermId, 1, "touch '" + left.string() + "'\t'" + right.string() + "'"}}, {},
        workspace_, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping([&] { return fs::exists(left) && fs::exists(right); }, std::chrono::milliseconds(10000)))
        << "the command with a tab never ran in the terminal";

    // Characters the test keymap has no key for are typed all the same.
    const fs::path foreign = scratch_ / "grüße € 漢字";
    firing_->fireDeeplinks({DeeplinkEntry{"xterm|2", kXtermId, 2, "touch '" + foreign.string() + "'"}}, {},
                           workspace_, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping([&] { return fs::exists(foreign); }, std::chrono::milliseconds(10000)))
        << "the command with characters the keymap lacks never ran in the terminal";
    EXPECT_FALSE(log_.contains("cannot be typed"));
    EXPECT_TRUE(notices_.empty()) << notices_.front();
}

// What the user left on the xterm's prompt is cleared before the command,
// with keys typed as Ctrl and a letter; and while a program the shell
// started reads the terminal, nothing is typed and a notice says so.
TEST_F(DeeplinkEndToEnd, ARealXtermGetsItsCommandOnAnEmptyLineAndNoneWhileAProgramReadsIt) {
    const auto xterm = launched(kXtermId);
    ASSERT_TRUE(xterm) << "xterm did not come up as '" << kXtermId << "'";
    ASSERT_TRUE(pumping([&] { return desk_->applications().focusedProcess(xterm->pid).has_value(); },
                        std::chrono::milliseconds(10000)))
        << "the xterm never had the focus";
    const fs::path partial = scratch_ / "partial";
    ASSERT_EQ(std::system(("xdotool type --delay 5 -- \"touch '" + partial.string() + "' \"").c_str()), 0);
    const fs::path target = scratch_ / "target";
    firing_->fireDeeplinks({DeeplinkEntry{"xterm|0", kXtermId, 0, "touch '" + target.string() + "'"}}, {},
                           workspace_, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping([&] { return fs::exists(target); }, std::chrono::milliseconds(10000)))
        << "the command never ran in the terminal";
    EXPECT_FALSE(fs::exists(partial)) << "the half-typed line ran";

    firing_->fireDeeplinks({DeeplinkEntry{"xterm|1", kXtermId, 1, "cat"}}, {}, workspace_, "Desk restored",
                           std::nullopt, 1.5, {});
    const ProcessTable& processes = deeplinks_->processes;
    EXPECT_TRUE(pumping(
        [&] {
            for (const pid_t shell : processes.children(xterm->pid)) {
                const auto status = processes.status(shell);
                const auto foreground = status ? processes.status(status->terminalForegroundGroup) : std::nullopt;
                if (foreground && foreground->name == "cat") return true;
            }
            return false;
        },
        std::chrono::milliseconds(10000)))
        << "cat never ran in the terminal";
    const fs::path never = scratch_ / "never";
    firing_->fireDeeplinks({DeeplinkEntry{"xterm|2", kXtermId, 2, "touch '" + never.string() + "'"}}, {},
                           workspace_, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping([&] { return !notices_.empty(); }, std::chrono::milliseconds(10000)));
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find("\" not typed into "), std::string::npos) << notices_[0];
    EXPECT_TRUE(notices_[0].ends_with(": 'cat' is running in it")) << notices_[0];
    EXPECT_FALSE(fs::exists(never));
}

TEST_F(DeeplinkEndToEnd, CommandsRunInAnXtermStartedFromDebiansOwnEntry) {
    if (!fs::exists(kDebianTerminalEntry)) GTEST_SKIP() << kDebianTerminalEntry << " is not installed";
    // The system's entry itself, seen from the test's data folder.
    fs::create_symlink(kDebianTerminalEntry, dataHome_->folder() / "applications" / kDebianTerminalEntry.filename());
    openDesktop();
    if (HasFatalFailure()) return;
    // Listed by its id, and an installed entry that says so besides.
    ASSERT_TRUE(isTerminalBundleID(kDebianTerminalId));
    ASSERT_TRUE(isTerminalApplication(kDebianTerminalId, desk_->applications()));
    ASSERT_TRUE(launched(kDebianTerminalId)) << "xterm did not come up as '" << kDebianTerminalId << "'";

    // Two lines, two commands: the second runs after the first.
    const fs::path first = scratch_ / "first";
    const fs::path second = scratch_ / "second";
    const std::string key = std::string(kDebianTerminalId) + "|0";
    firing_->fireDeeplinks({DeeplinkEntry{key, kDebianTerminalId, 0,
                                          "touch '" + first.string() + "'\ntest -e '" + first.string() +
                                              "' && touch '" + second.string() + "'"}},
                           {}, workspace_, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping([&] { return fs::exists(first) && fs::exists(second); }, std::chrono::milliseconds(10000)))
        << "the commands never ran in the terminal";

    // A control character, which no key types: nothing at all is typed, and
    // the warning says why.
    const fs::path bell = scratch_ / "bell\a";
    firing_->fireDeeplinks({DeeplinkEntry{key, kDebianTerminalId, 0, "touch '" + bell.string() + "'"}}, {},
                           workspace_, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping([&] { return log_.contains("[debian-xterm] 'U+0007' cannot be typed on this keyboard \u2014 "
                                                   "command not sent"); },
                        std::chrono::milliseconds(5000)));
    EXPECT_FALSE(log_.contains("another window has the keyboard focus"));
    EXPECT_FALSE(fs::exists(bell));
    // Where the user looks too, not in the log alone.
    EXPECT_TRUE(pumping([&] { return !notices_.empty(); }, std::chrono::milliseconds(5000)));
    ASSERT_FALSE(notices_.empty());
    EXPECT_NE(notices_.back().find("\" not typed into "), std::string::npos) << notices_.back();
    EXPECT_NE(notices_.back().find("U+0007"), std::string::npos) << notices_.back();
}

TEST_F(DeeplinkEndToEnd, WebAddressesOpenWithTheirApplicationOrTheDefaultHandler) {
    // The browser's own entry, then an application that is not installed,
    // whose address goes to the handler mimeapps.list names.
    firing_->fireDeeplinks({DeeplinkEntry{std::string(kBrowserId) + "|0", kBrowserId, 0, "https://alpha.test/a?x=1"},
                            DeeplinkEntry{"org.quorvale.NotInstalled|0", "org.quorvale.NotInstalled", 0,
                                          "https://beta.test/b"}},
                           {}, std::nullopt, "Desk restored", std::nullopt, 1.5, {});
    EXPECT_TRUE(pumping(
        [&] {
            const std::string text = opened();
            return text.find("https://alpha.test/a?x=1\n") != std::string::npos &&
                   text.find("https://beta.test/b\n") != std::string::npos;
        },
        std::chrono::milliseconds(10000)))
        << "opened: " << opened();
    EXPECT_TRUE(log_.contains("opened with org.quorvale.DeeplinkBrowser"));
    EXPECT_TRUE(log_.contains("org.quorvale.NotInstalled not found \u2014 fell back to system default"));
}

}  // namespace
}  // namespace quorvale::testing
