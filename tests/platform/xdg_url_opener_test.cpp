// Tests of opening addresses with xdg-open: the argument vector, the refused schemes, reaping without waiting,
// a start cut off from the program's terminal, and mail addresses only where a mail program takes them.
#include "platform/xdg_url_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/geometry.h"
#include "platform/sim/sim_scheduler.h"
#include "support/scratch_folder.h"

namespace quorvale {
namespace {

// Starts nothing: records each argument vector and ends each child when the
// test says so, answering every look at once.
class FakeSpawner final : public ProcessSpawner {
public:
    // The attempt is recorded before the failure is decided, so a failed start is listed as well.
    // Process ids count up from 4000, which lets a test set the end of its first child under 4000
    // and of its second under 4001 before either starts.
    Started spawn(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        attached.push_back(true);
        if (!startError.empty()) return {0, startError};
        return {nextPid++, {}};
    }
    // The shared path has just added an entry marked as attached, so the last entry belongs to
    // this start and is corrected.
    Started spawnDetached(const std::vector<std::string>& argv) override {
        Started result = spawn(argv);
        attached.back() = false;
        return result;
    }
    // A child without an entry in the table never ends. The entry is erased once its status is
    // given, as the system too reports the end of a child only once.
    std::optional<int> tryReap(pid_t pid) override {
        looks.push_back(formatFixed(scheduler->elapsedSeconds(), 2));
        const auto it = exits.find(pid);
        if (it == exits.end() || scheduler->elapsedSeconds() < it->second.at) return std::nullopt;
        const int status = it->second.status;
        exits.erase(it);
        return status;
    }

    // The time is in seconds on the simulated clock, counted from its start and not from the start
    // of the child.
    struct Exit {
        double at;
        int status;
    };
    // Must be set before the first look, since tryReap reads the time from it. The fixture does
    // this in SetUp.
    sim::SimScheduler* scheduler = nullptr;
    std::vector<std::vector<std::string>> started;
    // Per start: whether it kept this program's terminal and output.
    std::vector<bool> attached;
    // The time of each look as text with two decimals, so whole schedules can be compared without
    // rounding trouble.
    std::vector<std::string> looks;
    std::map<pid_t, Exit> exits;
    // Any text here makes every start fail with it.
    std::string startError;
    pid_t nextPid = 4000;
};

struct XdgUrlOpenerTest : ::testing::Test {
    sim::SimScheduler scheduler;
    FakeSpawner spawner;
    // Declared after the scheduler and the spawner it uses, so it is built last and destroyed
    // first.
    XdgUrlOpener opener{scheduler, spawner};
    std::vector<std::string> answers;

    void SetUp() override { spawner.scheduler = &scheduler; }
    // Notes each answer with the simulated time, for example "opened at 0.35", so one comparison
    // covers the result, the moment and the number of answers.
    UrlOpener::Completion record() {
        return [this](bool opened) {
            answers.push_back(std::string(opened ? "opened" : "failed") + " at " +
                              formatFixed(scheduler.elapsedSeconds(), 2));
        };
    }
};

TEST_F(XdgUrlOpenerTest, TheAddressIsOneArgumentOfXdgOpenWithNoShellBetween) {
    // A shell would split this at the ampersand and the semicolon, run the part in parentheses and
    // stumble over the single quote. Arriving unchanged as one argument shows that none took part.
    const std::string address = "https://example.org/search?q=a&b=$(touch%20x);c'd";
    ASSERT_TRUE(opener.open(address, record()));
    ASSERT_EQ(spawner.started.size(), 1u);
    EXPECT_EQ(spawner.started[0], (std::vector<std::string>{"xdg-open", address}));
    EXPECT_EQ(spawner.attached, std::vector<bool>{false}) << "the handler gets none of this program's terminal";
}

// A mail check that answers as the test says, counting its calls.
struct FakeMailCheck {
    // No value means that a mail program takes the address. A text is the reason why none does.
    std::optional<std::string> problem;
    int calls = 0;
    // The returned function refers to this object, so it must outlive the opener that is given the
    // check.
    MailProgramCheck check() {
        return [this] {
            ++calls;
            return problem;
        };
    }
};

TEST_F(XdgUrlOpenerTest, AMailAddressGoesToXdgOpenOnlyWhereAMailProgramTakesIt) {
    struct Case {
        const char* name;
        const char* address;
        std::optional<std::string> problem;
        int checks;
        bool started;
        const char* answer;
    };
    // The upper case scheme shows that mail addresses are recognised in any case. The web row sets
    // a problem and still opens with no check made, so the problem can have no say there. Opened
    // rows answer at 0.05, the first look at the child, while a refusal has no child to wait for
    // and answers at 0.00.
    const Case cases[] = {
        {"a mail program", "mailto:support@example.org", std::nullopt, 1, true, "opened at 0.05"},
        {"a text browser as the handler", "MAILTO:support@example.org", "lynx.desktop runs in a terminal", 1, false,
         "failed at 0.00"},
        {"no handler", "mailto:support@example.org", "no program is set for mail addresses", 1, false,
         "failed at 0.00"},
        {"a web address, never checked", "https://example.org/", "no program is set for mail addresses", 0, true,
         "opened at 0.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has a clock and a spawner of its own, so time starts at zero and the first
        // child is 4000 again.
        sim::SimScheduler clock;
        FakeSpawner children;
        children.scheduler = &clock;
        children.exits[4000] = {0.0, 0};
        FakeMailCheck mail{c.problem};
        XdgUrlOpener checking(clock, children, mail.check());
        std::vector<std::string> heard;
        // True means only that the address was accepted. A refusal by the mail check comes later,
        // through the completion, so the rows that fail return true here as well.
        ASSERT_TRUE(checking.open(c.address, [&](bool opened) {
            heard.push_back(std::string(opened ? "opened" : "failed") + " at " +
                            formatFixed(clock.elapsedSeconds(), 2));
        }));
        clock.advance(1.0);
        EXPECT_EQ(mail.calls, c.checks);
        EXPECT_EQ(children.started.size(), c.started ? 1u : 0u);
        EXPECT_EQ(heard, std::vector<std::string>{c.answer});
    }
}

TEST_F(XdgUrlOpenerTest, AnOpenerGoneBeforeTheMailCheckEndsStartsNothing) {
    FakeMailCheck mail;
    std::vector<std::string> heard;
    {
        XdgUrlOpener checking(scheduler, spawner, mail.check());
        // The clock is not advanced before the block ends, so the opener is destroyed while its
        // request is still open.
        ASSERT_TRUE(checking.open("mailto:support@example.org", record()));
    }
    // Whatever was scheduled runs now, without its opener. It must neither start a program nor
    // call the completion.
    scheduler.advance(1.0);
    EXPECT_TRUE(spawner.started.empty());
    EXPECT_TRUE(answers.empty());
}

// Application folders of the test's own, with the entries a desktop has.
struct MailHandlerFolders : ::testing::Test {
    void SetUp() override {
        entry(user, "thunderbird.desktop", "Name=Thunderbird\nExec=thunderbird %u\nCategories=Network;Email;\n");
        entry(system, "lynx.desktop", "Name=Lynx\nExec=lynx %u\nTerminal=true\nCategories=Network;WebBrowser;\n");
        entry(system, "neomutt.desktop", "Name=NeoMutt\nExec=neomutt %u\nTerminal=true\nCategories=Office;Email;\n");
        // An entry in a subfolder is known by the folder's name joined with a dash, so the table
        // below asks for it as "kde4-kmail.desktop".
        entry(system / "kde4", "kmail.desktop", "Name=KMail\nExec=kmail %u\n");
        // A group after the main one does not speak for the entry.
        entry(system, "quiet.desktop", "Name=Quiet\nExec=quiet\n[Desktop Action Shell]\nTerminal=true\n");
        // The user's own entry hides the system's of that id.
        entry(user, "w3m.desktop", "Name=W3m\nExec=mailer %u\n");
        entry(system, "w3m.desktop", "Name=W3m\nExec=w3m %u\nTerminal=true\n");
    }
    // The header goes first, so the lines of the body belong to the main group until the body
    // opens another. The unnamed stream is closed at the end of the statement, so the entry is
    // complete on disk before anything reads it.
    void entry(const std::filesystem::path& folder, const std::string& id, const std::string& body) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / id) << "[Desktop Entry]\nType=Application\n" << body;
    }

    // Comes before the two paths because they are initialised from it.
    testing::ScratchFolder scratch;
    std::filesystem::path user = scratch.path() / "home" / "applications";
    std::filesystem::path system = scratch.path() / "usr" / "applications";
};

TEST_F(MailHandlerFolders, AHandlerIsAMailProgramUnlessItIsMissingOrATerminalProgramOfAnotherKind) {
    struct Case {
        const char* handler;
        std::optional<std::string> problem;
    };
    // Running in a terminal is not enough to be refused: neomutt does too, but its categories
    // include Email, while those of lynx do not. A handler may carry the line end of a command's
    // output, so a lone line end counts as no handler.
    const Case cases[] = {
        {"thunderbird.desktop\n", std::nullopt},
        {"neomutt.desktop", std::nullopt},
        {"kde4-kmail.desktop", std::nullopt},
        {"quiet.desktop", std::nullopt},
        {"w3m.desktop", std::nullopt},
        {"lynx.desktop\n", "lynx.desktop, set for mail addresses, runs in a terminal and is no mail program"},
        {"", "no program is set for mail addresses"},
        {"\n", "no program is set for mail addresses"},
        {"evolution.desktop", "evolution.desktop, set for mail addresses, is not installed"},
        {"../usr/applications/lynx.desktop",
         "../usr/applications/lynx.desktop, set for mail addresses, is not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // The user's folder comes first in the list, so its w3m entry, which needs no terminal, is
        // the one that counts.
        EXPECT_EQ(mailHandlerProblem(c.handler, {user, system}), c.problem);
    }
}

TEST_F(XdgUrlOpenerTest, OnlyWebAndMailAddressesAreHandedOver) {
    struct Case {
        const char* address;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/help", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"mailto:support@example.org", true},
        {"MailTo:support@example.org?subject=Hi%20there", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", false},
        {"ssh://example.org", false},
        {"quorvale://snap?position=leftHalf", false},
        {"--help", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https:example.org", false},
        {"mailto:", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"https://example.org/%zz", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        spawner.started.clear();
        EXPECT_EQ(url::isOpenableAddress(c.address), c.openable);
        // This opener was built without a mail check, so mail addresses start at once like web
        // addresses, and the count below needs no advance of the clock.
        EXPECT_EQ(opener.open(c.address, record()), c.openable);
        EXPECT_EQ(spawner.started.size(), c.openable ? 1u : 0u);
    }
}

// The pause between looks starts at 0.05 seconds and doubles: 0.05, 0.15, 0.35, 0.75, 1.55. The
// first child ends at 0.3 and is noticed at 0.35. The second ends at 1.0, is noticed at 1.55, and
// fails because its status is 4.
TEST_F(XdgUrlOpenerTest, TheAnswerComesFromTheExitStatusLookedForLessOftenAsItRuns) {
    spawner.exits[4000] = {0.3, 0};
    spawner.exits[4001] = {1.0, 4};
    ASSERT_TRUE(opener.open("https://example.org/a", record()));
    ASSERT_TRUE(opener.open("https://example.org/b", record()));
    EXPECT_EQ(opener.runningCount(), 2u);
    scheduler.advance(2.0);
    EXPECT_EQ(answers, (std::vector<std::string>{"opened at 0.35", "failed at 1.55"}));
    // Both children are looked for at the first three times, and only the second after that: 3 × 2
    // + 2 = 8 looks.
    EXPECT_EQ(spawner.looks, (std::vector<std::string>{"0.05", "0.05", "0.15", "0.15", "0.35", "0.35", "0.75",
                                                       "1.55"}));
    EXPECT_EQ(opener.runningCount(), 0u);
    scheduler.advance(60.0);
    EXPECT_EQ(spawner.looks.size(), 8u) << "nothing is looked for once every child is reaped";
}

TEST_F(XdgUrlOpenerTest, AnXdgOpenThatStaysWithItsHandlerCountsAsOpenedAndIsStillReaped) {
    spawner.exits[4000] = {100.0, 0};
    ASSERT_TRUE(opener.open("https://example.org/", record()));
    // The last look so far was at 9.15, and it must not yet have given up waiting for the exit
    // status.
    scheduler.advance(9.9);
    EXPECT_TRUE(answers.empty());
    scheduler.advance(2.0);  // looks at 0.05, 0.15, 0.35, 0.75, 1.55, 3.15, 5.15, 7.15, 9.15, 11.15
    EXPECT_EQ(answers, std::vector<std::string>{"opened at 11.15"});
    const std::size_t looksThen = spawner.looks.size();
    scheduler.advance(30.0);
    EXPECT_EQ(spawner.looks.size(), looksThen + 1) << "a lingering child is looked for rarely";
    // The clock now stands at 101.9 and the child ended at 100, so a look must have fallen in
    // between. Its exit status must not lead to a second answer.
    scheduler.advance(60.0);
    EXPECT_EQ(opener.runningCount(), 0u);
    EXPECT_EQ(answers.size(), 1u) << "the answer is given once";
}

TEST_F(XdgUrlOpenerTest, AnXdgOpenThatCannotStartIsNoOpen) {
    spawner.startError = "xdg-open: No such file or directory";
    // A failed start is told by the return value alone. The completion is never called, so a
    // caller must not wait for it.
    EXPECT_FALSE(opener.open("https://example.org/", record()));
    scheduler.advance(20.0);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(spawner.looks.empty());
}

// The operating system's spawner, on programs every system has. The child's
// end is asked for without waiting, so the test yields while it runs.
int runToEnd(PosixProcessSpawner& spawner, const std::vector<std::string>& argv) {
    const ProcessSpawner::Started started = spawner.spawn(argv);
    EXPECT_TRUE(started.ok()) << started.error;
    // No test expects -1 from this function, so a failed start cannot pass for a result, and no
    // process id is waited for that was never given.
    if (!started.ok()) return -1;
    // The loop tests whether there is a status and not what it is, so a child that ends with 0
    // stops it as well.
    std::optional<int> status;
    while (!(status = spawner.tryReap(started.pid))) std::this_thread::yield();
    return *status;
}

TEST(PosixProcessSpawner, ADetachedChildHasNoneOfThisProgramsTerminalOrOutput) {
    PosixProcessSpawner spawner;
    // Its three streams are /dev/null and it leads a session of its own
    // (the sixth field of /proc/<pid>/stat is the session's id), so that
    // no handler writes onto this program's terminal or takes it over.
    const std::string detached =
        "for fd in 0 1 2; do [ \"$(readlink /proc/$$/fd/$fd)\" = /dev/null ] || exit 1; done; "
        "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] || exit 2";
    // The script ends with 1 when a stream is not /dev/null and with 2 when it does not lead its
    // session, so the status tells which property is missing.
    const ProcessSpawner::Started started = spawner.spawnDetached({"sh", "-c", detached});
    ASSERT_TRUE(started.ok()) << started.error;
    std::optional<int> status;
    while (!(status = spawner.tryReap(started.pid))) std::this_thread::yield();
    EXPECT_EQ(*status, 0);
    // The same script must fail after a plain start. This shows that it can tell the two kinds of
    // start apart.
    EXPECT_NE(runToEnd(spawner, {"sh", "-c", detached}), 0) << "a plain start keeps them";
}

TEST(PosixProcessSpawner, PassesEachArgumentAsItIsAndReportsTheExitStatus) {
    PosixProcessSpawner spawner;
    // `test` sees three arguments only when no shell split or expanded them.
    EXPECT_EQ(runToEnd(spawner, {"test", "a b;$HOME", "=", "a b;$HOME"}), 0);
    // The program test answers 1 for a comparison that is false, so this also shows that a status
    // other than zero comes back unchanged.
    EXPECT_EQ(runToEnd(spawner, {"test", "a b", "=", "a c"}), 1);
    EXPECT_EQ(runToEnd(spawner, {"false"}), 1);

    const ProcessSpawner::Started missing = spawner.spawn({"quorvale-no-such-program"});
    // A program that does not exist is reported by the start itself and not as an exit status
    // later, and the error names it.
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("quorvale-no-such-program"), std::string::npos);
    // A process that is no child of this one gives -1 and not an empty result, so a loop that
    // waits for a status ends instead of running forever.
    EXPECT_EQ(spawner.tryReap(999999), -1) << "not a child of ours";
}

}  // namespace
}  // namespace quorvale
