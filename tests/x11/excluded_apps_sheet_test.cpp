// The excluded apps sheet on a real desktop: a running xterm is listed as a running application, by its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/user_defaults.h"
#include "settings/general/excluded_apps.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

using X11ExcludedAppsTest = X11DesktopTest;

TEST_F(X11ExcludedAppsTest, ARunningXtermIsListedAsRunningAndStoredByItsIdOnDone) {
    const pid_t xterm = startChild({"xterm", "-T", "Excluded apps probe", "-geometry", "60x10+80+80", "-e", "/bin/sh"});
    ASSERT_GT(xterm, 0);
    std::optional<RunningApplication> app;
    // The list is read afresh on each poll, since xterm maps its window some time after the fork.
    // The match is by pid, so another xterm cannot stand in, and the assertion guarantees that
    // `app` holds a value for every later `app->`.
    ASSERT_TRUE(eventually([&] {
        for (const RunningApplication& running : desk_->applications().runningApplications()) {
            if (running.pid == xterm) app = running;
        }
        return app.has_value();
    })) << "xterm never showed up as a running application";

    UserDefaults defaults;
    ExcludedApps sheet(ExcludedAppsParts{defaults, desk_->applications(), std::string("quorvale")}, [] {});
    sheet.loadItems();
    const auto& items = sheet.items.get();
    const auto row = std::find_if(items.begin(), items.end(),
                                  [&](const ExclusionItem& item) { return item.bundleID == app->bundleIdentifier; });
    // Fatal, because the lines below dereference `row`.
    ASSERT_NE(row, items.end()) << app->bundleIdentifier << " is not listed";
    EXPECT_TRUE(row->isRunning);
    // An application without a localized name is listed under its bundle identifier instead.
    EXPECT_EQ(row->appName, app->localizedName.empty() ? app->bundleIdentifier : app->localizedName);
    EXPECT_FALSE(row->isExcluded);

    // `toggle` takes a position in the list, so the iterator becomes an offset: the first row
    // gives 0.
    sheet.toggle(static_cast<std::size_t>(row - items.begin()));
    sheet.save();
    // Compares the whole array, so an extra or duplicate identifier fails too.
    EXPECT_EQ(defaults.stringArray("userExcludedBundleIDs"), std::vector<std::string>{app->bundleIdentifier});
}

}  // namespace
}  // namespace quorvale::testing
