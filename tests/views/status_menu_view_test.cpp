// Rendering the status menu into a QMenu: key texts, states, icons, submenus, and a second rendering replacing the first.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hot_keys.h"
#include "shell/views/status_menu_view.h"
#include "views/fixtures/status_menu_samples.h"
#include "views/fixtures/view_rig.h"

namespace quorvale {
namespace {

// Renders menu models into a real QMenu and checks the resulting actions. Each test builds
// MenuItem values, mostly with this helper or from the sample worlds, and passes them through the
// fixture's render(), which hands renderMenu a callback that records chosen items. Triggering an
// action then shows in the recorded list which model item it stood for. Submenus made on opening
// are driven by emitting aboutToShow by hand, so no popup has to appear. The helper's default
// action makes an item an enabled one; tests pass none for items that do nothing themselves.
MenuItem plain(std::string title, StatusMenuAction action = StatusMenuAction::snapLeft) {
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    return item;
}

// Copies the actions into a vector, whose unsigned size compares directly with the model's size.
std::vector<QAction*> itemActions(const QMenu& menu) {
    const QList<QAction*> actions = menu.actions();
    return {actions.begin(), actions.end()};
}

// Compares the whole text, including the tab and the keys after it. "Left Half" therefore finds
// the item only when no shortcut is shown with it.
QAction* actionTitled(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

struct StatusMenuViewTest : ::testing::Test {
    testing::ViewRig view;
    QMenu menu;
    std::vector<MenuItem> chosen;

    // Every rendering goes into the same menu, and chosen keeps growing across renderings. The
    // callback copies the item, so a recorded choice stays valid after the model passed in is
    // gone.
    void render(const Menu& model) {
        renderMenu(menu, model, {}, [this](const MenuItem& item) { chosen.push_back(item); });
    }
};

TEST_F(StatusMenuViewTest, ItemsShowTheirStateAsTheModelSays) {
    MenuItem checked = plain("Drag to Snap", StatusMenuAction::toggleDragToSnap);
    checked.on = true;
    // With the action none and no submenu there is nothing to choose, so the item must come out
    // disabled.
    MenuItem disabled = plain("Restoring...", StatusMenuAction::none);
    MenuItem indented = plain("Tom & Jerry", StatusMenuAction::restoreSavedWorkspace);
    indented.indentation = 1;
    indented.tooltip = "Critical display configuration change";
    MenuItem quit = plain("Quit Quorvale", StatusMenuAction::quit);
    quit.shortcutText = "Ctrl+Alt+Q";
    render({checked, MenuItem::separatorItem(), disabled, indented, quit});

    const auto actions = itemActions(menu);
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_TRUE(actions[0]->isCheckable());
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[2]->isCheckable());
    // The "&" stays visible, the title moves right, the tooltip shows.
    EXPECT_TRUE(actions[3]->text().endsWith(QStringLiteral("Tom && Jerry")));
    // The indentation is made of leading spaces in the text itself, which is why the title is
    // checked by how the text ends.
    EXPECT_TRUE(actions[3]->text().startsWith(QLatin1Char(' ')));
    EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("Critical display configuration change"));
    EXPECT_TRUE(menu.toolTipsVisible());
    // In the shortcut column, as the model words it; shown only, so that
    // pressing it in another window of the program does nothing.
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Quit Quorvale\tCtrl+Alt+Q"));
    EXPECT_TRUE(actions[4]->shortcut().isEmpty());
}

TEST_F(StatusMenuViewTest, SubmenusNestAndReportTheirOwnItems) {
    MenuItem more = plain("More Workspaces", StatusMenuAction::none);
    Workspace studio;
    studio.name = "Studio";
    MenuItem inner = plain("Studio", StatusMenuAction::restoreSavedWorkspace);
    inner.representedObject = studio;
    more.submenu = {inner};
    render({plain("Left Half"), more});

    QAction* opener = itemActions(menu).at(1);
    ASSERT_NE(opener->menu(), nullptr);
    // The opener's own action is none, as for a disabled item; having a submenu is what keeps it
    // enabled.
    EXPECT_TRUE(opener->isEnabled());
    EXPECT_EQ(opener->menu()->title(), QStringLiteral("More Workspaces"));
    ASSERT_EQ(opener->menu()->actions().size(), 1);
    opener->menu()->actions().front()->trigger();
    // One entry, from the inner item: the opener does not report a choice of its own.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].title, "Studio");
    // The represented object has to come back with the item, since the title alone would not say
    // which workspace was meant.
    ASSERT_TRUE(std::holds_alternative<Workspace>(chosen[0].representedObject));
    EXPECT_EQ(std::get<Workspace>(chosen[0].representedObject).name, "Studio");
}

TEST_F(StatusMenuViewTest, ASubmenuMadeWhenOpenedIsMadeAtItsFirstOpeningOnly) {
    MenuItem more = plain("More Workspaces", StatusMenuAction::none);
    int made = 0;
    more.submenuWhenOpened = [&made] {
        ++made;
        return Menu{plain("Studio", StatusMenuAction::restoreSavedWorkspace)};
    };
    render({more});

    QAction* opener = itemActions(menu).at(0);
    // The submenu object is there before its contents are, so the item can open; the items are
    // made later.
    ASSERT_NE(opener->menu(), nullptr);
    EXPECT_TRUE(opener->isEnabled());
    EXPECT_EQ(made, 0) << "nothing is made while the menu alone opens";
    // Two openings, one making: the first fills the submenu and the second must find it filled. A
    // second making would raise the count to 2 and could double the items.
    for (int opening = 0; opening < 2; ++opening) emit opener->menu()->aboutToShow();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(opener->menu()->actions().size(), 1);
    opener->menu()->actions().front()->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].title, "Studio");
}

TEST_F(StatusMenuViewTest, ASecondRenderingReplacesItemsAndSubmenus) {
    MenuItem more = plain("More Workspaces", StatusMenuAction::none);
    more.submenu = {plain("Studio", StatusMenuAction::restoreSavedWorkspace)};
    render({plain("Left Half"), more});
    render({plain("Right Half", StatusMenuAction::snapRight)});

    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Right Half"));
    // The old submenu must be gone from the menu's children as soon as render() returns, as no
    // event loop runs here to delete it later. Otherwise submenus would pile up with each
    // rendering.
    EXPECT_TRUE(menu.findChildren<QMenu*>().isEmpty());
    menu.actions().front()->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].action, StatusMenuAction::snapRight);
}

TEST_F(StatusMenuViewTest, IconsFollowTheirFallback) {
    struct Case {
        const char* name;
        MenuIcon icon;
        bool shown;
    };
    // The first three cases name an image that has no picture and differ in the fallback alone.
    // The last asks for a system symbol and must show one although its fallback is nothing.
    const Case cases[] = {
        {"own image without a picture: placeholder", {"NoSuchOwnImage", true, "", MenuIcon::Fallback::placeholder}, true},
        {"own image without a picture: nothing", {"NoSuchOwnImage", true, "", MenuIcon::Fallback::nothing}, false},
        {"own image without a picture: symbol", {"NoSuchOwnImage", true, "", MenuIcon::Fallback::systemSymbol}, true},
        {"system symbol", {"gearshape", false, "", MenuIcon::Fallback::nothing}, true},
    };
    for (const Case& c : cases) {
        MenuItem item = plain("Item");
        item.icon = c.icon;
        // Replaces the previous case's item, so the first action belongs to the current case.
        render({item});
        EXPECT_EQ(!menu.actions().front()->icon().isNull(), c.shown) << c.name;
    }
}

TEST_F(StatusMenuViewTest, TheWholeMenuShowsEveryShortcutItsModelGives) {
    testing::StatusMenuWorld world;
    const Menu model = world.fullMenu();
    render(model);

    int withKeys = 0;
    for (const MenuItem& item : model) {
        if (item.separator || item.shortcutText.empty()) continue;
        ++withKeys;
        // Joins title and keys as the renderer does. The match holds for titles without "&" and
        // without indentation, since the renderer doubles the one and puts spaces before the title
        // for the other.
        const QString text = QString::fromStdString(item.title + "\t" + item.shortcutText);
        EXPECT_NE(actionTitled(menu, text), nullptr) << item.title << " does not show " << item.shortcutText;
    }
    // Keeps the loop from passing because the model gave few or no shortcuts to look for.
    EXPECT_GT(withKeys, 10);
    QAction* more = actionTitled(menu, QStringLiteral("More Workspaces"));
    ASSERT_NE(more, nullptr);
    ASSERT_NE(more->menu(), nullptr);
    // Stands for opening the submenu, so that contents made on opening are there to count.
    emit more->menu()->aboutToShow();
    EXPECT_EQ(more->menu()->actions().size(), 1);
}

// Items that stand for different things show different pictures: an icon
// theme that draws two names alike (Breeze draws help-contextual as
// help-about) must not make Help look like About.
TEST_F(StatusMenuViewTest, ItemsWithDifferentIconsShowDifferentPictures) {
    testing::StatusMenuWorld world;
    const Menu model = world.fullMenu();
    render(model);
    struct Shown {
        std::string title;
        std::string iconName;
        QImage picture;
    };
    // One action per item, in the model's order.
    const std::vector<QAction*> actions = itemActions(menu);
    // The loop below pairs model and actions by index, separators included, so equal sizes are
    // needed before it runs.
    ASSERT_EQ(actions.size(), model.size());
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (model[i].separator || !model[i].icon) continue;
        // All pictures are asked for at one size, so that a difference found is not merely one of
        // scale.
        shown.push_back({model[i].title, model[i].icon->name, actions[i]->icon().pixmap(QSize(16, 16)).toImage()});
    }
    // Without enough icons the comparison of pairs would have next to nothing to compare.
    ASSERT_GT(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            // Items that name the same icon may share a picture. Each pair is visited once,
            // because j starts after i.
            if (shown[i].iconName == shown[j].iconName) continue;
            EXPECT_FALSE(shown[i].picture == shown[j].picture) << shown[i].title << " and " << shown[j].title << " ("
                                                           << shown[i].iconName << ", " << shown[j].iconName << ")";
        }
    }
}

// The desktop holds Ctrl+Alt+Left (a workspace switch): the menu does not
// offer it for Left Half, and still names the keys the program holds.
TEST_F(StatusMenuViewTest, ACombinationAnotherProgramHoldsIsNotShownAsTheItemsShortcut) {
    testing::StatusMenuRig world(false);
    // Taken before start(), so the program meets the combination already held when it comes up.
    world.base.hotKeys.keys.holdElsewhere(KeyCombination{123, modifier::control | modifier::option});
    world.base.start();
    render(world.build());

    EXPECT_NE(actionTitled(menu, QStringLiteral("Left Half")), nullptr);
    EXPECT_NE(actionTitled(menu, QStringLiteral("Right Half\tCtrl+Alt+Right")), nullptr);
    for (QAction* action : menu.actions()) {
        // Looks through the other items too: the held combination must not turn up beside any of
        // the top-level titles.
        EXPECT_FALSE(action->text().contains(QStringLiteral("Ctrl+Alt+Left"))) << action->text().toStdString();
    }
}

}  // namespace
}  // namespace quorvale
