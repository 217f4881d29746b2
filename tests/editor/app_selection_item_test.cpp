// Tests of the selectable captured windows: order, names and labels, the rebuild's selection, and moving deeplinks in and out.
#include "editor/app_selection_item.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deeplinks/app_deeplink_profile.h"
#include "displays/window_layout_manager.h"
#include "platform/application_catalogue.h"
#include "platform/sim/sim_desktop.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// Builds selection lists from hand-made windows on a simulated desktop and checks the rows that
// come out. Windows go through build() into sorted, shared rows; the tests then change a row's
// selection or deeplink text and pass the rows on, either to a rebuild or to the functions that
// move deeplinks between rows and maps. Those maps are keyed by bundle identifier and window
// index, as in org.example.Notes|1. Windows carrying the identifier below are the program's own
// and get no row. The window title serves as a tag by which expected results name a window.
constexpr const char* kOwnId = "org.quorvale.Quorvale";

// Three screens: the primary at x 0, one without a display number, and one
// to the left of the primary.
class AppSelectionItemTest : public ::testing::Test {
protected:
    AppSelectionItemTest() {
        desk.addScreen(Rect(0, 0, 1440, 900));
        desk.addScreen(Rect(3000, 0, 1280, 800)).number = std::nullopt;
        desk.addScreen(Rect(-1920, 0, 1920, 1080));
        // Displays count from 1 in the order the screens were added. The middle screen takes place
        // 2 although it has no number of its own, so the left one is 3; adding a screen before it
        // would change what this lookup returns.
        primary = layout.uuidForDisplay(1);
        left = layout.uuidForDisplay(3);
        // com.example.Tool, which the tests also use, has no entry here, so its name has to be
        // derived from the identifier.
        desk.installApplication({"org.example.Notes", "Notes", "", "", {}});
        desk.installApplication({"org.example.Fax", "Fax", "", "", {}});
        desk.installApplication({"org.example.alpha", "alpha", "", "", {}});
        // "É" written decomposed, as an entry may carry it.
        desk.installApplication({"org.example.Ecrit", "E\u0301crit", "", "", {}});
    }

    // A window tagged by its title, so a test can name it in an expected order.
    static WindowInfo window(std::optional<std::string> id, std::string tag, double x = 0.1, double y = 0.1,
                             std::optional<Uuid> monitor = std::nullopt, std::int64_t index = 0) {
        // The size is the same for all windows made here, so their frames differ only through x
        // and y, and equal coordinates on the same display make a true tie.
        WindowInfo info;
        info.appBundleIdentifier = std::move(id);
        info.windowTitle = std::move(tag);
        info.frame = Rect(x, y, 0.3, 0.3);
        info.monitorID = monitor;
        info.windowIndex = index;
        return info;
    }

    // The application's window number `index`, placed left to right by it
    // so that the list keeps that order.
    static WindowInfo numbered(const std::string& id, std::string tag, std::int64_t index) {
        // Index 0 lands at x 0.1, index 1 at 0.2 and index 3 at 0.4. Two windows given the same
        // index also share a frame, as the two Fax windows of the snapshot test do.
        return window(id, std::move(tag), 0.1 + 0.1 * static_cast<double>(index), 0.1, std::nullopt, index);
    }

    // Keeps the row order, so one comparison checks both which windows are listed and where they
    // stand.
    static std::vector<std::string> tags(const AppSelectionItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item->windowInfo.windowTitle.value_or("?"));
        return out;
    }

    AppSelectionItems build(const std::vector<WindowInfo>& windows) { return buildAppSelectionItems(windows, context); }

    // Members are initialised in the order they are declared: layout and catalogue take the desk,
    // and context takes all three, so it has to follow them. The screens and applications are
    // added later, in the constructor body, to a desk these objects already refer to.
    sim::SimDesktop desk;
    testing::LogCapture log;
    WindowLayoutManager layout{desk, log.service()};
    ApplicationCatalogue catalogue{desk};
    KnownApplicationClasses classes;
    AppSelectionContext context{catalogue, desk, layout, std::string(kOwnId)};
    Uuid primary;
    Uuid left;
};

TEST_F(AppSelectionItemTest, SortsByNameThenDisplayEdgeThenFrame) {
    const Uuid disconnected = Uuid::random();
    const AppSelectionItems items = build({
        window("org.example.Notes", "notes-primary-x5", 0.5, 0.1, primary),
        window("org.example.Notes", "notes-left", 0.6, 0.1, left),
        window("org.example.Notes", "notes-nodisplay-x2", 0.2, 0.1),
        window("org.example.Notes", "notes-primary-x5-y0", 0.5, 0.05, primary),
        window("org.example.Notes", "notes-primary-x5-tie", 0.5, 0.1, primary),
        window("org.example.alpha", "alpha"),
        window("org.example.Ecrit", "ecrit"),
        window("org.example.Fax", "fax"),
        window(std::nullopt, "unknown"),
        window(kOwnId, "own"),
        window("com.example.Tool", "tool"),
        window("org.example.Notes", "notes-disconnected-x3", 0.3, 0.1, disconnected),
    });
    // Capitals before small letters; "É" composed sorts after both.
    const std::vector<std::string> expected{
        "fax",        "notes-left",  "notes-nodisplay-x2", "notes-disconnected-x3", "notes-primary-x5-y0",
        "notes-primary-x5", "notes-primary-x5-tie", "tool", "unknown", "alpha", "ecrit"};
    // Twelve windows give eleven rows, as the own one is dropped. Compared as written, the
    // decomposed "É" would begin with a plain E and put ecrit ahead of fax. The rows tool and
    // unknown sort under the derived names Tool and Unknown App.
    EXPECT_EQ(tags(items), expected);
    // A fresh list starts with each row selected; the rebuild falls back to the same default for
    // an application that had no row before.
    for (const auto& item : items) EXPECT_TRUE(item->isSelected.get());
}

TEST_F(AppSelectionItemTest, OwnWindowsAndNoWindowsGiveAnEmptyList) {
    EXPECT_TRUE(build({}).empty());
    // Dropping the own windows can leave nothing, so an empty list is an ordinary result even when
    // windows were passed in.
    EXPECT_TRUE(build({window(kOwnId, "a"), window(kOwnId, "b")}).empty());
}

// The name comes from the installed entry if there is one, else from the last dotted part of the
// identifier: com.example.Tool gives Tool, and toolbox, having no dot, stays whole. The display is
// added to the label when the window's monitor is one of the present screens, so a random monitor
// identifier adds nothing.
TEST_F(AppSelectionItemTest, NamesAndDisplayLabels) {
    const struct {
        WindowInfo window;
        std::string name;
        std::string label;
    } cases[] = {
        {window(std::nullopt, "x", 0.1, 0.1, primary), "Unknown App", "Unknown App (Display 1)"},
        {window("org.example.Notes", "x"), "Notes", "Notes"},
        {window("org.example.Notes", "x", 0.1, 0.1, primary), "Notes", "Notes (Display 1)"},
        // The screen without a number still counts in the places.
        {window("org.example.Notes", "x", 0.1, 0.1, left), "Notes", "Notes (Display 3)"},
        {window("org.example.Notes", "x", 0.1, 0.1, Uuid::random()), "Notes", "Notes"},
        {window("com.example.Tool", "x"), "Tool", "Tool"},
        {window("toolbox", "x"), "toolbox", "toolbox"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appName(c.window, catalogue), c.name);
        EXPECT_EQ(displayLabel(c.window, context), c.label);
        // The label a row shows is made with the list.
        const AppSelectionItems built = build({c.window});
        // Ends the test on an empty list, since calling front() on an empty vector is undefined.
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built.front()->label, c.label);
    }
}

// "First" means first in the sorted list: the window tagged later is passed in first but stands at
// x 0.5, behind the one at 0.1. The two cases mirror each other to rule out other ways of merging:
// false and true give false, so one selected row is not enough, and true and false give true, so
// one unselected row does not clear the rest.
TEST_F(AppSelectionItemTest, RebuildTakesTheSelectionOfTheApplicationsFirstOldRow) {
    const struct {
        bool firstNotes;
        bool laterNotes;
        bool expectedNotes;
    } cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        const AppSelectionItems previous = build({
            window("org.example.Notes", "later", 0.5),
            window("org.example.Notes", "first", 0.1),
            window("org.example.Fax", "fax"),
            window(std::nullopt, "unknown"),
        });
        // The indices below rely on this order, so a different one ends the test before the wrong
        // rows are changed.
        ASSERT_EQ(tags(previous), (std::vector<std::string>{"fax", "first", "later", "unknown"}));
        previous[0]->isSelected.set(false);
        previous[1]->isSelected.set(c.firstNotes);
        previous[2]->isSelected.set(c.laterNotes);
        previous[3]->isSelected.set(false);

        // Selection is matched by application and not by window, so three new Notes rows take
        // their answer from two old ones. Windows without an identifier match each other, which
        // keeps unknown unselected, while tool has no old row and starts selected.
        const AppSelectionItems rebuilt = rebuildAppSelectionItemsKeepingSelection(
            {window("org.example.Notes", "n1", 0.1), window("org.example.Notes", "n2", 0.2),
             window("org.example.Notes", "n3", 0.3), window("org.example.Fax", "fax"), window(std::nullopt, "unknown"),
             window("com.example.Tool", "tool"), window(kOwnId, "own")},
            previous, context);
        // Keyed by title so that row order plays no part in the comparison; the titles must
        // differ, or one row would overwrite another.
        std::map<std::string, bool> selected;
        for (const auto& item : rebuilt) selected[*item->windowInfo.windowTitle] = item->isSelected.get();
        const std::map<std::string, bool> expected{{"n1", c.expectedNotes}, {"n2", c.expectedNotes},
                                                   {"n3", c.expectedNotes}, {"fax", false},
                                                   {"unknown", false},      {"tool", true}};
        EXPECT_EQ(selected, expected) << c.firstNotes;
        // Even a window present in both lists gets a row with a new id, so an id kept from before
        // a rebuild finds no row afterwards.
        for (const auto& item : rebuilt) {
            for (const auto& old : previous) EXPECT_NE(item->id, old->id);
        }
    }
}

TEST_F(AppSelectionItemTest, PrefillTakesFullKeysThenTheOlderBareKeyForTheFirstWindow) {
    const AppSelectionItems items = build({
        numbered("org.example.Notes", "n0", 0),
        numbered("org.example.Notes", "n1", 1),
        numbered("org.example.Notes", "n2", 2),
        numbered("org.example.Fax", "fax", 0),
        window(std::nullopt, "unknown"),
    });
    // Starting from a non-empty text shows the difference between a row that prefilling leaves
    // alone and one it would clear.
    for (const auto& item : items) item->deeplink.set("kept");

    prefillDeeplinks({}, items);
    for (const auto& item : items) EXPECT_EQ(item->deeplink.get(), "kept");

    // n1 finds its full key and takes "one". n0 has no key with index 0, so it falls back to the
    // bare identifier; n2 gets no such fallback and keeps its text. fax has both kinds of key and
    // the full one wins. The key "|0" reaches no row, as a missing identifier is not treated as an
    // empty one.
    prefillDeeplinks({{"org.example.Notes|1", "one"},
                      {"org.example.Notes", "legacy"},
                      {"org.example.Fax|0", "fax0"},
                      {"org.example.Fax", "fax-legacy"},
                      {"|0", "nobody"}},
                     items);
    std::map<std::string, std::string> texts;
    for (const auto& item : items) texts[*item->windowInfo.windowTitle] = item->deeplink.get();
    const std::map<std::string, std::string> expected{
        {"n0", "legacy"}, {"n1", "one"}, {"n2", "kept"}, {"fax", "fax0"}, {"unknown", "kept"}};
    EXPECT_EQ(texts, expected);
}

TEST_F(AppSelectionItemTest, SnapshotKeepsTextsAsTypedAndCollectCleansAndChecksThem) {
    // fax-a and fax-b share both identifier and index, so they compete for the one key
    // org.example.Fax|0. Their frames tie as well, which leaves fax-a first in the list.
    const AppSelectionItems items = build({
        numbered("org.example.Notes", "n0", 0),
        numbered("org.example.Notes", "n1", 1),
        numbered("org.example.Notes", "n2", 2),
        numbered("org.example.Notes", "n3", 3),
        numbered("com.tinyspeck.slackmacgap", "slack", 0),
        numbered("com.microsoft.VSCode", "code0", 0),
        numbered("com.microsoft.VSCode", "code1", 1),
        window(std::nullopt, "unknown"),
        numbered("org.example.Fax", "fax-a", 0),
        numbered("org.example.Fax", "fax-b", 0),
    });
    const std::map<std::string, std::string> typed{
        {"n0", " /home/me/notes\t"}, {"n1", "   "}, {"n2", "make test\n"}, {"n3", ""},
        {"slack", "slack://"},       {"code0", "/Users/me/p"},          {"code1", " vscode://file//home/me/p "},
        {"unknown", "x"},            {"fax-a", "first"},                 {"fax-b", "second"}};
    for (const auto& item : items) {
        // at() throws for a title missing from the table, so a window added above needs an entry
        // there too.
        item->deeplink.set(typed.at(*item->windowInfo.windowTitle));
        // Selection plays no part in either.
        item->isSelected.set(false);
    }

    const std::map<std::string, std::string> snapshot{
        {"org.example.Notes|0", " /home/me/notes\t"},  {"org.example.Notes|1", "   "},
        {"org.example.Notes|2", "make test\n"},         {"com.tinyspeck.slackmacgap|0", "slack://"},
        {"com.microsoft.VSCode|0", "/Users/me/p"},      {"com.microsoft.VSCode|1", " vscode://file//home/me/p "},
        {"org.example.Fax|0", "second"}};
    // n3 is left out for its empty text and unknown for its missing identifier, but the blanks of
    // n1 count as text. For the shared Fax key the later row overwrites the earlier one, leaving
    // "second".
    EXPECT_EQ(snapshotDeeplinks(items), snapshot);

    const std::map<std::string, std::string> collected{{"org.example.Notes|0", "/home/me/notes"},
                                                       {"org.example.Notes|2", "make test\n"},
                                                       {"com.microsoft.VSCode|1", "vscode://file//home/me/p"},
                                                       {"org.example.Fax|0", "second"}};
    EXPECT_EQ(collectAppDeeplinks(items, classes), collected);

    // The provider's number replaces the window's own in the key.
    const auto renumbered =
        collectAppDeeplinks(items, classes, [](const AppSelectionItem& item) { return item.windowInfo.windowIndex + 10; });
    // Adding 10 turns index 0 into 10, 1 into 11 and 2 into 12. Texts and omissions stay as
    // before, and the two Fax rows still clash, now on 10.
    const std::map<std::string, std::string> shifted{{"org.example.Notes|10", "/home/me/notes"},
                                                     {"org.example.Notes|12", "make test\n"},
                                                     {"com.microsoft.VSCode|11", "vscode://file//home/me/p"},
                                                     {"org.example.Fax|10", "second"}};
    EXPECT_EQ(renumbered, shifted);
}

TEST_F(AppSelectionItemTest, DeeplinksFollowTheWindowIndexThroughARecapture) {
    AppSelectionItems items = build({numbered("org.example.Notes", "front", 0),
                                     window("org.example.Notes", "back", 0.5, 0.1, std::nullopt, 1)});
    items[0]->deeplink.set("front text");
    items[1]->deeplink.set("back text");
    // Has to be taken before items is reassigned, because the old rows and their texts are reached
    // through it.
    const auto snapshot = snapshotDeeplinks(items);
    // The windows swapped places in the stacking order.
    items = rebuildAppSelectionItemsKeepingSelection({window("org.example.Notes", "back", 0.5, 0.1, std::nullopt, 0),
                                                      window("org.example.Notes", "front", 0.1, 0.1, std::nullopt, 1)},
                                                     items, context);
    prefillDeeplinks(snapshot, items);
    ASSERT_EQ(tags(items), (std::vector<std::string>{"front", "back"}));
    // Rows stay in frame order, so front is still first although its index is now 1. Its key is
    // therefore org.example.Notes|1, under which the snapshot holds "back text": a text stays with
    // the window number, not with the title or the row.
    EXPECT_EQ(items[0]->deeplink.get(), "back text");
    EXPECT_EQ(items[1]->deeplink.get(), "front text");
}

}  // namespace
}  // namespace quorvale
