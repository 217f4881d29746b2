// The status item's contract: what it shows (plain icon, space label, update badge) and the menu delegate that fills its menu.
#pragma once

#include <memory>
#include <string>

#include "shell/menu_model.h"

namespace quorvale {

// What the status item's button shows. The host draws it; the sizes are in
// points, as the status bar lays them out:
// - plainIcon: the program's template icon, 18 × 18, in a square item.
// - spaceLabel: the icon at 16 × 16 and, 5 points to its right, a pill with
//   the space's name (10 pt semibold, 6 points of margin each side); the
//   image is 22 high and 21 + text width + 12 wide, the item 6 wider.
// - updateBadge: the icon in the label colour with an orange dot in a white
//   halo at its top-right corner, 18 × 18, in a square item.
struct StatusItemAppearance {
    enum class Kind { plainIcon, spaceLabel, updateBadge };

    Kind kind = Kind::plainIcon;
    // The active space's name; spaceLabel only.
    std::string spaceName;

    friend bool operator==(const StatusItemAppearance&, const StatusItemAppearance&) = default;
};

// What the status item asks of its owner while its menu is used. The menu is
// empty until it is about to open; each opening is filled afresh.
class StatusMenuDelegate {
public:
    virtual ~StatusMenuDelegate() = default;
    // The menu is about to be shown (before menuNeedsUpdate).
    virtual void menuWillOpen() = 0;
    // The items to show this time.
    virtual Menu menuNeedsUpdate() = 0;
    // The menu has closed, whether or not an item was chosen; a chosen item
    // is reported after this.
    virtual void menuDidClose() = 0;
    // The user chose `item` (an item of the last menuNeedsUpdate).
    virtual void menuItemChosen(const MenuItem& item) = 0;
};

// The program's one permanent surface on the desktop: an icon in the tray
// with a tooltip and a menu. Main thread only.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setAppearance(const StatusItemAppearance& appearance) = 0;
    virtual void setToolTip(const std::string& text) = 0;
    virtual void setVisible(bool visible) = 0;
    // Held, not owned; none detaches the menu.
    virtual void setMenuDelegate(StatusMenuDelegate* delegate) = 0;
};

// Makes status items: the desktop's tray.
class StatusBar {
public:
    virtual ~StatusBar() = default;
    // None when the desktop offers no place for one.
    virtual std::unique_ptr<StatusItem> makeStatusItem() = 0;
    // Whether a tray runs now that shows the items. An item made without
    // one waits for one; `trayHostChanged` tells when a system tray comes.
    virtual bool hasTrayHost() = 0;
};

}  // namespace quorvale
