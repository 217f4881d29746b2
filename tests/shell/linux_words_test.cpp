// Tests of the words a Linux desktop user reads in several windows, and of the follow banner's rule in this build.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "deeplinks/app_deeplink_profile.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/settings_keys.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_scheduler.h"
#include "platform/user_defaults.h"
#include "settings/general/general_settings.h"
#include "shell/follow_on_x_service.h"
#include "shell/onboarding_flow.h"
#include "shell/website_configuration.h"
#include "shortcuts/shortcut_registry.h"
#include "shortcuts/shortcut_settings_page.h"
#include "shortcuts/unavailable_shortcuts.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// One text a user reads, where, and what it must say.
struct Text {
    // Shown in the failure trace, and also a switch: a place starting with "deeplink placeholder"
    // is let off the internal-name check.
    std::string place;
    std::string text;
    // Fragments that must each occur somewhere in the text, matched with case. An empty list asks
    // for nothing, and only the checks for unwanted words remain.
    std::vector<std::string> says;
};

// The Snaps page's notice while another program holds Ctrl+Alt+Left.
std::string snapsNoticeWhileLeftHalfIsHeld() {
    sim::SimHotKeys hotKeys;
    // Taken before the registry exists, so the registry meets the combination as already held from
    // its first step.
    hotKeys.holdElsewhere(KeyCombination{123, kControlOption});
    UserDefaults defaults;
    NotificationCenter center;
    testing::LogCapture log;
    ShortcutRegistry registry(hotKeys, defaults, center, log.service());
    // Each entry gets a handler that does nothing: the notice depends on whether the keys can be
    // had, not on what they do.
    for (const ShortcutName& name : ShortcutSettingsPage::entryNames()) registry.onKeyDown(name, [] {});
    registry.setEnabled(true);
    const std::vector<std::string> lines =
        unavailableShortcutNotices(registry, ShortcutSettingsPage::entryNames(), &ShortcutSettingsPage::entryTitle,
                                   UnavailableNoticeStyle::window);
    // One held combination should give exactly one line. Any other number comes back as text such
    // as "(0 lines)", which lacks the expected words and so fails the test with the count in its
    // message.
    return lines.size() == 1 ? lines.front() : "(" + std::to_string(lines.size()) + " lines)";
}

std::vector<Text> textsAUserReads() {
    // The three pages differ in the second argument: left out, a name, or an explicit nullopt for
    // a window manager that gives no name. The first is read through its title and description,
    // the other two through their granted texts.
    const auto withoutWindowManager = onboardingPages(std::nullopt)[onboardingPermissionStep];
    const auto withOpenbox = onboardingPages(std::nullopt, std::string("Openbox"))[onboardingPermissionStep];
    const auto unnamed = onboardingPages(std::nullopt, std::nullopt)[onboardingPermissionStep];
    sim::SimDesktop desk;
    // Installed before the classes are built from the desk, with the FileManager category that the
    // placeholder expecting a path under /home/me/ relies on.
    desk.installApplication({"org.gnome.Nautilus", "Files", "", "", {"System", "FileManager"}});
    const DesktopApplicationClasses classes(desk);
    std::vector<Text> texts{
        {"walk-through, no window manager: title", withoutWindowManager.title, {"No Window Manager Found"}},
        {"walk-through, no window manager: what to do",
         withoutWindowManager.description,
         {"start one from a terminal", "openbox"}},
        {"walk-through, Openbox found: title", withOpenbox.grantedTitle, {"Window Manager Found"}},
        {"walk-through, Openbox found", withOpenbox.grantedDescription, {"through Openbox,", "all set"}},
        {"walk-through, a nameless one found", unnamed.grantedDescription, {"through the window manager running"}},
        {"General: window menu switch", GeneralSettings::showWindowMenuTitle, {"Window Menu"}},
        {"General: window menu caption", GeneralSettings::showWindowMenuCaption, {"tray menu"}},
        {"General: active space switch", GeneralSettings::showSpaceLabelTitle, {"Tray"}},
        {"General: active space caption", GeneralSettings::showSpaceLabelCaption, {"tooltip", "tray icon"}},
        {"Snaps notice", snapsNoticeWhileLeftHalfIsHeld(), {"Left Half: Ctrl+Alt+Left is used by another program"}},
        {"deeplink placeholder, a file manager", deeplink_field::placeholder("org.gnome.Nautilus", classes),
         {"/home/me/"}},
    };
    // Presets are added with nothing they must say, so a new preset is checked for the Mac's words
    // without an edit here.
    for (const AppDeeplinkProfile::Preset& preset : AppDeeplinkProfile::presets()) {
        texts.push_back({"deeplink placeholder, " + preset.bundleID, preset.placeholder, {}});
    }
    return texts;
}

TEST(LinuxWords, TheTextsAUserReadsSpeakOfTheLinuxDesktopAndNeverOfInternalNames) {
    // What a Mac says, and the names the code knows the snap positions by.
    const std::vector<std::string> neverSaid{"menu bar", "Menu Bar", "\u2318", "/Users/", "Access Granted",
                                             "System Settings", "Finder"};
    // Matches a whole word that starts in lower case and has a capital later: "leftHalf" is
    // caught, while "Left Half", "openbox" and "Ctrl+Alt+Left" pass.
    const std::regex internalName("\\b[a-z]+[A-Z][A-Za-z]*\\b");
    for (const Text& t : textsAUserReads()) {
        SCOPED_TRACE(t.place + ": " + t.text);
        for (const std::string& said : t.says) EXPECT_NE(t.text.find(said), std::string::npos) << said;
        // The search is case-sensitive, which is why "menu bar" and "Menu Bar" are both listed.
        for (const std::string& word : neverSaid) EXPECT_EQ(t.text.find(word), std::string::npos) << word;
        // Addresses ("myteam.slack.com", "open-note?id=") are the apps' own words.
        if (t.place.starts_with("deeplink placeholder")) continue;
        EXPECT_FALSE(std::regex_search(t.text, internalName)) << "an internal name";
    }
}

// This build has no profile page to follow: the invitation to follow one
// is never asked for, however many restores and layouts are counted.
TEST(LinuxWords, ThisBuildNeverAsksForTheFollowBanner) {
    sim::SimScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    int requests = 0;
    // The token is kept in a variable so that the observer stays in place until the counts are
    // checked.
    const ObserverToken watching =
        notifications.addObserver(notification_names::showFollowOnXBanner, [&](const Notification&) { ++requests; });
    // The address comes from the build's own flags rather than from the test. The opener is left
    // empty because no step here opens a page.
    FollowOnXService service(defaults, notifications, scheduler, {FeatureFlags::website().followURL, {}});
    // Goes five past the threshold, so a request made at the threshold or just after it would be
    // seen.
    for (int i = 0; i < FollowOnXService::threshold + 5; ++i) service.recordAction();
    // A request is delivered on a later turn of the scheduler. Without this run the zero below
    // would hold even if one were waiting.
    scheduler.runUntilIdle();
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(service.hasFollowPage());
    EXPECT_EQ(defaults.integer(settings_keys::followOnXActionCount), FollowOnXService::threshold + 5);
}

}  // namespace
}  // namespace quorvale
