// A list or grid of any number of items that has widgets only for the items near the visible part of its scroll area.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAbstractScrollArea;

namespace quorvale {

// Lays `count` items out in rows of `columns` (a list when 1), the columns
// sharing the width, each item at the top of its cell with the height it
// asks for at that width. Only the items within one screen of the visible
// part of the enclosing scroll area have widgets: the factory makes those
// shown at once and the others near them over the loop's next turns, a few
// milliseconds' worth at a time, and they are deleted (later, as a clicked
// one may be answering) once they are far, unless they hold the keyboard
// focus (a rename or a recording in progress) or are ends the arrangement
// keeps. Rows never made take the height of the first item made, so that a
// page costs the same to build at 10 and at 10,000 items. Lies anywhere
// inside a QScrollArea's widget; outside of one every item is made. Main
// thread; sizes in logical pixels.
class LazyItems final : public QWidget {
public:
    using Factory = std::function<QWidget*(std::size_t index, QWidget* parent)>;

    struct Arrangement {
        int columns = 1;
        int rowSpacing = 8;
        int columnSpacing = 12;
        // The first and last items keep their widgets wherever the list is
        // scrolled: Tab coming into a list of controls from above or below
        // finds the item it should, and brings it into view.
        bool keepsEnds = false;
    };

    explicit LazyItems(Arrangement arrangement, QWidget* parent = nullptr);
    ~LazyItems() override;

    // While one is kept, no list makes widgets: a window building a page in
    // the turn of a click keeps that turn short, and has the rows made on
    // a later one. As the last goes, the lists that wanted widgets meanwhile
    // make them, at once.
    class Hold final {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Forgets every item and its widget. The first item's widget is made at
    // once, to learn a row's height; the others once this has its place.
    // A list of the same rows as `sameRowsAs` (the section above it on a
    // page) takes its row height from it instead, and makes nothing until
    // it has its place: a section far below what is shown costs nothing.
    void reset(std::size_t count, Factory make, const LazyItems* sameRowsAs = nullptr);
    // Changes the number of items and keeps the factory: the items still in
    // the list keep their widgets and heights, those past its end go. For a
    // list whose widgets stand for places rather than for items.
    void setCount(std::size_t count);
    std::size_t count() const { return count_; }
    // Items in a row: 1 for a list.
    int columns() const { return arrangement_.columns; }

    // The widget of item `index` when it has one, else null.
    QWidget* madeItem(std::size_t index) const;
    // Every widget there is, by item index.
    const std::map<std::size_t, QWidget*>& madeItems() const { return made_; }
    // Scrolls the enclosing area to item `index` and gives its widget
    // (null for an index past the end).
    QWidget* reveal(std::size_t index);
    // While a widget above it is drawn through an effect (a page moving in),
    // each widget made would draw the whole effect again: only what is
    // shown is made then. Called once the effect is gone, makes the rest.
    void resume();

    // Runs after widgets were made, once they are placed and in
    // madeItems(): a window that chains its Tab order through the items
    // chains it again.
    std::function<void()> onItemsMade;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int holds_;
    static std::vector<QPointer<LazyItems>> held_;

    std::size_t rowCount() const;
    int columnWidth() const;
    int rowTop(std::size_t row) const;
    int totalHeight() const;
    void findScrollArea();
    // Of this widget's own y: the band that should have widgets, and the
    // part of it that is shown.
    struct Band {
        int from;
        int to;
        int shownFrom;
        int shownTo;
    };
    Band wantedBand() const;
    // The rows [first, end) that lie within [from, to).
    std::pair<std::size_t, std::size_t> rowsWithin(int from, int to) const;
    void place();
    // Makes what is shown, and of the rest of the band what `marginBudget`
    // allows; what is left is made on the next turns.
    void place(std::chrono::milliseconds marginBudget);
    bool drawnThroughEffect() const;
    bool measure(std::size_t index, QWidget* item);
    void refreshTops() const;
    // Makes the widget of item `index`: true when its height was not known.
    bool makeItem(std::size_t index);
    void dropFarItems(std::size_t firstRow, std::size_t endRow);
    void letGo(QWidget* item);

    Arrangement arrangement_;
    std::size_t count_ = 0;
    Factory make_;
    std::map<std::size_t, QWidget*> made_;
    // Per item: its measured height, or -1 until it has had a widget.
    std::vector<int> itemHeights_;
    int estimate_ = -1;
    // The list whose rows these are alike (reset's sameRowsAs): when it had
    // no height to give yet, it gives it once it has one.
    QPointer<LazyItems> sameRowsAs_;
    int measuredWidth_ = -1;
    mutable std::vector<int> tops_;
    mutable bool topsDirty_ = true;
    // Plain widgets: they are asked while being torn down, when they are
    // no longer of their own type.
    QPointer<QWidget> scrollArea_;
    QPointer<QWidget> viewport_;
    QPointer<QWidget> watchedContent_;
    // Until its layout gives it a place, every list of a page would think
    // itself at the top: only a first item is made, to learn the height.
    bool placed_ = false;
    bool placing_ = false;
    bool placeQueued_ = false;
    bool marginQueued_ = false;
};

}  // namespace quorvale
