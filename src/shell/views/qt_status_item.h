// The status item on the desktop's tray: QSystemTrayIcon with one QMenu that its delegate fills at each opening.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

#include <memory>
#include <string>

#include "platform/published.h"
#include "shell/status_item.h"

class QMenu;

namespace quorvale {

class Scheduler;
class Styler;

// The program's tray icon. The icon exists even while no tray host runs:
// Qt shows it once one appears (a StatusNotifierItem watcher or an XEmbed
// tray). Its picture is drawn for the screen's device pixel ratio, in
// colours of its own that show on any tray (drawProgramIcon); the update
// badge's orange follows the styler's appearance and is redrawn when the
// styler restyles.
//
// The menu is one QMenu for the item's life. Before it shows, the delegate
// hears menuWillOpen() and the menu is rendered afresh from
// menuNeedsUpdate(); when it hides, menuDidClose(); a chosen item is
// reported on the next turn of the scheduler's main queue, so always after
// menuDidClose(). A left click and a right click both open it: the tray
// icon is all there is of the program. It opens against the icon's edge
// toward the middle of the screen (trayMenuPosition), never over the icon,
// so that a second click on the icon lands beside the menu and only closes
// it, as the menus of the panel itself close. Where the tray does not say
// where the icon is (a StatusNotifierItem host), Qt's own placement at the
// pointer stands.
//
// Main thread only.
class QtStatusItem final : public StatusItem {
public:
    QtStatusItem(Styler& styler, Scheduler& scheduler);
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    void setAppearance(const StatusItemAppearance& appearance) override;
    void setToolTip(const std::string& text) override;
    void setVisible(bool visible) override;
    void setMenuDelegate(StatusMenuDelegate* delegate) override;

    const StatusItemAppearance& appearance() const { return appearance_; }
    QSystemTrayIcon& trayIcon() { return *tray_; }
    QMenu& menu() { return *menu_; }
    // What a click on the icon does; the tray's activated signal lands here.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

private:
    void redrawIcon();
    void placeAgainstIcon();
    void menuAboutToShow();
    void menuAboutToHide();

    Styler& styler_;
    Scheduler& scheduler_;
    StatusMenuDelegate* delegate_ = nullptr;
    StatusItemAppearance appearance_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    class MenuWatch;
    std::unique_ptr<MenuWatch> menuWatch_;
    Subscription restyled_;
    // Cleared when the item goes, so that a report still queued does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The top-left corner, in Qt's global coordinates, of a menu of `menu` size
// opened from a tray icon at `icon` on `screen` (the whole monitor holding
// it): against the icon's edge toward the middle of the screen, above an
// icon in its lower half (a bottom panel) and below one in its upper half,
// its start edge in line with the icon's (its left edge, or its right edge
// under a right-to-left `direction`), and inside the screen. Only a menu
// taller than the room on that side comes over the icon.
QPoint trayMenuPosition(QRect icon, QSize menu, QRect screen, Qt::LayoutDirection direction);

// Makes tray icons on the Qt desktop.
class QtStatusBar final : public StatusBar {
public:
    QtStatusBar(Styler& styler, Scheduler& scheduler) : styler_(styler), scheduler_(scheduler) {}
    // Always an item: with no tray host yet it waits for one.
    std::unique_ptr<StatusItem> makeStatusItem() override;
    // As Qt sees it: a StatusNotifierItem host on the session bus, else the
    // XEmbed tray selection's owner.
    bool hasTrayHost() override;

private:
    Styler& styler_;
    Scheduler& scheduler_;
};

}  // namespace quorvale
