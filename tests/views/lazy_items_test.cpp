// A long list in a scroll area: widgets only near what is shown, made as it scrolls and let go behind it, kept while they hold the focus, measured heights moving the rows after them, a count changed in place, ends kept for Tab, and the grid's columns either way round.
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

#include <map>
#include <memory>

#include "ui/views/lazy_items.h"

namespace quorvale::testing {
namespace {

constexpr int kRowHeight = 30;

// A fixed-height item that counts how many were ever made.
QWidget* makeRow(std::size_t index, QWidget* parent, int& made, int height = kRowHeight) {
    ++made;
    auto* row = new QLabel(QString::number(index), parent);
    row->setFixedHeight(height);
    return row;
}

struct LazyItemsTest : ::testing::Test {
    QWidget window;
    QScrollArea* scroll = nullptr;
    LazyItems* items = nullptr;
    int made = 0;

    explicit LazyItemsTest(LazyItems::Arrangement arrangement = {1, 10, 0}) {
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // Something above the list, as a page's header is.
        auto* header = new QLabel(QStringLiteral("Header"), content);
        header->setFixedHeight(100);
        column->addWidget(header);
        items = new LazyItems(arrangement, content);
        column->addWidget(items);
        column->addStretch(1);
        scroll->setWidget(content);
        outer->addWidget(scroll);
        window.resize(300, 400);
    }

    void show() {
        window.show();
        QApplication::processEvents();
    }
    void scrollTo(int value) {
        scroll->verticalScrollBar()->setValue(value);
        QApplication::processEvents();
        // The widgets let go are deleted on the loop's next turn.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::size_t lowestMade() const { return items->madeItems().begin()->first; }
    std::size_t highestMade() const { return items->madeItems().rbegin()->first; }
};

TEST_F(LazyItemsTest, TenThousandItemsHaveWidgetsOnlyNearWhatIsShownAndFollowTheScroll) {
    items->reset(10000, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
    show();
    EXPECT_EQ(items->height(), 10000 * kRowHeight + 9999 * 10) << "every row counts in the height";
    // 400 shown, and a screen below: about 800 px of 40 px rows.
    EXPECT_LE(items->madeItems().size(), 25u);
    EXPECT_EQ(lowestMade(), 0u);
    EXPECT_LE(made, 30);

    scrollTo(scroll->verticalScrollBar()->maximum());
    EXPECT_EQ(highestMade(), 9999u);
    EXPECT_GT(lowestMade(), 9960u) << "the first rows were let go";
    EXPECT_LE(items->madeItems().size(), 35u);
    EXPECT_EQ(items->children().size(), items->madeItems().size()) << "and deleted";
    const QWidget* last = items->madeItem(9999);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->geometry(), QRect(0, 9999 * (kRowHeight + 10), items->width(), kRowHeight));

    // Back to the top: the first rows are made anew.
    scrollTo(0);
    ASSERT_NE(items->madeItem(0), nullptr);
    EXPECT_EQ(items->madeItem(0)->geometry().top(), 0);
}

TEST_F(LazyItemsTest, AnItemHoldingTheFocusIsKeptWhenScrolledFarAwayAndResetLetsEveryItemGo) {
    items->reset(1000, [this](std::size_t index, QWidget* parent) -> QWidget* {
        ++made;
        auto* field = new QLineEdit(QString::number(index), parent);
        field->setFixedHeight(kRowHeight);
        return field;
    });
    show();
    window.activateWindow();
    auto* field = static_cast<QLineEdit*>(items->madeItem(2));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setText(QStringLiteral("typed"));
    scrollTo(scroll->verticalScrollBar()->maximum());
    ASSERT_EQ(items->madeItem(2), field) << "a rename in progress survives the scroll";
    EXPECT_EQ(field->text(), "typed");
    EXPECT_EQ(items->madeItem(3), nullptr);

    items->reset(3, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
    scrollTo(0);
    EXPECT_EQ(items->count(), 3u);
    EXPECT_EQ(items->madeItems().size(), 3u);
    EXPECT_EQ(items->children().size(), 3u);
}

TEST_F(LazyItemsTest, AnItemTallerThanTheRestMovesTheRowsAfterItAndRevealMakesAFarItem) {
    items->reset(500, [this](std::size_t index, QWidget* parent) {
        return makeRow(index, parent, made, index == 1 ? 3 * kRowHeight : kRowHeight);
    });
    show();
    ASSERT_NE(items->madeItem(2), nullptr);
    EXPECT_EQ(items->madeItem(1)->height(), 3 * kRowHeight);
    EXPECT_EQ(items->madeItem(2)->y(), kRowHeight + 10 + 3 * kRowHeight + 10);
    EXPECT_EQ(items->height(), 499 * kRowHeight + 3 * kRowHeight + 499 * 10);

    QWidget* far = items->reveal(400);
    ASSERT_NE(far, nullptr);
    const QRect shown(items->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(far->geometry())) << "scrolled into view";
    EXPECT_EQ(items->reveal(500), nullptr) << "past the end";
}

TEST_F(LazyItemsTest, SetCountKeepsTheWidgetsOfTheItemsStillThereAndLetsGoOfTheRest) {
    int madeRounds = 0;
    items->onItemsMade = [&] { ++madeRounds; };
    items->reset(5, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
    show();
    ASSERT_EQ(items->madeItems().size(), 5u);
    const std::map<std::size_t, QWidget*> before = items->madeItems();
    const int madeBefore = made;
    const int roundsBefore = madeRounds;
    EXPECT_GT(roundsBefore, 0);

    items->setCount(3);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(made, madeBefore) << "the items still there were made again";
    for (std::size_t index = 0; index < 3; ++index) EXPECT_EQ(items->madeItem(index), before.at(index));
    EXPECT_EQ(items->madeItem(3), nullptr);
    EXPECT_EQ(items->children().size(), 3u) << "the items past the end are not deleted";
    EXPECT_EQ(items->height(), 3 * kRowHeight + 2 * 10);
    EXPECT_EQ(madeRounds, roundsBefore) << "told of widgets made when none were";

    items->setCount(6);
    ASSERT_EQ(items->madeItems().size(), 6u);
    EXPECT_EQ(items->madeItem(0), before.at(0));
    EXPECT_EQ(made, madeBefore + 3);
    EXPECT_EQ(madeRounds, roundsBefore + 1);
    EXPECT_EQ(items->madeItem(5)->geometry(), QRect(0, 5 * (kRowHeight + 10), items->width(), kRowHeight));
}

// What is shown is made at once; the screen below it a little at a time on
// the loop's next turns, so that a key pressed meanwhile is answered; and
// none of it while the list is drawn through an effect, which each widget
// made would draw again whole.
TEST_F(LazyItemsTest, WhatIsShownIsMadeAtOnceAndTheScreenBelowLaterButNotWhileDrawnThroughAnEffect) {
    scroll->setGraphicsEffect(new QGraphicsOpacityEffect);
    items->reset(10000, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
    show();
    for (int turn = 0; turn < 20; ++turn) QApplication::processEvents();
    // 400 px shown below a 100 px header: rows 0 to 7 of 40 px, and the
    // next for Tab.
    EXPECT_EQ(highestMade(), 8u) << "made while drawn through an effect";

    scroll->setGraphicsEffect(nullptr);
    items->resume();
    EXPECT_EQ(highestMade(), 8u) << "the screen below was made at once";
    for (int turn = 0; turn < 50 && highestMade() < 17; ++turn) QApplication::processEvents();
    EXPECT_EQ(highestMade(), 17u) << "the screen below, up to 700 px";
}

// The sections of a page: a list of the same rows as the one above it takes
// their height from it, and makes no widget until it comes near; also when
// the page was built under a hold, before the list above had made a row.
TEST_F(LazyItemsTest, AListOfTheSameRowsAsTheOneAboveMakesNothingUntilItComesNear) {
    auto* below = new LazyItems({1, 10, 0}, items->parentWidget());
    static_cast<QVBoxLayout*>(items->parentWidget()->layout())->insertWidget(2, below);
    int madeBelow = 0;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "built under a hold" : "built freely");
        scrollTo(0);
        made = madeBelow = 0;
        {
            std::optional<LazyItems::Hold> hold;
            if (held) hold.emplace();
            items->reset(100, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
            below->reset(
                100, [&](std::size_t index, QWidget* parent) { return makeRow(index, parent, madeBelow); }, items);
            show();
            if (held) {
                EXPECT_EQ(made, 0) << "a held list made widgets";
            }
        }
        for (int turn = 0; turn < 50; ++turn) QApplication::processEvents();
        EXPECT_GT(made, 0);
        EXPECT_EQ(madeBelow, 0);
        EXPECT_EQ(below->height(), items->height()) << "its rows counted at the height of the ones above";

        scrollTo(scroll->verticalScrollBar()->maximum());
        EXPECT_GT(madeBelow, 0);
        ASSERT_NE(below->madeItem(99), nullptr);
        EXPECT_EQ(below->madeItem(99)->geometry(), QRect(0, 99 * (kRowHeight + 10), below->width(), kRowHeight));
    }
}

// The band's rows are found from a row's height, which the first item made
// tells: until then every row is as flat as its spacing.
struct LazyFlatListTest : LazyItemsTest {
    LazyFlatListTest() : LazyItemsTest({1, 0, 0}) {}
};

TEST_F(LazyFlatListTest, RowsWithoutSpacingAreMadeOnlyNearWhatIsShownBeforeAndAfterTheListHasItsPlace) {
    const auto make = [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); };
    items->reset(10000, make);
    EXPECT_EQ(made, 1) << "made before the list had its place";
    show();
    // 400 shown, and a screen below: about 800 px of 30 px rows.
    EXPECT_LE(made, 30);
    made = 0;
    items->reset(10000, make);
    EXPECT_LE(made, 30) << "made again on a list that has its place";
    EXPECT_LE(items->madeItems().size(), 30u);
}

struct LazyEndsTest : LazyItemsTest {
    LazyEndsTest() : LazyItemsTest({.columns = 1, .rowSpacing = 10, .columnSpacing = 0, .keepsEnds = true}) {}
};

TEST_F(LazyEndsTest, TheFirstAndLastItemsKeepTheirWidgetsWhereverTheListIsScrolled) {
    items->reset(1000, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
    show();
    ASSERT_NE(items->madeItem(999), nullptr);
    EXPECT_EQ(items->madeItem(999)->geometry(), QRect(0, 999 * (kRowHeight + 10), items->width(), kRowHeight));
    EXPECT_LE(items->madeItems().size(), 27u);

    scrollTo(scroll->verticalScrollBar()->maximum() / 2);
    EXPECT_NE(items->madeItem(0), nullptr);
    EXPECT_NE(items->madeItem(999), nullptr);
    EXPECT_NE(items->madeItem(500), nullptr);
    EXPECT_EQ(items->madeItem(1), nullptr);
    EXPECT_EQ(items->madeItem(998), nullptr);

    items->setCount(600);
    ASSERT_NE(items->madeItem(599), nullptr) << "the new last item";
    EXPECT_EQ(items->madeItem(999), nullptr);
}

struct LazyGridTest : LazyItemsTest {
    LazyGridTest() : LazyItemsTest({2, 12, 12}) {}
};

TEST_F(LazyGridTest, ColumnsShareTheWidthAndSwapSidesRightToLeft) {
    items->reset(7, [this](std::size_t index, QWidget* parent) { return makeRow(index, parent, made); });
    show();
    const int column = (items->width() - 12) / 2;
    ASSERT_EQ(items->madeItems().size(), 7u);
    EXPECT_EQ(items->madeItem(0)->geometry(), QRect(0, 0, column, kRowHeight));
    EXPECT_EQ(items->madeItem(1)->geometry(), QRect(column + 12, 0, column, kRowHeight));
    EXPECT_EQ(items->madeItem(6)->geometry().topLeft(), QPoint(0, 3 * (kRowHeight + 12)));
    EXPECT_EQ(items->height(), 4 * kRowHeight + 3 * 12);

    items->setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    EXPECT_EQ(items->madeItem(0)->geometry().right(), items->width() - 1);
    EXPECT_EQ(items->madeItem(1)->geometry().left(), 0);
}

}  // namespace
}  // namespace quorvale::testing
