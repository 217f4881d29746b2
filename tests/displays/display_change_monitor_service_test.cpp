// Tests of the display change monitor: capture at creation, one announcement per change, critical changes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "displays/display_arrangement_stability_service.h"
#include "displays/display_change_monitor_service.h"
#include "displays/window_layout_manager.h"
#include "platform/notification_names.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

using sim::SimDesktop;
using Type = DisplayChangeType;

const Rect kLaptopFrame(0, 0, 1440, 900);
const Rect kOfficeFrame(1440, 0, 1920, 1080);

// The other hardware fields keep their defaults, so replaceOffice can turn a screen into a
// different display by changing the serial and nothing else.
DisplayHardware hardwareWithSerial(std::uint32_t serial, bool builtIn = false) {
    DisplayHardware hardware;
    hardware.serialNumber = serial;
    hardware.isBuiltIn = builtIn;
    return hardware;
}

// A laptop with an office monitor beside it (unless asked for the laptop
// alone), each with a serial so that it keeps its identity when it moves; the
// monitor is made once the screens are there, so that its first capture sees
// them. Every notification_names::displayConfigurationChanged is kept.
struct MonitoredDesktop {
    explicit MonitoredDesktop(bool withOffice = true) {
        desk.addScreen(kLaptopFrame, std::nullopt, 2.0, "Built-in Retina Display");
        desk.setDisplayHardware(0, hardwareWithSerial(1001, true));
        if (withOffice) {
            desk.addScreen(kOfficeFrame, std::nullopt, 1.0, "Office");
            desk.setDisplayHardware(1, hardwareWithSerial(5001));
        }
        monitor = std::make_unique<DisplayChangeMonitorService>(layout, stability, desk.notifications(),
                                                                desk.scheduler(), log.service());
        observer = desk.notifications().addObserver(
            notification_names::displayConfigurationChanged, [this](const Notification& n) {
                const auto* analysis = n.objectAs<DisplayChangeAnalysis>();
                ASSERT_NE(analysis, nullptr);
                posted.push_back(*analysis);
            });
    }

    std::vector<std::string> logged() const { return log.messages(DisplayChangeMonitorService::serviceName); }

    // The order matters in both directions: monitor is made from the members above it and
    // destroyed before them, and observer, as the last member, goes first, while posted, which its
    // callback fills, still exists.
    testing::LogCapture log;
    SimDesktop desk;
    WindowLayoutManager layout{desk, log.service(), &desk.scheduler()};
    DisplayArrangementStabilityService stability{desk.scheduler(), log.service()};
    std::unique_ptr<DisplayChangeMonitorService> monitor;
    std::vector<DisplayChangeAnalysis> posted;
    ObserverToken observer;
};

class DisplayChangeMonitorServiceTest : public ::testing::Test, public MonitoredDesktop {};

class DisplayChangeMonitorWithLaptopAloneTest : public ::testing::Test, public MonitoredDesktop {
protected:
    // gtest builds fixtures without arguments, so the desktop with the laptop alone needs a
    // fixture of its own.
    DisplayChangeMonitorWithLaptopAloneTest() : MonitoredDesktop(false) {}
};

TEST_F(DisplayChangeMonitorServiceTest, CapturesAtCreationWithoutAnnouncing) {
    const auto current = monitor->currentArrangement();
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->displayFingerprints.size(), 2u);
    ASSERT_TRUE(current->mainDisplayFingerprint.has_value());
    EXPECT_TRUE(current->mainDisplayFingerprint->isBuiltIn);
    EXPECT_TRUE(posted.empty());
    // The capture at creation sets the baseline without entering the stability history, so
    // start-up is not counted there as a change.
    EXPECT_TRUE(stability.recentArrangements().empty());
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "Updated display arrangement snapshot: 2 displays, main: " +
                                current->mainDisplayFingerprint->stableIdentifier(),
                            "DisplayChangeMonitorService initialized",
                        }));
}

struct MonitorCase {
    const char* name;
    bool withOffice;
    // Seconds after the analysis service was made.
    double at;
    std::function<void(SimDesktop&)> change;
    Type type;
};

// The office monitor is a different one now, in the same place; touching the
// visible frame makes the window system announce it.
void replaceOffice(SimDesktop& desk) {
    // The serial has to change before the visible frame does: setVisibleFrame triggers the
    // announcement, and the capture made then must already find 5002. Reusing kOfficeFrame keeps
    // the size and position as they were.
    desk.setDisplayHardware(1, hardwareWithSerial(5002));
    desk.setVisibleFrame(1, kOfficeFrame);
}

TEST(DisplayChangeMonitorAnnouncementTest, AnnouncesEachScreenChangeOnceWithItsClassification) {
    // Time changes the verdict: the same replacement is potentialRestart after 5 seconds and
    // displayReplaced after 40. Losing the main display is reported as mainDisplayChanged rather
    // than displayRemoved. Frames count y upwards, so -120 moves the monitor down. A dock change
    // leaves the displays alone but is still announced, as noChange.
    const std::vector<MonitorCase> cases{
        {"a monitor plugged in", false, 40,
         [](SimDesktop& d) { d.addScreen(kOfficeFrame, std::nullopt, 1.0, "Office"); }, Type::displayAdded},
        {"a monitor unplugged", true, 40, [](SimDesktop& d) { d.removeScreen(1); }, Type::displayRemoved},
        {"the main display unplugged", true, 40, [](SimDesktop& d) { d.removeScreen(0); }, Type::mainDisplayChanged},
        {"a monitor moved down by 120 points", true, 40,
         [](SimDesktop& d) { d.setScreenFrame(1, kOfficeFrame.offsetBy(0, -120)); }, Type::positionChanged},
        {"a monitor replaced just after start-up", true, 5, replaceOffice, Type::potentialRestart},
        {"a monitor replaced later on", true, 40, replaceOffice, Type::displayReplaced},
        {"only the dock changed", true, 40,
         [](SimDesktop& d) { d.setVisibleFrame(0, Rect(0, 70, 1440, 805)); }, Type::noChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh desktop for each case starts the clock, the log and posted from nothing, so the
        // counts of 1 below belong to this case.
        MonitoredDesktop rig(c.withOffice);
        rig.desk.scheduler().advance(c.at);

        c.change(rig.desk);

        ASSERT_EQ(rig.posted.size(), 1u);
        EXPECT_EQ(rig.posted[0].changeType, c.type) << rawValue(rig.posted[0].changeType);
        EXPECT_EQ(rig.log.count(std::string("Display change detected: ") + rawValue(c.type) + " (confidence: "), 1u);
        // By now the monitor has replaced its baseline, so a new capture of the same desktop gives
        // the same fingerprint, and the next change will be compared with the screens as they are
        // now.
        EXPECT_EQ(rig.monitor->currentArrangement()->arrangementFingerprint,
                  rig.layout.captureCurrentDisplayArrangement().arrangementFingerprint);
    }
}

TEST_F(DisplayChangeMonitorWithLaptopAloneTest, ANewMonitorCountsEvenWhenTheDisplayListWasCachedSince) {
    // If the monitor reused this list of one display when the screen is added, its old and new
    // captures would be equal and the change would come out as noChange.
    ASSERT_EQ(layout.getAllDisplays().size(), 1u);  // cached now

    desk.addScreen(kOfficeFrame, std::nullopt, 1.0, "Office");

    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].changeType, Type::displayAdded);
    EXPECT_EQ(monitor->currentArrangement()->displayFingerprints.size(), 2u);
}

TEST_F(DisplayChangeMonitorServiceTest, AThirdChangeWithinTenSecondsIsFlaggedAsRapid) {
    for (int i = 0; i < 3; ++i) {
        if (i > 0) desk.scheduler().advance(3.0);
        // The three changes fall at 0, 3 and 6 seconds. Just the visible frame differs, by one
        // point each time, so the displays stay as they were and the flag comes from the pace
        // alone.
        desk.setVisibleFrame(0, Rect(0, 70 + i, 1440, 805));
    }

    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].changeType, Type::noChange);
    EXPECT_EQ(posted[2].reasons, (std::vector<std::string>{"Rapid changes detected - likely system instability",
                                                           "Stability factor applied: 1.00"}));
    EXPECT_FLOAT_EQ(posted[2].confidence, 0.3f);
    EXPECT_TRUE(log.contains("Display change detected: no_change (confidence: 0.30)"));
}

TEST_F(DisplayChangeMonitorServiceTest, StopsWatchingWhenGone) {
    // The observer in the fixture is still subscribed, so an empty posted afterwards shows that
    // the destroyed monitor no longer reacts to the screen change.
    monitor.reset();

    desk.removeScreen(1);

    EXPECT_TRUE(posted.empty());
}

// The checks run the analysis and log what it found, but the answer stays false even for
// main_display_changed. A caller that needs the type has to ask changeTypeSince.
TEST_F(DisplayChangeMonitorServiceTest, CriticalChangeChecksAnalyseButAlwaysAnswerFalse) {
    const auto before = monitor->currentArrangement();
    desk.removeScreen(0);  // the monitor is main now, the laptop gone
    log.clear();
    const auto historyBefore = stability.recentArrangements().size();

    // With no saved arrangement there is nothing to compare: the answer comes back without a log
    // line or a history entry.
    EXPECT_FALSE(monitor->hasCriticalChanges(std::nullopt));
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(stability.recentArrangements().size(), historyBefore);

    EXPECT_FALSE(monitor->hasCriticalChanges(before));
    const std::string savedMain = before->mainDisplayFingerprint->stableIdentifier();
    const std::string currentMain = monitor->currentArrangement()->mainDisplayFingerprint->stableIdentifier();
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "Display change check \u2014 saved main: '" + savedMain + "', current main: '" +
                                currentMain + "', change type: main_display_changed",
                            "Workspace critical change result: false (type: main_display_changed)",
                        }));

    log.clear();
    EXPECT_FALSE(monitor->hasGlobalCriticalChanges(*before));
    EXPECT_EQ(logged(), std::vector<std::string>{"Global critical change check: main_display_changed"});
    // One entry each from the two checks that had a saved arrangement; the call with nullopt added
    // none.
    EXPECT_EQ(stability.recentArrangements().size(), historyBefore + 2);
    EXPECT_EQ(posted.size(), 1u);  // the checks announce nothing
}

// The automatic restore acts on what the analysis found, where the critical
// check's verdict is always no.
TEST_F(DisplayChangeMonitorServiceTest, ChangeTypeSinceAnswersWhatTheAnalysisFound) {
    const auto saved = *monitor->currentArrangement();
    // The checks below enter the stability history as well, so the steps are kept 30 seconds
    // apart, well beyond the ten seconds within which a third change is flagged as rapid.
    desk.scheduler().advance(30.0);
    desk.removeScreen(1);
    desk.scheduler().advance(30.0);

    EXPECT_FALSE(monitor->hasCriticalChanges(saved));
    desk.scheduler().advance(30.0);
    EXPECT_EQ(monitor->changeTypeSince(saved), Type::displayRemoved);

    desk.addScreen(kOfficeFrame, std::nullopt, 1.0, "Office");
    desk.setDisplayHardware(1, hardwareWithSerial(5001));
    desk.scheduler().advance(30.0);
    // Both saved displays are back, so displayRemoved no longer fits; which other type comes out
    // is left open.
    EXPECT_NE(monitor->changeTypeSince(saved), Type::displayRemoved);
}

// The workspace restore reads the arrangement and runs its checks on a queue
// of its own while screen changes replace the arrangement on the main
// thread: real threads here, so that a missing lock shows (reliably so under
// a thread sanitizer).
TEST(DisplayChangeMonitorConcurrencyTest, RestoreQueueReadsWhileScreensChange) {
    UserDefaults defaults;
    NotificationCenter logNotifications;
    tallywick::Tallywick module(defaults, logNotifications, "Tallywick", 500, [] { return Date{}; },
                                [](std::string_view) {});
    module.setEnabled(true);
    module.setMinimumLevel(tallywick::LogLevel::debug);
    LoggingService logger(module, defaults);

    SimDesktop desk;
    desk.addScreen(kLaptopFrame, std::nullopt, 2.0, "Built-in Retina Display");
    desk.addScreen(kOfficeFrame, std::nullopt, 1.0, "Office");
    WindowLayoutManager layout(desk, logger, &desk.scheduler());
    DisplayArrangementStabilityService stability(desk.scheduler(), logger);
    DisplayChangeMonitorService monitor(layout, stability, desk.notifications(), desk.scheduler(), logger);
    const auto saved = *monitor.currentArrangement();

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread restoreQueue([&] {
        while (!done.load()) {
            const auto current = monitor.currentArrangement();
            // A failure here is recorded without leaving the loop. An ASSERT would return from the
            // lambda, reads would stop rising, and the main thread could wait for its 5 reads for
            // ever.
            if (!current || current->displayFingerprints.empty()) ADD_FAILURE() << "no arrangement";
            EXPECT_FALSE(monitor.hasGlobalCriticalChanges(saved));
            ++reads;
        }
    });
    // Even steps move the monitor down by 300 and odd ones put it back, so each of the 60 steps is
    // a real change that replaces the arrangement.
    for (int i = 0; i < 60; ++i) {
        desk.setScreenFrame(1, kOfficeFrame.offsetBy(0, (i % 2 == 0) ? -300 : 0));
    }
    while (reads.load() < 5) std::this_thread::yield();
    // Comes after the wait for 5 reads, so the test cannot end before the restore thread has done
    // some work, even if the 60 changes finish first.
    done = true;
    restoreQueue.join();

    // Read after the join, when the restore thread is gone. The changes and checks make more
    // entries than the history keeps, so its size has to be exactly the cap.
    EXPECT_EQ(stability.recentArrangements().size(), DisplayArrangementStabilityService::maxSnapshotHistory);
}

}  // namespace
}  // namespace quorvale
