// Lists of thousands in the workspace editor, the excluded apps sheet and the import preview: widgets for about a screenful, the last one made once scrolled to, and the editor's rows walked by Tab as they are made and opened again as they were left.
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/views/workspace_app_row_view.h"
#include "settings/general/views/excluded_apps_sheet.h"
#include "ui/views/lazy_items.h"
#include "views/fixtures/excluded_apps_samples.h"
#include "views/fixtures/import_preview_samples.h"
#include "views/fixtures/workspace_editor_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// A shown view over a long list: its items that have widgets now, by their
// place in the list, and the scroll region they move in.
class LongList {
public:
    virtual ~LongList() = default;
    virtual std::map<std::size_t, QWidget*> made() = 0;
    QScrollArea* scrollArea() {
        const auto items = made();
        if (items.empty()) return nullptr;
        for (QWidget* widget = items.begin()->second; widget != nullptr; widget = widget->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(widget)) return scroll;
        }
        return nullptr;
    }
};

// The save window over `count` captured windows of a few applications.
class EditorList final : public LongList {
public:
    EditorList(ViewRig& view, std::size_t count) : sample_(view) {
        const char* apps[] = {"org.kde.kate", "org.kde.konsole", "org.mozilla.firefox", "com.microsoft.VSCode"};
        std::vector<WindowInfo> windows;
        for (std::size_t i = 0; i < count; ++i) {
            windows.push_back(sample_.rig->window(apps[i % 4], Rect(0.1, 0.1, 0.3, 0.3),
                                                  static_cast<std::int64_t>(i / 4)));
        }
        sample_.openSave(std::move(windows));
        sample_.show();
        sample_.activateWindow();
        QApplication::processEvents();
    }
    std::map<std::size_t, QWidget*> made() override {
        std::map<std::size_t, QWidget*> rows;
        for (WorkspaceAppRowView* row : sample_.window().rows()) rows.emplace(row->index(), row);
        return rows;
    }
    WorkspaceEditorSample& sample() { return sample_; }

private:
    WorkspaceEditorSample sample_;
};

// The sheet over `count` stored applications that are not installed.
class ExcludedList final : public LongList {
public:
    ExcludedList(ViewRig& view, std::size_t count) {
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < count; ++i) ids.push_back("com.example.tool" + std::to_string(i));
        world_.defaults.setStringArray("userExcludedBundleIDs", ids);
        sheet_ = std::make_unique<ExcludedAppsSheet>(*view.styler, world_.icons, world_.parts());
        sheet_->show();
        QApplication::processEvents();
    }
    std::map<std::size_t, QWidget*> made() override {
        std::map<std::size_t, QWidget*> rows;
        for (ExclusionRowView* row : sheet_->rows()) rows.emplace(row->index(), row);
        return rows;
    }

private:
    ExcludedAppsWorld world_;
    std::unique_ptr<ExcludedAppsSheet> sheet_;
};

// The preview of a backup whose `count` workspaces each carry a command.
class CommandList final : public LongList {
public:
    CommandList(ViewRig& view, std::size_t count)
        : sheet_(*view.styler, sampleImportWithCommands(count), commands_, [] {}, [] {}) {
        sheet_.setWindowModality(Qt::NonModal);
        sheet_.show();
        QApplication::processEvents();
    }
    std::map<std::size_t, QWidget*> made() override { return sheet_.commandRows()->madeItems(); }

private:
    Published<bool> commands_{false};
    ImportPreviewSheet sheet_;
};

struct LongListCase {
    const char* name;
    std::size_t count;
    std::function<std::unique_ptr<LongList>(ViewRig&, std::size_t)> open;
};

void PrintTo(const LongListCase& given, std::ostream* out) { *out << given.name; }

class LongListTest : public ::testing::TestWithParam<LongListCase> {};

TEST_P(LongListTest, OnlyAboutAScreenfulHasWidgetsAndScrollingToTheEndMakesTheItemsThere) {
    const LongListCase& given = GetParam();
    ViewRig view;
    const std::unique_ptr<LongList> list = given.open(view, given.count);
    // A scroll region shows a few hundred pixels of rows of 30 to 60: with
    // a screen above and below, a few dozen at most.
    constexpr std::size_t screenful = 40;
    const auto first = list->made();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.begin()->first, 0u);
    EXPECT_LE(first.size(), screenful);
    // The last item may be kept for Tab; the one before it has no widget.
    const std::size_t beforeLast = given.count - 2;
    EXPECT_EQ(first.count(beforeLast), 0u);

    QScrollArea* scroll = list->scrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->widget()->height(), 1000) << "every item counts in the list's height";
    // Rows measured on the way may differ from the first one, which moves
    // the end a few turns later, a turn a layout: dragged to the end until
    // it stays there.
    QScrollBar* bar = scroll->verticalScrollBar();
    for (int drag = 0; drag < 3; ++drag) {
        bar->setValue(bar->maximum());
        for (int turn = 0; turn < 8; ++turn) QApplication::processEvents();
        if (bar->value() == bar->maximum()) break;
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const auto last = list->made();
    ASSERT_EQ(last.count(beforeLast), 1u) << "no widget at the end of the list";
    ASSERT_EQ(last.count(given.count - 1), 1u);
    EXPECT_LE(last.size(), screenful);
    EXPECT_EQ(last.count(1), 0u) << "the first items were kept";
    const QWidget* end = last.at(given.count - 1);
    EXPECT_TRUE(end->isVisible());
    const QRect shown(QPoint(0, 0), scroll->viewport()->size());
    const QRect placed(end->mapTo(scroll->viewport(), QPoint(0, 0)), end->size());
    EXPECT_TRUE(shown.contains(placed)) << "the last item is not in view";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LongListTest,
    ::testing::Values(
        LongListCase{"EditorRows", 2000,
                     [](ViewRig& view, std::size_t count) { return std::make_unique<EditorList>(view, count); }},
        LongListCase{"ExcludedApps", 5000,
                     [](ViewRig& view, std::size_t count) { return std::make_unique<ExcludedList>(view, count); }},
        LongListCase{"ImportCommands", 10000,
                     [](ViewRig& view, std::size_t count) { return std::make_unique<CommandList>(view, count); }}),
    [](const ::testing::TestParamInfo<LongListCase>& shown) { return std::string(shown.param.name); });

TEST(LongEditorList, TabWalksEveryRowInOrderAsTheRowsAreMadeAndShiftTabFromBelowComesToTheLastRow) {
    ViewRig view;
    view.appearance.setReduceMotion(true);
    constexpr std::size_t count = 120;
    EditorList list(view, count);
    WorkspaceEditorWindow& window = list.sample().window();
    QWidget* start = window.rows().front()->selectionSwitch();
    start->setFocus(Qt::TabFocusReason);
    std::size_t reached = 0;
    for (std::size_t press = 0; press < 3 * count; ++press) {
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == window.selectAllButton()) break;
        const auto* row = [&]() -> WorkspaceAppRowView* {
            for (QWidget* widget = now; widget != nullptr; widget = widget->parentWidget()) {
                if (auto* found = dynamic_cast<WorkspaceAppRowView*>(widget)) return found;
            }
            return nullptr;
        }();
        ASSERT_NE(row, nullptr) << "Tab left the rows after row " << reached;
        ASSERT_GE(row->index(), reached) << "Tab went back";
        ASSERT_LE(row->index(), reached + 1) << "Tab skipped a row";
        reached = row->index();
    }
    EXPECT_EQ(QApplication::focusWidget(), window.selectAllButton());
    EXPECT_EQ(reached, count - 1);

    // Back at the top of the list, Shift+Tab from Select All goes to the
    // last row, and into view.
    QScrollArea* scroll = list.scrollArea();
    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    window.selectAllButton()->setFocus(Qt::TabFocusReason);
    pressKey(window.selectAllButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    const auto made = list.made();
    ASSERT_EQ(made.count(count - 1), 1u) << "the last row has no widget";
    const auto* lastRow = static_cast<WorkspaceAppRowView*>(made.at(count - 1));
    EXPECT_EQ(QApplication::focusWidget(), lastRow->selectionSwitch());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
}

TEST(LongEditorList, ARowScrolledAwayWithItsDeeplinkEditorOpenComesBackWithItOpen) {
    ViewRig view;
    view.appearance.setReduceMotion(true);
    EditorList list(view, 300);
    WorkspaceEditorWindow& window = list.sample().window();
    WorkspaceAppRowView* second = window.rows().at(1);
    second->setExpanded(true);
    list.sample().form().setDeeplink(1, "/home/me/notes");
    window.selectAllButton()->setFocus();

    QScrollArea* scroll = list.scrollArea();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_EQ(list.made().count(1), 0u) << "the row stayed";
    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();

    const auto made = list.made();
    ASSERT_EQ(made.count(1), 1u);
    auto* again = static_cast<WorkspaceAppRowView*>(made.at(1));
    ASSERT_TRUE(again->isExpanded());
    EXPECT_EQ(again->deeplinkEditor()->field()->text(), "/home/me/notes");
    EXPECT_FALSE(static_cast<WorkspaceAppRowView*>(made.at(2))->isExpanded());
}

}  // namespace
}  // namespace quorvale::testing
