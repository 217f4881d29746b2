// The diagnostics report: its lines, the displays, the latest warnings and errors, and no deeplink in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/feedback_rig.h"

namespace quorvale {
namespace {

using testing::FeedbackRig;

// Each test changes the public members of a fresh FeedbackRig, such as screens, stored settings,
// version, workspaces or log, and then asks it for the diagnostics text. The order matters,
// because report() builds its mail from what the members hold at that moment. The text is compared
// whole where the layout counts and searched for fragments where one section does. workspace()
// makes list entries with or without a space and deeplinks, and entriesPart() cuts away everything
// up to the log section, so its lines can be checked alone.
Workspace workspace(std::string name, std::optional<Uuid> spaceId = std::nullopt,
                    std::map<std::string, std::string> deeplinks = {}) {
    Workspace w;
    w.id = Uuid::random();
    w.name = std::move(name);
    w.spaceId = spaceId;
    // Without deeplinks the member is left untouched, so the workspace keeps whatever a new one
    // starts with.
    if (!deeplinks.empty()) w.appDeeplinks = std::move(deeplinks);
    return w;
}

// What follows the header of the last section.
std::string entriesPart(const std::string& report) {
    const std::string header = "    Recent Warnings & Errors (Session)\n";
    // The header has to be in the report, because its position is used as found. The indent of the
    // first entry stays in the result.
    return report.substr(report.find(header) + header.size());
}

TEST(FeedbackReport, HoldsTheLinesInOrderWithTheStoredSwitchesAndTheWorkspaceCounts) {
    FeedbackRig rig;
    rig.desk.addScreen(Rect(0, 0, 1512, 982), {}, 2.0);
    // Only this switch and the toasts are set to false. The other two stay unstored, and the
    // report still prints them as true.
    rig.defaults.setBool("dragToSnapEnabled", false);
    rig.toasts.setEnabled(false);
    // The global space's id counts as a space like any other.
    rig.workspaces = {workspace("Code"), workspace("Mail", Uuid::random()),
                      workspace("Global", Uuid::parse("00000000-0000-0000-0000-000000000000"))};

    // The whole text is compared, so the blank lines and the missing newline at the end count too.
    // Two of the three workspaces have a space id: Mail and Global.
    EXPECT_EQ(rig.report(),
              "Quorvale Diagnostics\n"
              "Timestamp: 2025-03-14T09:26:53Z\n"
              "App Version: 0.4.1 (311)\n"
              "OS: Debian GNU/Linux 12 (bookworm), Linux 6.1.0\n"
              "\n"
              "Settings\n"
              "- Window management enabled: true\n"
              "- Toast notifications enabled: false\n"
              "- Drag-to-snap enabled: false\n"
              "- Avoid system conflicts: true\n"
              "\n"
              "Workspace Summary\n"
              "- Total workspaces: 3\n"
              "- Space-scoped workspaces: 2\n"
              "\n"
              "Displays\n"
              "- Display 1: 1512x982 @2x\n"
              "\n"
              "    Recent Warnings & Errors (Session)\n"
              "    - No recent warnings/errors captured in this app session");
}

TEST(FeedbackReport, AMissingVersionOrBuildReadsUnknown) {
    struct Case {
        std::optional<std::string> version, build;
        std::string line;
    };
    // Each half falls back on its own, so a missing build does not hide a known version.
    const Case cases[] = {
        {"0.4.1", "311", "App Version: 0.4.1 (311)\n"},
        {"0.4.1", std::nullopt, "App Version: 0.4.1 (Unknown)\n"},
        {std::nullopt, "311", "App Version: Unknown (311)\n"},
        {std::nullopt, std::nullopt, "App Version: Unknown (Unknown)\n"},
    };
    for (const Case& c : cases) {
        FeedbackRig rig;
        rig.version = c.version;
        rig.build = c.build;
        // The newline in the searched line shows that nothing follows the closing bracket.
        EXPECT_NE(rig.report().find(c.line), std::string::npos) << c.line;
    }
}

TEST(FeedbackReport, DisplaysAreInPointsTruncatedWithTheScaleRoundedHalfAwayFromZero) {
    struct Screen {
        Rect frame;
        double scale;
    };
    struct Case {
        std::vector<Screen> screens;
        std::string lines;
    };
    // Sizes lose their fraction: 1512.6 by 982.9 gives 1512x982. Scales round: 1.5 gives 2 and 2.5
    // gives 3, where rounding half to even would give 2.
    const Case cases[] = {
        {{}, "- None detected"},
        {{{Rect(0, 0, 1512.6, 982.9), 1.5}}, "- Display 1: 1512x982 @2x"},
        {{{Rect(0, 0, 1920, 1080), 1.0}, {Rect(1920, 0, 1280, 1024), 2.5}},
         "- Display 1: 1920x1080 @1x\n- Display 2: 1280x1024 @3x"},
    };
    for (const Case& c : cases) {
        FeedbackRig rig;
        for (const Screen& s : c.screens) rig.desk.addScreen(s.frame, {}, s.scale);
        // The search runs from the section's header to the start of the next section, so a surplus
        // display line fails as well as a missing one.
        EXPECT_NE(rig.report().find("Displays\n" + c.lines + "\n\n    Recent"), std::string::npos) << c.lines;
    }
}

TEST(FeedbackReport, CarriesTheLatestThirtyWarningsAndErrorsOldestFirstWithBlanksBeforeTheFirstOnly) {
    FeedbackRig rig;
    // Even numbers become warnings and odd ones errors, 40 in all, so the latest thirty are
    // numbers 10 to 39. The debug and info lines between them must not use up any of those places.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        rig.log.service().debug("debug " + n, "WindowMover");
        rig.log.service().info("info " + n, "WindowMover");
        if (i % 2 == 0) {
            rig.log.service().warning("warning " + n, "WindowMover");
        } else {
            rig.log.service().error("error " + n, "WindowMover");
        }
    }
    const std::string entries = entriesPart(rig.report());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t end = entries.find('\n', at);
        // The last line has no newline after it. There end is npos, which substr takes as "to the
        // end of the text", and the same value then ends the loop.
        lines.push_back(entries.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : end + 1;
    }
    // This has to stop the test on a wrong count, since the checks below index into the list.
    ASSERT_EQ(lines.size(), 30u);
    // Number 10 comes first because 40 - 30 = 10. Only this line has the four blanks; the next one
    // starts directly with its symbol. The stamps show the epoch although the rig sets the
    // desktop's clock to 2025, so they do not come from that clock.
    EXPECT_EQ(lines.front(),
              "    \u26A0\uFE0F [1970-01-01T00:00:00.000Z] [WindowMover] [windowPositioning] warning 10");
    EXPECT_EQ(lines[1], "\u274C [1970-01-01T00:00:00.000Z] [WindowMover] [windowPositioning] error 11");
    EXPECT_EQ(lines.back(), "\u274C [1970-01-01T00:00:00.000Z] [WindowMover] [windowPositioning] error 39");
    EXPECT_EQ(entries.find("info "), std::string::npos);
    EXPECT_EQ(entries.find("debug "), std::string::npos);
}

TEST(FeedbackReport, WithLoggingOffItEndsWithTheNoEntriesLine) {
    FeedbackRig rig;
    rig.log.module().setEnabled(false);
    // Logged while the module is off, so the entry is dropped and the report has nothing to list.
    rig.log.service().error("lost", "WindowMover");
    const std::string report = rig.report();
    const std::string tail =
        "\n\n    Recent Warnings & Errors (Session)\n"
        "    - No recent warnings/errors captured in this app session";
    // Comparing the end of the text also shows that nothing follows the last line.
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST(FeedbackReport, NeverCarriesADeeplinkNorALineThatQuotesOne) {
    FeedbackRig rig;
    rig.workspaces = {workspace("Standup", std::nullopt,
                                {{"org.example.Meet|0", "https://meet.example.com/j/42?pwd=hunter2"},
                                 {"org.gnome.Terminal|0", "  ssh admin@db.internal  "}})};
    // Thirty ordinary lines, then newer ones that carry deeplinks: the report
    // still has thirty lines, all of them ordinary.
    for (int i = 0; i < 30; ++i) rig.log.service().warning("ordinary " + std::to_string(i), "WindowMover");
    // None of these needs to match a stored deeplink to the letter: the first lacks the query, and
    // the second lacks the blanks around the stored command.
    const std::string tainted[] = {
        "Restoring internal URL 'https://meet.example.com/j/42' — anything",  // quoted without its query
        "could not run 'ssh admin@db.internal'",
        "saved https://meet.example.com/j/42?pwd=hunter2",
    };
    // Four newer lines follow the thirty ordinary ones, counting the error below. If the report
    // took the latest thirty first and filtered afterwards, it would start at "ordinary 4" and be
    // four lines short.
    for (const std::string& line : tainted) rig.log.service().warning(line, "WorkspaceService");
    // Whatever the deeplink category says, it is the one that fires them.
    rig.log.service().error("\U0001F517 [org.example.Meet|0] failed", "WorkspaceService+Deeplinks");

    const std::string report = rig.report();
    for (const char* secret : {"hunter2", "meet.example.com", "admin@db", "[deeplinks]"}) {
        EXPECT_EQ(report.find(secret), std::string::npos) << secret;
    }
    const std::string entries = entriesPart(report);
    // A search from position 0 backwards can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(entries.rfind("    \u26A0\uFE0F ", 0), 0u);
    EXPECT_NE(entries.find("ordinary 0\n"), std::string::npos);
    EXPECT_TRUE(entries.ends_with("ordinary 29"));
}

}  // namespace
}  // namespace quorvale
