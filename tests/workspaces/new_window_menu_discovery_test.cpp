// Tests of finding the new-window menu item: title scores, the shortcut, the search through menus.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_menus.h"
#include "workspaces/new_window_menu_discovery.h"
#include "workspaces/window_capture_service.h"

namespace quorvale {
namespace {

using sim::SimMenu;
using sim::SimMenuItem;

struct TitleCase {
    const char* title;
    int score;
};

TEST(NewWindowTitleScore, ScoresTitlesByTheFirstRuleThatApplies) {
    // The rows fix the order of the rules: a tab word gives 0 first, then a new-window phrase 4 or
    // 5, then a close word 0, then a window word 3, then a new word 2. "Hide New Window" gets 4
    // because the phrase is tested before the close word; "New Window with Tab" gets 0 because the
    // tab word comes before both. Words match inside longer ones, so "Newsletter" scores like
    // "New".
    const TitleCase cases[] = {
        {"New Window", 4},
        {"New OS Window", 5},
        {"Neues Fenster", 4},
        {"NOUVELLE FENÊTRE", 4},  // lower-cased beyond ASCII
        {"新規ウインドウ", 4},
        {"새 창", 4},
        {"Nowe okno", 4},
        {"New Tab", 0},  // a tab word vetoes everything
        {"New Window with Tab", 0},
        {"Insert Table", 0},  // "tab" inside a longer word still counts
        {"Close Window", 0},  // a close word vetoes the window word
        {"Merge All Windows", 0},
        {"Minimize", 0},
        {"Hide New Window", 4},    // ... but not a new-window phrase
        {"New Finder Window", 3},  // "new window" is not contiguous
        {"New Private Window", 3},
        {"Fenster", 3},
        {"New Document", 2},
        {"Newsletter", 2},
        {"Nouveau document", 2},
        {"Open", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowCaptureService::newWindowTitleScore(c.title), c.score) << c.title;
    }
}

TEST(NewWindowTitleScore, TabAndCloseTitlesAreRecognisedInAnyCase) {
    EXPECT_TRUE(WindowCaptureService::isTabMenuTitle("Show All TABS"));
    EXPECT_TRUE(WindowCaptureService::isTabMenuTitle("Neue Pestaña"));
    EXPECT_FALSE(WindowCaptureService::isTabMenuTitle("New Window"));
    // The title also holds a window word; the close check has to catch it, or such an item would
    // pass for a window title.
    EXPECT_TRUE(WindowCaptureService::isCloseMenuTitle("Fenster schließen"));
    EXPECT_TRUE(WindowCaptureService::isCloseMenuTitle("Zakończ"));
    EXPECT_FALSE(WindowCaptureService::isCloseMenuTitle("New Window"));
}

TEST(NewWindowShortcut, ExpectedModifiersGiveTheMenuItemMask) {
    struct Case {
        const char* bundleID;
        std::uint64_t flags;
        int mask;
    };
    // An identifier without an entry of its own gets 0x100000. That bit adds nothing to the mask:
    // 0x120000 gives 1 for its 0x20000, and 0x180000 gives 2 for its 0x80000.
    const Case cases[] = {
        {"com.microsoft.VSCode", 0x120000, 1}, {"com.microsoft.VSCodeInsiders", 0x120000, 1},
        {"com.sublimetext.4", 0x120000, 1},    {"com.sublimehq.sublime-text", 0x120000, 1},
        {"com.apple.finder", 0x180000, 2},     {"com.apple.finder.helper", 0x100000, 0},  // Finder is matched exactly
        {"COM.MICROSOFT.VSCODE", 0x100000, 0},                                            // prefixes are case-sensitive
        {"org.gnome.TextEditor", 0x100000, 0}, {"", 0x100000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowCaptureService::expectedNewWindowModifiers(c.bundleID), c.flags) << c.bundleID;
        EXPECT_EQ(NewWindowMenuDiscovery::axMenuItemModifiers(c.flags), c.mask) << c.bundleID;
    }
    EXPECT_EQ(NewWindowMenuDiscovery::axMenuItemModifiers(0x40000 | 0x100000), 4);
    // The mask is the plain sum 1 + 4 + 2 = 7; that 0x100000 is absent this time does not show in
    // it.
    EXPECT_EQ(NewWindowMenuDiscovery::axMenuItemModifiers(0x20000 | 0x40000 | 0x80000), 7);
}

// One application with a menu bar on the simulated desktop; the first menu
// is the system's own at the left end.
class NewWindowMenuSearch : public ::testing::Test {
protected:
    std::optional<NewWindowMenuItem> search(const std::vector<SimMenu>& menus,
                                            const std::string& bundleID = "org.example.Editor") {
        sim::SimApplication& app = desk.addApplication(bundleID);
        sim::setMenuBar(app, menus);
        // The desktop is passed twice because it stands for both interfaces the search needs.
        auto found = NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, app.pid());
        // The next search meets an application of its own, not one more
        // process of this one.
        app.terminate();
        return found;
    }

    // The "New Window" here is bait: it stands first and would score 4, so a search that took in
    // the first menu would return it in place of any item further along that scores 4 or less.
    static SimMenu systemMenu() { return {"Apple", {"About This Mac", "New Window"}}; }

    sim::SimDesktop desk;
};

TEST_F(NewWindowMenuSearch, TheBestScoreWinsAcrossMenus) {
    // "Move Window to Left Side of Screen" scores 3 for its window word, "New" scores 2 and the
    // others 0; the higher score wins although its menu comes later.
    EXPECT_EQ(
        search(
            {systemMenu(), {"File", {"New", "Open…"}}, {"Window", {"Minimize", "Move Window to Left Side of Screen"}}}),
        (NewWindowMenuItem{"Window", "Move Window to Left Side of Screen"}));
}

TEST_F(NewWindowMenuSearch, OnATieTheEarlierItemWins) {
    EXPECT_EQ(search({systemMenu(), {"File", {"Open", "New Window"}}, {"Window", {"New Window"}}}),
              (NewWindowMenuItem{"File", "New Window"}));
    // A later, better item still replaces it: the whole bar is walked.
    EXPECT_EQ(search({systemMenu(), {"File", {"New Window"}}, {"Shell", {"New OS Window", "New Window"}}}),
              (NewWindowMenuItem{"Shell", "New OS Window"}));
}

TEST_F(NewWindowMenuSearch, DisabledItemsAreLeftOut) {
    // The 4 of the disabled "New Window" does not count, so "New Document" wins with 2. Where
    // nothing else scores, as below, the disabled item is not taken as a last resort either.
    EXPECT_EQ(search({systemMenu(), {"File", {SimMenuItem("New Window").disabled(), "New Document"}}}),
              (NewWindowMenuItem{"File", "New Document"}));
    EXPECT_EQ(search({systemMenu(), {"File", {SimMenuItem("New Window").disabled(), "Open"}}}), std::nullopt);
}

TEST_F(NewWindowMenuSearch, TheSystemMenuAndSubmenusAreNeverSearched) {
    SimMenuItem recent("Open Recent");
    recent.submenu = {"New Window"};
    // The first menu is titled "Editor" here, so it is left out for its position and not for its
    // name. The File menu's own items score 0, and the "New Window" one level down is not reached.
    EXPECT_EQ(search({{"Editor", {"New Window"}}, {"File", {recent, "Save"}}}), std::nullopt);
}

TEST_F(NewWindowMenuSearch, ItemsThatCannotBeReadAreSkipped) {
    SimMenuItem untitled;  // no "AXTitle" at all
    // This is the very shortcut that would make a titled item of org.example.Editor qualify, so
    // the missing title alone must rule it out.
    untitled.shortcut("N", 0);
    SimMenuItem numberTitle("x");
    numberTitle.attributes["AXTitle"] = 4.0;
    SimMenuItem enabledUnknown("New Window");
    enabledUnknown.attributes["AXEnabled"] = AXAttributeValue();  // no value: counts as enabled
    // An item whose title cannot be read is not even a shortcut candidate.
    EXPECT_EQ(search({systemMenu(), {"File", {untitled, numberTitle}}}), std::nullopt);
    // The two unreadable items stand before the good one, so they must be passed over without
    // ending the walk.
    EXPECT_EQ(search({systemMenu(), {"File", {untitled, numberTitle, enabledUnknown}}}),
              (NewWindowMenuItem{"File", "New Window"}));
}

TEST_F(NewWindowMenuSearch, AMenuBarItemWithoutTitleOrMenuIsSkipped) {
    sim::SimApplication& app = desk.addApplication("org.example.Editor");
    const sim::SimMenuBar bar = sim::setMenuBar(
        app, {systemMenu(), {"File", {"New Window"}}, {"View", {"New Viewer Window"}}, {"Window", {"Neues Fenster"}}});
    // Index 0 is the system menu, so 1 is File and 3 is Window. Left as they were, their items
    // would win with 4 each; with one title gone and the other bar item without children, the 3 of
    // "New Viewer Window" is the best that remains.
    app.setElementAttribute(bar.menus[1].barItem, "AXTitle", AXAttributeValue());
    app.setElementAttribute(bar.menus[3].barItem, "AXChildren", AXAttributeValue::List{});
    EXPECT_EQ(NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, app.pid()),
              (NewWindowMenuItem{"View", "New Viewer Window"}));
}

TEST_F(NewWindowMenuSearch, WithoutAScoringTitleTheExpectedShortcutDecides) {
    struct Case {
        const char* bundleID;
        const char* character;
        int modifiers;
        bool found;
    };
    // The modifiers must equal the expected ones. For com.microsoft.VSCode 0x120000 becomes mask
    // 1, so N with 1 is found and N with 0 is not; for com.apple.finder 0x180000 becomes 2.
    const Case cases[] = {
        {"org.example.Editor", "N", 0, true},
        {"org.example.Editor", "n", 0, true},  // the character is compared upper-cased
        {"org.example.Editor", "N", 1, false},
        {"org.example.Editor", "M", 0, false},
        {"com.microsoft.VSCode", "N", 1, true},
        {"com.microsoft.VSCode", "N", 0, false},
        {"com.apple.finder", "N", 2, true},
        {"com.apple.finder", "N", 0, false},
    };
    for (const auto& c : cases) {
        // Titles in a language without table entries.
        const auto found = search({systemMenu(),
                                   {"Plik",
                                    {SimMenuItem("Otwórz").shortcut("O", 0),
                                     SimMenuItem("Utwórz okienko").shortcut(c.character, c.modifiers)}}},
                                  c.bundleID);
        EXPECT_EQ(found, c.found ? std::optional(NewWindowMenuItem{"Plik", "Utwórz okienko"}) : std::nullopt)
            << c.bundleID << " " << c.character << " " << c.modifiers;
    }
}

TEST_F(NewWindowMenuSearch, TheFirstShortcutItemWinsAndTabItemsNeverQualify) {
    // "Lap Tab" comes first with the right shortcut but its tab word bars it, so the choice falls
    // on the next match, and a further match in a later menu does not replace that one.
    EXPECT_EQ(search({systemMenu(),
                      {"Ablak", {SimMenuItem("Lap Tab").shortcut("N", 0), SimMenuItem("Első").shortcut("N", 0)}},
                      {"Más", {SimMenuItem("Második").shortcut("N", 0)}}}),
              (NewWindowMenuItem{"Ablak", "Első"}));
    // A scoring title beats any shortcut, even a weak score in a later menu.
    EXPECT_EQ(search({systemMenu(), {"Ablak", {SimMenuItem("Első").shortcut("N", 0)}}, {"Más", {"New"}}}),
              (NewWindowMenuItem{"Más", "New"}));
}

TEST_F(NewWindowMenuSearch, ApplicationsWithoutAReadableMenuBarGiveNothing) {
    sim::SimApplication& noBar = desk.addApplication("org.example.NoBar");
    EXPECT_EQ(NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, noBar.pid()), std::nullopt);

    sim::SimApplication& hung = desk.addApplication("org.example.Hung");
    sim::setMenuBar(hung, {systemMenu(), {"File", {"New Window"}}});
    // Made unresponsive after the menu bar is set up, so the failure comes from reading the bar
    // and not from there being none.
    hung.setUnresponsive(AXError::cannotComplete);
    EXPECT_EQ(NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, hung.pid()), std::nullopt);

    sim::SimApplication& gone = desk.addApplication("org.example.Gone");
    sim::setMenuBar(gone, {systemMenu(), {"File", {"New Window"}}});
    gone.terminate();
    EXPECT_EQ(NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, gone.pid()), std::nullopt);

    sim::SimApplication& notABar = desk.addApplication("org.example.Odd");
    // A text where a menu bar element belongs: a value of the wrong type gives no result, just
    // like a missing one.
    notABar.setAttribute("AXMenuBar", "File");
    EXPECT_EQ(NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, notABar.pid()), std::nullopt);

    sim::SimApplication& denied = desk.addApplication("org.example.Denied");
    sim::setMenuBar(denied, {systemMenu(), {"File", {"New Window"}}});
    // Last in the test because it holds for the whole desktop; set earlier, it would make the
    // other cases return nothing for the wrong reason.
    desk.setTrusted(false);
    EXPECT_EQ(NewWindowMenuDiscovery::findNewWindowMenuItem(desk, desk, denied.pid()), std::nullopt);
}

TEST_F(NewWindowMenuSearch, CommandAttributesAreReadOnlyWhenTheyHoldTheirType) {
    sim::SimApplication& app = desk.addApplication("org.example.Editor");
    const sim::SimMenuBar bar =
        sim::setMenuBar(app, {systemMenu(), {"File", {SimMenuItem("A").shortcut("N", 2), "B"}}});
    const AXElement withShortcut = bar.menus[1].items[0];
    const AXElement without = bar.menus[1].items[1];
    EXPECT_EQ(NewWindowMenuDiscovery::menuItemCommandCharacter(desk, withShortcut), "N");
    EXPECT_EQ(NewWindowMenuDiscovery::menuItemCommandModifiers(desk, withShortcut), 2);
    EXPECT_EQ(NewWindowMenuDiscovery::menuItemCommandCharacter(desk, without), std::nullopt);
    EXPECT_EQ(NewWindowMenuDiscovery::menuItemCommandModifiers(desk, without), std::nullopt);

    app.setElementAttribute(without, "AXMenuItemCmdChar", 78.0);
    // A number that is not whole is refused and not cut down to 1.
    app.setElementAttribute(without, "AXMenuItemCmdModifiers", 1.5);
    EXPECT_EQ(NewWindowMenuDiscovery::menuItemCommandCharacter(desk, without), std::nullopt);
    EXPECT_EQ(NewWindowMenuDiscovery::menuItemCommandModifiers(desk, without), std::nullopt);
}

TEST_F(NewWindowMenuSearch, MenuItemsArePressableElementsOfTheSimulatedApplication) {
    sim::SimApplication& app = desk.addApplication("org.example.Editor");
    const sim::SimMenuBar bar = sim::setMenuBar(app, {systemMenu(), {"File", {"New Window"}}});
    AXAttributeValue role;
    // Asserted, since the next line dereferences the text of the value, which needs a successful
    // read.
    ASSERT_EQ(desk.copyAttributeValue(bar.menus[1].items[0], "AXRole", role), AXError::success);
    EXPECT_EQ(*role.asString(), "AXMenuItem");
    EXPECT_EQ(desk.copyAttributeValue(bar.menus[1].items[0], "AXDocument", role), AXError::attributeUnsupported);
    EXPECT_EQ(desk.performAction(bar.menus[1].items[0], "AXPress"), AXError::success);
    EXPECT_EQ(desk.performAction(bar.menus[1].items[0], "AXRaise"), AXError::actionUnsupported);
    // The refused AXRaise leaves no trace here: the list holds the one pressed element.
    EXPECT_EQ(app.pressedElements(), std::vector<AXElement>{bar.menus[1].items[0]});
}

}  // namespace
}  // namespace quorvale
