// The notice that no tray shows the icon: told once after the wait, not at all when a tray comes in time, and what it says.
#include "shell/tray_absence_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/notification_names.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "shortcuts/shortcut_registry.h"
#include "support/log_capture.h"
#include "support/recording_status_bar.h"

namespace quorvale {
namespace {

struct TrayAbsenceNoticeTest : ::testing::Test {
    sim::SimScheduler scheduler;
    NotificationCenter center;
    testing::RecordingStatusBar statusBar;
    int told = 0;
    TrayAbsenceNotice notice{scheduler, center, statusBar, [this] { ++told; }};

    void advanceTo(double seconds) { scheduler.advance(seconds - scheduler.elapsedSeconds()); }
};

TEST_F(TrayAbsenceNoticeTest, WithoutATrayTheUserIsToldOnceWhenTheWaitEnds) {
    statusBar.trayHostRuns = false;
    notice.start();
    notice.start();
    EXPECT_TRUE(notice.isWaiting());
    advanceTo(toSeconds(TrayAbsenceNotice::wait) - 0.001);
    EXPECT_EQ(told, 0) << "told before the wait ended";
    advanceTo(toSeconds(TrayAbsenceNotice::wait));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(notice.isWaiting());
    // Idle from here on: nothing is left to fire, and a tray that comes and
    // goes later changes nothing.
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
    center.post(notification_names::trayHostChanged, true);
    center.post(notification_names::trayHostChanged, false);
    advanceTo(600);
    EXPECT_EQ(told, 1);
}

TEST_F(TrayAbsenceNoticeTest, NothingIsToldWhenATrayRunsOrComesInTime) {
    struct Case {
        const char* name;
        bool runsAtStart;
        // When a system tray announces itself, seconds after the start; none
        // when it never does.
        double announcedAt;
        // Whether the status bar sees a tray once the wait ends (a host
        // that announces itself on the session bus, not by the selection).
        bool runsAtTheEnd;
        int told;
    };
    const Case cases[] = {
        {"a tray runs from the start", true, -1, true, 0},
        {"a tray comes during the wait", false, 2, true, 0},
        {"a tray on the session bus comes during the wait", false, -1, true, 0},
        {"a tray that came in time ends the wait, even when it goes again", false, 2, false, 0},
        {"nothing comes", false, -1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimScheduler caseScheduler;
        testing::RecordingStatusBar bar;
        bar.trayHostRuns = c.runsAtStart;
        int caseTold = 0;
        TrayAbsenceNotice caseNotice(caseScheduler, center, bar, [&] { ++caseTold; });
        caseNotice.start();
        EXPECT_EQ(caseNotice.isWaiting(), !c.runsAtStart);
        if (c.announcedAt >= 0) {
            caseScheduler.advance(c.announcedAt);
            bar.trayHostRuns = true;
            center.post(notification_names::trayHostChanged, true);
            // The wait ends there: no timer is left for nothing.
            EXPECT_FALSE(caseNotice.isWaiting());
            EXPECT_EQ(caseScheduler.pendingTimerCount(), 0u);
        }
        bar.trayHostRuns = c.runsAtTheEnd;
        caseScheduler.advance(60);
        EXPECT_EQ(caseTold, c.told);
    }
}

// Another program holds Ctrl+Alt+Left ; the palette's keys are Ctrl+Alt+K when set.
class HoldingHotKeys final : public HotKeys {
public:
    void setHotKeyHandler(Handler) override {}
    Result registerHotKey(std::uint32_t, const KeyCombination& combination) override {
        return isTaken(combination) ? Result::taken : Result::registered;
    }
    void unregisterHotKey(std::uint32_t) override {}
    bool isTaken(const KeyCombination& combination) override {
        return combination == KeyCombination{123, kControlOption};
    }
};

TEST(TrayAbsenceLinesTest, SayWhatStillWorksWithTheKeysTheProgramHolds) {
    struct Case {
        const char* name;
        bool paletteKeys;
        bool snapKeys;
        std::string stillAtHand;
    };
    const Case cases[] = {
        {"the palette has keys", true, true,
         "  still at hand: the hot keys (Ctrl+Alt+Right for Right Half, and the others), the command palette (Ctrl+Alt+K, or "
         "quorvale 'quorvale://palette') and every quorvale:// address"},
        {"the palette has none", false, true,
         "  still at hand: the hot keys (Ctrl+Alt+Right for Right Half, and the others), the command palette (quorvale "
         "'quorvale://palette') and every quorvale:// address"},
        {"no hot key is held", false, false,
         "  still at hand: the command palette (quorvale 'quorvale://palette') and every quorvale:// address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoldingHotKeys hotKeys;
        UserDefaults defaults;
        NotificationCenter center;
        testing::LogCapture log;
        ShortcutRegistry registry(hotKeys, defaults, center, log.service());
        // Ctrl+Alt+Left is held elsewhere, so the first of the program's own is Ctrl+Alt+Right.
        if (c.snapKeys) {
            registry.setShortcut(Shortcut(123, kControlOption), ShortcutName::leftHalf());
            registry.setShortcut(Shortcut(124, kControlOption), ShortcutName::rightHalf());
            registry.onKeyDown(ShortcutName::leftHalf(), [] {});
            registry.onKeyDown(ShortcutName::rightHalf(), [] {});
        }
        if (c.paletteKeys) registry.setShortcut(Shortcut(40, kControlOption), ShortcutName::commandPalette());
        registry.onKeyDown(ShortcutName::commandPalette(), [] {});
        registry.setEnabled(true);

        const std::vector<std::string> lines = trayAbsenceLines(registry);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], trayAbsenceHeadline);
        EXPECT_EQ(lines[1], c.stillAtHand);
        EXPECT_EQ(lines[2],
                  "  for a tray: a panel with a system tray (tint2, xfce4-panel, lxpanel, KDE Plasma's panel), trayer "
                  "or stalonetray; on GNOME, the AppIndicator extension");
    }
}

}  // namespace
}  // namespace quorvale
