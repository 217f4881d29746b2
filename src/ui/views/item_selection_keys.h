// The keyboard of the selectable rows and cards of a settings page's folder groups: a Tab stop each, the arrows between them, Space to select, Shift and an arrow to extend.
#pragma once

#include <QObject>

#include <vector>

#include "platform/uuid.h"

class QKeyEvent;
class QWidget;

namespace quorvale {

class FolderGroupingPage;
class GroupSectionView;
class Styler;

// Makes `item`, a row or card of one of `sections`, work as an entry of a
// list does in Qt and GTK programs: Tab and Shift+Tab stop on it (before
// its own controls); Space or Ctrl+Space adds it to the page's selection or
// takes it out; the arrows go to the item above, below, left or right
// (a list has only above and below; from the end of one group to the next
// group, bringing the item into view); Shift and an arrow go there too and
// select both items. The keys count only while the item itself has the
// focus, not one of its controls. While it has the focus, a ring in the
// accent lies just inside its frame's edge and selection line. A click
// leaves the focus where it was.
//
// Lives as the item's child. `sections` is the page's list of its groups,
// read at each key; the page keeps it for as long as its items live.
class ItemSelectionKeys final : public QObject {
public:
    ItemSelectionKeys(QWidget* item, Uuid id, FolderGroupingPage& page, Styler& styler,
                      const std::vector<GroupSectionView*>& sections);

    const Uuid& id() const { return id_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(const QKeyEvent& key);
    // The item the arrow `key` leads to, its widget made and in view; null
    // at an edge.
    QWidget* neighbour(int key) const;

    QWidget* item_;
    Uuid id_;
    FolderGroupingPage& page_;
    const std::vector<GroupSectionView*>& sections_;
};

}  // namespace quorvale
