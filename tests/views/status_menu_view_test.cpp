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

MenuItem plain(std::string title, StatusMenuAction action = StatusMenuAction::snapLeft) {
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    return item;
}

std::vector<QAction*> itemActions(const QMenu& menu) {
    const QList<QAction*> actions = menu.actions();
    return {actions.begin(), actions.end()};
}

QAction* actionTitled(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

TEST(KeySequenceFor, MapsKeysAndModifierBitsOrShowsNothing) {
    constexpr auto ctrlOpt = modifier::control | modifier::option;
    struct Case {
        const char* key;
        MenuModifiers modifiers;
        QKeySequence expected;
    };
    const Case cases[] = {
        {"u", ctrlOpt, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)},
        {"U", modifier::shift, QKeySequence(Qt::SHIFT | Qt::Key_U)},
        {"1", modifier::command, QKeySequence(Qt::META | Qt::Key_1)},
        {"-", ctrlOpt, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus)},
        {"\u2190", ctrlOpt, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left)},
        {"\u2192", ctrlOpt, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right)},
        {"\uF702", ctrlOpt | modifier::command, QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_Left)},
        {"\uF703", ctrlOpt | modifier::command, QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_Right)},
        {"\r", ctrlOpt, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return)},
        {"\u23CE", ctrlOpt, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return)},
        {"q", ctrlOpt | modifier::shift, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Q)},
        {"", ctrlOpt, QKeySequence()},
        {"F5", ctrlOpt, QKeySequence()},
        {"\uF704", ctrlOpt, QKeySequence()},
        {"\u2318", 0, QKeySequence()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keySequenceFor(c.key, c.modifiers), c.expected)
            << c.key << " gave " << keySequenceFor(c.key, c.modifiers).toString().toStdString();
    }
}

struct StatusMenuViewTest : ::testing::Test {
    testing::ViewRig view;
    QMenu menu;
    std::vector<MenuItem> chosen;

    void render(const Menu& model) {
        renderMenu(menu, model, {}, [this](const MenuItem& item) { chosen.push_back(item); });
    }
};

TEST_F(StatusMenuViewTest, ItemsShowTheirStateAsTheModelSays) {
    MenuItem checked = plain("Drag to Snap", StatusMenuAction::toggleDragToSnap);
    checked.on = true;
    MenuItem disabled = plain("Restoring...", StatusMenuAction::none);
    MenuItem indented = plain("Tom & Jerry", StatusMenuAction::restoreSavedWorkspace);
    indented.indentation = 1;
    indented.tooltip = "Critical display configuration change";
    MenuItem quit = plain("Quit Quorvale", StatusMenuAction::quit);
    quit.keyEquivalent = "q";
    quit.modifiers = modifier::control | modifier::option;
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
    EXPECT_TRUE(actions[3]->text().startsWith(QLatin1Char(' ')));
    EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("Critical display configuration change"));
    EXPECT_TRUE(menu.toolTipsVisible());
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    // Shown only: pressing it in another window of the program does nothing.
    EXPECT_EQ(actions[4]->shortcutContext(), Qt::WidgetShortcut);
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
    EXPECT_TRUE(opener->isEnabled());
    EXPECT_EQ(opener->menu()->title(), QStringLiteral("More Workspaces"));
    ASSERT_EQ(opener->menu()->actions().size(), 1);
    opener->menu()->actions().front()->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].title, "Studio");
    ASSERT_TRUE(std::holds_alternative<Workspace>(chosen[0].representedObject));
    EXPECT_EQ(std::get<Workspace>(chosen[0].representedObject).name, "Studio");
}

TEST_F(StatusMenuViewTest, ASecondRenderingReplacesItemsAndSubmenus) {
    MenuItem more = plain("More Workspaces", StatusMenuAction::none);
    more.submenu = {plain("Studio", StatusMenuAction::restoreSavedWorkspace)};
    render({plain("Left Half"), more});
    render({plain("Right Half", StatusMenuAction::snapRight)});

    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Right Half"));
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
    const Case cases[] = {
        {"own image without a picture: placeholder", {"NoSuchOwnImage", true, "", MenuIcon::Fallback::placeholder}, true},
        {"own image without a picture: nothing", {"NoSuchOwnImage", true, "", MenuIcon::Fallback::nothing}, false},
        {"own image without a picture: symbol", {"NoSuchOwnImage", true, "", MenuIcon::Fallback::systemSymbol}, true},
        {"system symbol", {"gearshape", false, "", MenuIcon::Fallback::nothing}, true},
    };
    for (const Case& c : cases) {
        MenuItem item = plain("Item");
        item.icon = c.icon;
        render({item});
        EXPECT_EQ(!menu.actions().front()->icon().isNull(), c.shown) << c.name;
    }
}

TEST_F(StatusMenuViewTest, TheWholeMenuShowsEveryKeyItsModelGives) {
    testing::StatusMenuWorld world;
    const Menu model = world.fullMenu();
    render(model);

    int withKeys = 0;
    for (const MenuItem& item : model) {
        if (item.separator || item.keyEquivalent.empty()) continue;
        ++withKeys;
        QAction* action = nullptr;
        for (QAction* candidate : menu.actions()) {
            if (candidate->text() == QString::fromStdString(item.title)) action = candidate;
        }
        ASSERT_NE(action, nullptr) << item.title;
        EXPECT_EQ(action->shortcut(), keySequenceFor(item.keyEquivalent, item.modifiers)) << item.title;
        EXPECT_FALSE(action->shortcut().isEmpty()) << item.title << " shows no key";
    }
    EXPECT_GT(withKeys, 10);
    QAction* more = actionTitled(menu, QStringLiteral("More Workspaces"));
    ASSERT_NE(more, nullptr);
    ASSERT_NE(more->menu(), nullptr);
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
    ASSERT_EQ(actions.size(), model.size());
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (model[i].separator || !model[i].icon) continue;
        shown.push_back({model[i].title, model[i].icon->name, actions[i]->icon().pixmap(QSize(16, 16)).toImage()});
    }
    ASSERT_GT(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            if (shown[i].iconName == shown[j].iconName) continue;
            EXPECT_FALSE(shown[i].picture == shown[j].picture) << shown[i].title << " and " << shown[j].title << " ("
                                                           << shown[i].iconName << ", " << shown[j].iconName << ")";
        }
    }
}

}  // namespace
}  // namespace quorvale
