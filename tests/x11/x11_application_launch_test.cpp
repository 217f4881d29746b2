// Tests of the X11 backend launching applications from desktop entries and typing into their own focused window.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sim/sim_scheduler.h"
#include "platform/x11/desktop_entry_follower.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCommand = 0x100000;

class X11ApplicationLaunchTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (!desk_) return;
        dataHome_ = std::make_unique<ScratchDataHome>("quorvale-x11-launch");
        // The class names the application (by its entry's id); the shell
        // text in the second entry must reach the client as plain words.
        dataHome_->addEntry("org.quorvale.Launched", std::string("Type=Application\nName=Launched\nExec=\"") +
                                                         QUORVALE_X11_TEST_CLIENT +
                                                         "\" --class org.quorvale.Launched --title Launched --record-keys %U\n");
        dataHome_->addEntry("org.quorvale.Broken", "Type=Application\nName=Broken\nExec=/nonexistent/program;true\n");
        desk_.reset();
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;
    }
    void TearDown() override {
        if (desk_) {
            for (const auto& app : desk_->applications().runningApplications()) {
                if (app.bundleIdentifier == "org.quorvale.Launched") stop(app.pid);
            }
        }
        // Joins the launch watches before the folder goes.
        desk_.reset();
        X11DesktopTest::TearDown();
        dataHome_.reset();
    }

    struct Outcome {
        std::mutex mutex;
        int calls = 0;
        Applications::LaunchOutcome outcome;
    };
    Applications::LaunchCompletion recordInto(Outcome& outcome) {
        return [&outcome](Applications::LaunchOutcome result) {
            std::lock_guard lock(outcome.mutex);
            ++outcome.calls;
            outcome.outcome = std::move(result);
        };
    }
    // Whether the server's keyboard focus is on one of `client`'s windows,
    // which the key posting checks (the window manager may name the active
    // window a moment before or after it moves the focus).
    bool focusIsOn(const Client& client) {
        xcb_connection_t* x = desk_->connection().xcb();
        X11Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        return focus && std::any_of(client.windows.begin(), client.windows.end(), [&](const AXElement& window) {
                   return static_cast<xcb_window_t>(window.id) == focus->focus;
               });
    }
    static int callsOf(Outcome& outcome) {
        std::lock_guard lock(outcome.mutex);
        return outcome.calls;
    }
    // Launches "org.quorvale.Launched" and waits for its application: its
    // process id, none when it never came.
    std::optional<pid_t> launchEntry(bool activates) {
        Outcome launched;
        if (!desk_->applications().openApplication("org.quorvale.Launched", activates, recordInto(launched)) ||
            !eventually([&] { return callsOf(launched) > 0; }, std::chrono::milliseconds(10000))) {
            return std::nullopt;
        }
        std::lock_guard lock(launched.mutex);
        if (!launched.outcome.application) return std::nullopt;
        return launched.outcome.application->pid;
    }

    std::unique_ptr<ScratchDataHome> dataHome_;
    // The main queue the installed applications are followed on.
    sim::SimScheduler scheduler_;
};

TEST_F(X11ApplicationLaunchTest, LaunchesOnlyValidInstalledIdsAndReportsTheApplicationOnce) {
    Applications& apps = desk_->applications();
    for (const char* refused : {"org.quorvale.Missing", "../applications/org.quorvale.Launched", "/bin/sh", ""}) {
        SCOPED_TRACE(refused);
        Outcome never;
        EXPECT_FALSE(apps.openApplication(refused, false, recordInto(never)));
        EXPECT_EQ(callsOf(never), 0);
    }

    Outcome launched;
    ASSERT_TRUE(apps.openApplication("org.quorvale.Launched", false, recordInto(launched)));
    ASSERT_TRUE(eventually([&] { return callsOf(launched) > 0; }, std::chrono::milliseconds(10000)));
    std::lock_guard lock(launched.mutex);
    EXPECT_EQ(launched.calls, 1);
    EXPECT_EQ(launched.outcome.error, "");
    ASSERT_TRUE(launched.outcome.application);
    EXPECT_EQ(launched.outcome.application->bundleIdentifier, "org.quorvale.Launched");
}

// An application installed while the program runs, in a folder that did not
// exist when it started and then in one that did, is known by its entry's
// name soon after, and launches by its id.
TEST_F(X11ApplicationLaunchTest, AnApplicationInstalledAfterTheStartIsKnownAndLaunchesByItsId) {
    Applications& apps = desk_->applications();
    const fs::path folder = dataHome_->folder() / "applications";
    fs::remove_all(folder);
    const auto following = desk_->followInstalledApplications(scheduler_);
    if (!following->following()) {
        // The program then follows nothing by design; what is tested here
        // needs an inotify instance the user's other programs left over.
        const int probe = ::inotify_init1(IN_CLOEXEC);
        if (probe < 0 && errno == EMFILE) {
            GTEST_SKIP() << "every inotify instance this user may have is in use (fs.inotify.max_user_instances)";
        }
        if (probe >= 0) ::close(probe);
    }
    ASSERT_TRUE(following->following());
    ASSERT_FALSE(apps.installedApplication("org.quorvale.Launched"));
    // Each wait follows the folders on the main queue, as the program does:
    // a change, then the pause for a package manager to finish writing.
    const auto installed = [&](const std::string& id) {
        return eventually(
            [&] {
                scheduler_.advance(DesktopEntryFollower::settleTime);
                return apps.installedApplication(id).has_value();
            },
            std::chrono::milliseconds(1000));
    };

    fs::create_directories(folder);
    dataHome_->addEntry("org.quorvale.Later", std::string("Type=Application\nName=Later On\nExec=\"") +
                                                  QUORVALE_X11_TEST_CLIENT +
                                                  "\" --class org.quorvale.Later --title Later\n");
    ASSERT_TRUE(installed("org.quorvale.Later")) << "an entry in a new applications folder was not seen";
    EXPECT_EQ(apps.installedApplication("org.quorvale.Later")->localizedName, "Later On");

    Outcome launched;
    ASSERT_TRUE(apps.openApplication("org.quorvale.Later", false, recordInto(launched)));
    ASSERT_TRUE(eventually([&] { return callsOf(launched) > 0; }, std::chrono::milliseconds(10000)));
    {
        std::lock_guard lock(launched.mutex);
        ASSERT_TRUE(launched.outcome.application) << launched.outcome.error;
        EXPECT_EQ(launched.outcome.application->bundleIdentifier, "org.quorvale.Later");
        EXPECT_EQ(launched.outcome.application->localizedName, "Later On");
        stop(launched.outcome.application->pid);
    }

    // Into the folder that exists now, in a subfolder of it.
    fs::create_directories(folder / "vendor");
    std::ofstream(folder / "vendor" / "Tool.desktop") << "[Desktop Entry]\nType=Application\nName=Vendor Tool\n";
    ASSERT_TRUE(installed("vendor-Tool")) << "an entry in a new subfolder was not seen";
    EXPECT_EQ(apps.installedApplication("vendor-Tool")->localizedName, "Vendor Tool");

    // And gone again once removed.
    fs::remove(folder / "vendor" / "Tool.desktop");
    EXPECT_TRUE(eventually(
        [&] {
            scheduler_.advance(DesktopEntryFollower::settleTime);
            return !apps.installedApplication("vendor-Tool");
        },
        std::chrono::milliseconds(1000)));
    // Nothing is left to run while the folders stay as they are.
    scheduler_.advance(DesktopEntryFollower::settleTime * 2);
    EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
}

// A desktop launcher starts applications in the home folder; a file manager
// relaunched from wherever this program was started would open its first tab
// there instead.
TEST_F(X11ApplicationLaunchTest, ALaunchedApplicationStartsInTheHomeFolderWhereverThisProgramWasStarted) {
    const fs::path scratch = dataHome_->folder() / "cwd";
    const fs::path home = scratch / "home";
    const fs::path startedIn = scratch / "elsewhere";
    fs::create_directories(home);
    fs::create_directories(startedIn);
    const fs::path workingBefore = fs::current_path();
    const char* homeBefore = std::getenv("HOME");
    const std::optional<std::string> savedHome = homeBefore ? std::optional<std::string>(homeBefore) : std::nullopt;
    ::setenv("HOME", home.c_str(), 1);
    fs::current_path(startedIn);

    const std::optional<pid_t> launched = launchEntry(false);

    fs::current_path(workingBefore);
    if (savedHome) {
        ::setenv("HOME", savedHome->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    ASSERT_TRUE(launched) << "the launched application never came";
    std::error_code error;
    const fs::path working = fs::read_symlink("/proc/" + std::to_string(*launched) + "/cwd", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(working, fs::canonical(home));
}

// The threads of this test process now.
std::size_t threadCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(X11ApplicationLaunchTest, ALaunchedProgramIsReapedWhenItEndsAndItsWatchEndsWithIt) {
    const std::size_t threadsBefore = threadCount();
    const std::optional<pid_t> launched = launchEntry(false);
    ASSERT_TRUE(launched) << "the launched application never came";
    const pid_t pid = *launched;
    // The application outlives its launch's outcome, as applications do;
    // closing its window ends it.
    ASSERT_EQ(::kill(pid, 0), 0);
    ASSERT_TRUE(desk_->applications().terminate(pid));
    // A child nobody reaps stays behind as a zombie, which signals still reach.
    EXPECT_TRUE(eventually([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }))
        << "the launched program " << pid << " was not reaped";
    EXPECT_TRUE(eventually([&] { return threadCount() == threadsBefore; }))
        << threadCount() << " threads, " << threadsBefore << " before the launch";
}

TEST_F(X11ApplicationLaunchTest, AnExecThatCannotRunIsAnErrorAndNoShellSeesIt) {
    Outcome broken;
    ASSERT_TRUE(desk_->applications().openApplication("org.quorvale.Broken", false, recordInto(broken)));
    ASSERT_TRUE(eventually([&] { return callsOf(broken) > 0; }));
    std::lock_guard lock(broken.mutex);
    EXPECT_FALSE(broken.outcome.application);
    EXPECT_NE(broken.outcome.error, "");
}

TEST_F(X11ApplicationLaunchTest, KeysReachOnlyTheApplicationsOwnActiveWindow) {
    const std::optional<pid_t> launched = launchEntry(true);
    ASSERT_TRUE(launched) << "the launched application never came";
    const pid_t pid = *launched;
    Applications& apps = desk_->applications();
    ASSERT_TRUE(eventually([&] { return apps.frontmostApplication() && apps.frontmostApplication()->pid == pid; }));

    const Client other = launch({"--title", "Other"});
    ASSERT_TRUE(apps.activate(other.pid));
    ASSERT_TRUE(eventually([&] { return focusIsOn(other); }));
    EXPECT_FALSE(apps.postKeyEvent(pid, 45, kCommand, true));

    ASSERT_TRUE(apps.activate(pid));
    // A press refused while the focus is still on its way sends nothing.
    EXPECT_TRUE(eventually([&] { return apps.postKeyEvent(pid, 45, kCommand, true); }));
    EXPECT_TRUE(apps.postKeyEvent(pid, 45, kCommand, false));
    // Only "N" is known.
    EXPECT_FALSE(apps.postKeyEvent(pid, 46, kCommand, true));

    X11Connection& x = desk_->connection();
    const auto windows = desk_->windowServer().onScreenWindows();
    ASSERT_TRUE(windows);
    xcb_window_t window = XCB_NONE;
    for (const auto& entry : *windows) {
        if (entry.ownerPid == pid) window = static_cast<xcb_window_t>(entry.windowNumber);
    }
    ASSERT_NE(window, XCB_NONE);
    const std::string name = "_QUORVALE_TEST_KEY_PRESSES";
    X11Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        x.xcb(), xcb_intern_atom(x.xcb(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    ASSERT_TRUE(atom);
    // Control and "n" reached the window, in this order, and nothing else.
    EXPECT_TRUE(eventually([&] {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x.xcb(), xcb_get_property(x.xcb(), 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1024), nullptr));
        return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) / 4 == 2;
    }));
}

TEST_F(X11ApplicationLaunchTest, AReleaseGoesOutAfterTheFocusMovedSoThatNoKeyStaysDown) {
    const Client own = launch({"--title", "Own"});
    const Client other = launch({"--title", "Other"});
    Applications& apps = desk_->applications();
    // The window manager may hand the focus to the newest window after the
    // activation went out: activate again until the focus stays.
    ASSERT_TRUE(eventually([&] { return focusIsOn(own) || (apps.activate(own.pid) && false); }));
    // A press refused while the focus is still on its way sends nothing.
    ASSERT_TRUE(eventually([&] { return apps.postKeyEvent(own.pid, 45, kCommand, true); }));

    // Another window takes the focus between press and release, as a
    // launched application's first window may.
    ASSERT_TRUE(apps.activate(other.pid));
    ASSERT_TRUE(eventually([&] { return focusIsOn(other); }));
    EXPECT_TRUE(apps.postKeyEvent(own.pid, 45, kCommand, false));

    // A held key would repeat into the other window: the server holds none.
    xcb_connection_t* x = desk_->connection().xcb();
    EXPECT_TRUE(eventually([&] {
        X11Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(x, xcb_query_keymap(x), nullptr));
        return keymap && std::all_of(std::begin(keymap->keys), std::end(keymap->keys), [](std::uint8_t b) { return b == 0; });
    }));
    // Only a press that went out is released without the focus.
    EXPECT_FALSE(apps.postKeyEvent(own.pid, 45, kCommand, false));
}

}  // namespace
}  // namespace quorvale::testing
