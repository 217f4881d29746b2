// The excluded apps sheet's rules: which rows it lists and in what order, the switches and count, Done and Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/user_defaults.h"
#include "settings/general/excluded_apps.h"

namespace quorvale {
namespace {

// Drives the excluded apps sheet against a simulated desktop and in-memory settings, and compares
// what it lists and stores. A test first adds applications and stored ids; the fixture then
// creates and loads the sheet at its first use, so whatever is set up later needs another load.
// Rows are copied into a plain struct that can be compared and printed when a check fails.
// Switches act on the sheet by row index, and the stored list is read separately to show when a
// change reaches the settings.
struct Row {
    std::string bundleID;
    std::string appName;
    bool isExcluded;
    bool isRunning;
    friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.bundleID << ", " << row.appName << ", " << row.isExcluded << ", " << row.isRunning << "}";
}

class ExcludedAppsTest : public ::testing::Test {
protected:
    ExcludedApps& sheet() {
        if (!sheet_) {
            // The callback counts how often the sheet asks to be closed, which both Done and
            // Cancel do. The id "quorvale" is the one the sheet takes as this program's own.
            sheet_.emplace(ExcludedAppsParts{defaults, desk, std::string("quorvale")}, [this] { ++dismissals; });
            sheet_->loadItems();
        }
        return *sheet_;
    }
    // The item's id is left out, because each load gives new ones and no expected row could name
    // it.
    std::vector<Row> rows() {
        std::vector<Row> out;
        for (const ExclusionItem& item : sheet().items.get()) {
            out.push_back({item.bundleID, item.appName, item.isExcluded, item.isRunning});
        }
        return out;
    }
    // Keeps a missing key (nullopt) apart from a stored empty list, which the check after Clear
    // All relies on.
    std::optional<std::vector<std::string>> stored() const { return defaults.stringArray("userExcludedBundleIDs"); }

    sim::SimDesktop desk;
    UserDefaults defaults;
    int dismissals = 0;

private:
    // Declared last so that it is destroyed first, before the desktop, the settings and the
    // counter it was built with.
    std::optional<ExcludedApps> sheet_;
};

TEST_F(ExcludedAppsTest, ListsRunningAppsFirstThenStoredOnesEachByNameIgnoringCase) {
    desk.addApplication("org.example.zed", "zed");
    desk.addApplication("org.mozilla.firefox", "Firefox");
    desk.addApplication("org.example.nameless", "nameless");
    desk.addApplication("org.example.Tray", "Tray", ActivationPolicy::accessory);
    // The running agent calls itself "Tray" and the installed entry "Tray Helper"; the row is
    // expected to show the installed name.
    desk.installApplication(
        {"org.example.Tray", "Tray Helper", "", "/usr/share/applications/org.example.Tray.desktop"});
    desk.installApplication(
        {"org.gnome.Calculator", "Calculator", "", "/usr/share/applications/org.gnome.Calculator.desktop"});
    defaults.setStringArray("userExcludedBundleIDs", {"org.mozilla.firefox", "org.gnome.Calculator", "org.example.Tray",
                                                      "com.vendor.gone.Aardvark"});

    EXPECT_EQ(rows(), (std::vector<Row>{
                          {"org.mozilla.firefox", "Firefox", true, true},
                          {"org.example.nameless", "nameless", false, true},
                          {"org.example.zed", "zed", false, true},
                          // A stored app that is not installed is named by its id's last piece.
                          {"com.vendor.gone.Aardvark", "Aardvark", true, false},
                          {"org.gnome.Calculator", "Calculator", true, false},
                          // Running only as a tray agent: listed as not running.
                          {"org.example.Tray", "Tray Helper", true, false},
                      }));
    // Firefox is both running and stored but gets one row. That makes three running apps and three
    // more stored ones, six in all, with nameless and zed the two not excluded.
    EXPECT_EQ(sheet().excludedCount.get(), 4);
    EXPECT_EQ(sheet().countLine(), "Excluded: 4 of 6 apps");
}

TEST_F(ExcludedAppsTest, ThisProgramAndSystemComponentsAreNeverListedAndDoneDropsThem) {
    desk.addApplication("quorvale", "Quorvale");
    // This program's own windows under the id X11 reads from them.
    desk.setSelf(desk.addApplication("org.quorvale.Quorvale", "Quorvale"));
    desk.addApplication("com.apple.dock", "Dock");
    desk.addApplication("xfce4-panel", "Panel");
    desk.addApplication("org.gnome.Settings", "Settings");
    // Only whole ids count: a longer one under a listed id is an app of its own.
    desk.addApplication("com.jetbrains.pycharm", "PyCharm");
    // Only the PyCharm id leads to a row. Done writes what the listed rows say, so the other three
    // ids disappear from the setting.
    defaults.setStringArray("userExcludedBundleIDs",
                            {"quorvale", "com.apple.Spotlight", "xfwm4", "com.jetbrains.pycharm"});

    EXPECT_EQ(rows(), (std::vector<Row>{{"com.jetbrains.pycharm", "PyCharm", true, true}}));
    sheet().save();
    EXPECT_EQ(stored(), std::vector<std::string>{"com.jetbrains.pycharm"});
    EXPECT_EQ(dismissals, 1);
}

TEST_F(ExcludedAppsTest, NothingRunningAndNothingStoredIsAnEmptyListAndAMalformedSettingCountsAsEmpty) {
    // One element that is not a string spoils the whole array: org.example.A is not listed either.
    defaults.setObject("userExcludedBundleIDs", Json::array({"org.example.A", 7}));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(sheet().countLine(), "Excluded: 0 of 0 apps");
    EXPECT_FALSE(sheet().listScrolls());
}

TEST_F(ExcludedAppsTest, SwitchesExcludeAllAndClearAllKeepTheCountAndDoneStoresInListOrder) {
    // Added out of order and listed as apple, Banana, Cherry. The indices below rest on that; an
    // order by character code would put apple last.
    for (const char* name : {"Cherry", "apple", "Banana"})
        desk.addApplication(std::string("org.example.") + name, name);

    sheet().toggle(0);             // apple
    sheet().setExcluded(2, true);  // Cherry
    // Excluding a row twice must not count it twice: the count stays at 2.
    sheet().setExcluded(2, true);
    EXPECT_EQ(sheet().excludedCount.get(), 2);
    sheet().setExcluded(1, false);  // already off
    EXPECT_EQ(sheet().countLine(), "Excluded: 2 of 3 apps");
    sheet().save();
    EXPECT_EQ(stored(), (std::vector<std::string>{"org.example.apple", "org.example.Cherry"}));

    sheet().excludeAll();
    EXPECT_EQ(sheet().excludedCount.get(), 3);
    sheet().toggle(1);
    EXPECT_EQ(sheet().countLine(), "Excluded: 2 of 3 apps");
    sheet().clearAll();
    EXPECT_EQ(sheet().excludedCount.get(), 0);
    sheet().toggle(2);
    sheet().toggle(2);
    EXPECT_EQ(sheet().excludedCount.get(), 0);
    // Exclude All and Clear All only change the sheet.
    EXPECT_EQ(stored(), (std::vector<std::string>{"org.example.apple", "org.example.Cherry"}));

    // Nothing switched on stores an empty list; the key stays.
    sheet().save();
    // A removed key would read as nullopt and fail here, as an empty list is not the same as none.
    EXPECT_EQ(stored(), std::vector<std::string>{});
}

TEST_F(ExcludedAppsTest, CancelStoresNothing) {
    desk.addApplication("org.example.Editor", "Editor");
    defaults.setStringArray("userExcludedBundleIDs", {"org.example.Gone"});
    sheet().excludeAll();
    // Row 0 is the running Editor and row 1 the stored Gone. By now both switches differ from the
    // setting, so a Cancel that stored anything would show.
    sheet().toggle(1);
    sheet().cancel();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(stored(), std::vector<std::string>{"org.example.Gone"});
}

TEST_F(ExcludedAppsTest, MoreThanEightRowsScroll) {
    // Eight rows still fit without scrolling; the stored ninth is the first to need it.
    for (int i = 0; i < 8; ++i) desk.addApplication("org.example.App" + std::to_string(i), "App " + std::to_string(i));
    EXPECT_FALSE(sheet().listScrolls());
    defaults.setStringArray("userExcludedBundleIDs", {"org.example.Ninth"});
    // The sheet was already loaded by the check above, so the new id shows up only after another
    // load.
    sheet().loadItems();
    EXPECT_TRUE(sheet().listScrolls());
}

TEST_F(ExcludedAppsTest, EveryLoadGivesTheRowsNewIds) {
    desk.addApplication("org.example.Editor", "Editor");
    // Takes a copy, since the next load replaces the items.
    const Uuid first = sheet().items->front().id;
    sheet().loadItems();
    EXPECT_NE(sheet().items->front().id, first);
}

}  // namespace
}  // namespace quorvale
