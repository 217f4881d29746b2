// The Themes page's wiring: the arrangement switch, cards that select and mark the applied theme, the filter's empty
// state, the import and edit hooks, the delete question, and the import button's label against the accent.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "themes/hex_color.h"
#include "themes/views/theme_cards.h"
#include "themes/views/theme_settings_view.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// A card as tall as it is told.
class SizedCard final : public QWidget {
public:
    explicit SizedCard(int height) : height_(height) {}
    // The width is constant, so only the heights can change the row sums checked below.
    QSize sizeHint() const override { return {100, height_}; }

private:
    int height_;
};

TEST(AdaptiveCardGridTest, ItsHeightForAWidthIsWhereItLaysTheCardsThere) {
    struct Case {
        int width;
        int columns;
        int height;
    };
    // Rows as tall as their tallest card, 10 apart.
    const Case cases[] = {{100, 1, 240}, {210, 2, 150}, {320, 3, 120}, {1000, 9, 60}};
    // The cards are 40, 60, 30, 50 and 20 high. Two columns give rows of 60, 50 and 20 plus two
    // gaps, 150; three columns give 60 and 50 plus one gap, 120; one column stacks them to 200
    // plus four gaps, 240.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        AdaptiveCardGrid grid(100, 150, 10);
        // An empty grid takes no height at all, not even a gap.
        EXPECT_EQ(grid.heightForWidth(c.width), 0);
        for (const int height : {40, 60, 30, 50, 20}) grid.addCard(new SizedCard(height));
        // Columns of at least 100 with gaps of 10 fit n times while 110n - 10 is within the width:
        // 210 holds two, 320 three, and 1000 nine, since ten would need 1090.
        EXPECT_EQ(grid.columnsFor(c.width), c.columns);
        EXPECT_EQ(grid.heightForWidth(c.width), c.height);
        // Given just the height it promised, the shown grid lays its cards out, and their real
        // positions can be compared with that promise.
        grid.resize(c.width, c.height);
        grid.show();
        int bottom = 0;
        // The cards are found as children of the grid, so Qt deletes them along with it.
        for (const QWidget* card : grid.findChildren<QWidget*>()) {
            bottom = std::max(bottom, card->geometry().bottom() + 1);
        }
        EXPECT_EQ(bottom, c.height);
    }
}

// The view is declared last and so destroyed first, while the rig it refers to and the list its
// callback writes to still exist.
struct ThemesPageViewTest : ::testing::Test {
    // Call it after preparing the rig, so that the first build of the page already sees the mode
    // and the imported themes. A second call would replace the page.
    ThemesSettingsView& open() {
        view = std::make_unique<ThemesSettingsView>(*rig.styler,
                                                    ThemesSettingsPageParts{
                                                        .themes = *rig.manager,
                                                        .appearance = rig.appearance,
                                                        .defaults = rig.defaults,
                                                        .showImportWindow =
                                                            [this](std::optional<ThemeDefinition> theme) {
                                                                // Stands in for the import window by recording the
                                                                // request: no theme for a new import, the theme
                                                                // itself for an edit.
                                                                importShown.push_back(std::move(theme));
                                                            },
                                                    });
        view->resize(640, 720);
        view->show();
        return *view;
    }
    // Looks the card up afresh on each call, because a store change builds new cards and a pointer
    // kept from before it goes stale. Null means that no card has that name.
    ThemeCard* card(const std::string& name) const {
        for (ThemeCard* card : view->cards()) {
            if (card->theme().name == name) return card;
        }
        return nullptr;
    }

    ViewRig rig;
    std::vector<std::optional<ThemeDefinition>> importShown;
    std::unique_ptr<ThemesSettingsView> view;
};

TEST_F(ThemesPageViewTest, TheSwitchTurnsTheGridIntoTheCompactListAndBack) {
    ThemesSettingsView& page = open();
    ASSERT_FALSE(page.cards().empty());
    // The concrete card type tells which arrangement is in use. The tooltip, in contrast, names
    // the one a click would switch to.
    EXPECT_NE(dynamic_cast<ThemePreviewCard*>(page.cards()[0]), nullptr);
    EXPECT_EQ(page.styleButton()->toolTip(), "Switch to compact view");

    page.styleButton()->click();
    // The choice is also written to the defaults, under a key the page class provides.
    EXPECT_EQ(rig.defaults.string(ThemesSettingsPage::viewStyleKey), "list");
    // cards() is asked again after each switch, since the other arrangement consists of different
    // card objects.
    EXPECT_NE(dynamic_cast<CompactThemeCard*>(page.cards()[0]), nullptr);
    EXPECT_EQ(page.styleButton()->toolTip(), "Switch to grid view");

    page.styleButton()->click();
    EXPECT_EQ(rig.defaults.string(ThemesSettingsPage::viewStyleKey), "grid");
    EXPECT_NE(dynamic_cast<ThemePreviewCard*>(page.cards()[0]), nullptr);
}

TEST_F(ThemesPageViewTest, ACardClickAppliesItsThemeAndOnlyItsCardIsActive) {
    rig.setDark(true);
    ThemesSettingsView& page = open();
    ASSERT_NE(card("Nord"), nullptr);
    clickWidget(card("Nord"));
    EXPECT_EQ(rig.manager->current.get().id, "nord");
    for (ThemeCard* each : page.cards()) {
        SCOPED_TRACE(each->theme().name);
        // Comparing the two truths catches both faults at once: Nord's card left unmarked and
        // another card marked along with it.
        EXPECT_EQ(each->isActive(), each->theme().id == "nord");
    }
    // Each card paints in its own theme's colours.
    EXPECT_EQ(card("Dracula")->previewPalette().window, parseHexColor("#282A36").value());
}

TEST_F(ThemesPageViewTest, AFilterThatMatchesNothingSaysSoAndClearingBringsTheCardsBack) {
    ThemesSettingsView& page = open();
    // Counted before filtering, so that clearing must restore the full number and not just some
    // cards.
    const std::size_t all = page.cards().size();
    typeText(page.searchBar()->field(), "zzz");
    // Asserted rather than expected, because the label is read through this pointer below.
    ASSERT_NE(page.noResults(), nullptr);
    EXPECT_TRUE(page.cards().empty());
    EXPECT_EQ(page.noResults()->descriptionLabel()->text(), "No themes match \"zzz\".");
    page.searchBar()->clearButton()->click();
    EXPECT_EQ(page.noResults(), nullptr);
    EXPECT_EQ(page.cards().size(), all);
}

TEST_F(ThemesPageViewTest, ImportAndEditOpenTheWindowAndDeleteAsksFirst) {
    rig.setDark(true);
    // Imported before the page opens, so its card is in the first build. The JSON carries only a
    // dark part, and the rig is set dark to match.
    rig.manager->importTheme(R"({"name":"Ocean Breeze","dark":{}})");
    ThemesSettingsView& page = open();
    ThemeCard* ocean = card("Ocean Breeze");
    ASSERT_NE(ocean, nullptr);
    // A built-in theme offers no editing, so its card has no such button.
    EXPECT_EQ(card("Nord")->editButton(), nullptr);

    page.importButton()->click();
    ocean->setHovering(true);
    ocean->editButton()->click();
    // Must hold before the entries are indexed. They follow the order of the clicks: the import
    // button first, with no theme, then the edit.
    ASSERT_EQ(importShown.size(), 2u);
    EXPECT_EQ(importShown[0], std::nullopt);
    EXPECT_EQ(importShown[1]->name, "Ocean Breeze");

    ocean->deleteButton()->click();
    ASSERT_NE(page.deleteConfirmation(), nullptr);
    EXPECT_EQ(page.deleteConfirmation()->text(), QString::fromUtf8("Delete \u201COcean Breeze\u201D?"));
    page.deleteConfirmation()->reject();
    // A deleteLater waits for an event loop, which a test does not run, so the pending deletes are
    // delivered by hand before the question is expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.deleteConfirmation(), nullptr);
    // Cancelling must also clear the page's pending theme, not only close the box.
    EXPECT_EQ(*page.page().themeToDelete, std::nullopt);
    ASSERT_NE(card("Ocean Breeze"), nullptr);

    // The card is looked up anew instead of reusing the pointer from before the cancelled
    // question.
    card("Ocean Breeze")->deleteButton()->click();
    ASSERT_NE(page.deleteConfirmation(), nullptr);
    for (QAbstractButton* button : page.deleteConfirmation()->buttons()) {
        if (button->text() == "Delete") button->click();
    }
    // Anything the confirmed delete put on the scheduler runs before the outcome is read.
    rig.scheduler.runUntilIdle();
    EXPECT_EQ(card("Ocean Breeze"), nullptr);
    // Importing had applied Ocean Breeze, so deleting it removes the current theme and the store
    // falls back to the default one.
    EXPECT_EQ(rig.manager->current.get().id, ThemeDefinition::defaultThemeID);
    ASSERT_NE(card("Default"), nullptr);
    EXPECT_TRUE(card("Default")->isActive());
}

TEST_F(ThemesPageViewTest, EachStoreChangeBuildsTheCardsOnceAndShowsItsList) {
    rig.setDark(true);
    // Kept as a value, so it can still name the theme for deletion after its card has been rebuilt
    // several times.
    const ThemeDefinition ocean = rig.manager->importTheme(R"({"name":"Ocean Breeze","dark":{}})");
    ThemesSettingsView& page = open();
    // Every build leaves its grid behind until deferred deletes run: the
    // grids found then are the builds made.
    const auto builds = [&page] {
        const QList<QWidget*> widgets = page.findChildren<QWidget*>();
        // Each widget is tested with dynamic_cast, which finds the grids whether or not their
        // class has Q_OBJECT.
        return std::ranges::count_if(widgets, [](QWidget* w) { return dynamic_cast<AdaptiveCardGrid*>(w) != nullptr; });
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* shown;
        // Null when the change removes nothing.
        const char* gone;
        const char* active;
    };
    // The steps build on each other and must stay in this order: Meadow is imported, then edited
    // into Dusk, which stays applied while Ocean Breeze goes and is deleted last. The lambdas call
    // card() only when run, since Meadow and Dusk have no cards yet when the table is made.
    const Case cases[] = {
        {"a card's click", [&] { clickWidget(card("Nord")); }, "Nord", nullptr, "Nord"},
        {"an import", [&] { rig.manager->importTheme(R"({"name":"Meadow","dark":{}})"); }, "Meadow", nullptr,
         "Meadow"},
        {"an edit",
         [&] { rig.manager->updateImportedTheme(card("Meadow")->theme(), R"({"name":"Dusk","dark":{}})"); }, "Dusk",
         "Meadow", "Dusk"},
        {"deleting a theme not applied", [&] { rig.manager->deleteImportedTheme(ocean); }, "Dusk", "Ocean Breeze",
         "Dusk"},
        {"deleting the applied theme", [&] { rig.manager->deleteImportedTheme(card("Dusk")->theme()); }, "Default",
         "Dusk", "Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the grid left by the step before, so each count starts from the one live grid.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(builds(), 1);
        c.change();
        // One live grid and one awaiting deletion make 2. A change that rebuilt the page twice
        // would leave 3, and one that went unnoticed would leave 1.
        EXPECT_EQ(builds(), 2);
        ASSERT_NE(card(c.shown), nullptr);
        if (c.gone) {
            EXPECT_EQ(card(c.gone), nullptr);
        }
        ASSERT_NE(card(c.active), nullptr);
        EXPECT_TRUE(card(c.active)->isActive());
    }
}

TEST_F(ThemesPageViewTest, ImportLabelReadsAgainstTheAccentOrTheDesktopsWhenItDoesNotParse) {
    struct Case {
        const char* what;
        std::string accent;
        // What the button falls back on when the theme's accent is "auto" or cannot be read.
        std::optional<Color> desktopAccent;
        QColor fill;
        QColor label;
    };
    const QColor nearBlack = toQColor(Color::white(0.12));
    const QColor white(Qt::white);
    // The label follows the fill actually used. In the last row "#12345" has five digits, so the
    // desktop's accent takes over: blue 0.2 of 255 is 51, dark enough for a white label.
    const Case cases[] = {
        {"light accent", "#FFE066", std::nullopt, QColor("#FFE066"), nearBlack},
        {"dark accent", "#1E3A8A", std::nullopt, QColor("#1E3A8A"), white},
        {"auto: the desktop's light accent", "auto", Color::srgb(1, 1, 1), QColor(Qt::white), nearBlack},
        {"unreadable: the desktop's dark accent", "#12345", Color::srgb(0, 0, 0.2), QColor(0, 0, 51), white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own theme file and remakes the store, so it gets a rig to itself.
        ViewRig local;
        local.appearance.setAccentColor(c.desktopAccent);
        local.setDark(true);
        // Written as a file, since the import would refuse an unreadable colour.
        const std::string id = "custom.00000000-0000-4000-8000-00000000000B";
        local.writeThemeFile(id, R"({"id":")" + id + R"(","name":"T","dark":{"accent":")" + c.accent + R"("}})");
        // The id is listed as imported besides the file being written, so that the new store knows
        // to look for it.
        local.listImported({id});
        // The store made anew reads the file; the styler follows it.
        local.styler.reset();
        // The styler refers to the manager, so it was dropped before the store is replaced, and a
        // new one is made on the new manager.
        local.make();
        local.styler = std::make_unique<Styler>(*local.manager, local.appearance, local.notifications);
        local.selectTheme(id);
        // If the theme had not been applied, the colours below would be those of another theme and
        // would say nothing about this accent.
        ASSERT_EQ(local.manager->current.get().id, id);
        // Declared after the rig, so it is destroyed before the parts it refers to. The import
        // hook may stay empty because the button is only inspected, not clicked.
        ThemesSettingsView page(*local.styler, {.themes = *local.manager, .appearance = local.appearance,
                                                .defaults = local.defaults, .showImportWindow = {}});
        const QString sheet = page.importButton()->styleSheet();
        EXPECT_TRUE(sheet.contains("background:" + Styler::cssColor(c.fill))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains("color:" + Styler::cssColor(c.label))) << sheet.toStdString();
    }
}

}  // namespace
}  // namespace quorvale::testing
