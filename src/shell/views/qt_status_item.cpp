// The tray icon's picture, its clicks and the menu's opening, choosing and closing, reported to the delegate.
#include "shell/views/qt_status_item.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>

#include "platform/scheduler.h"
#include "shell/views/status_item_images.h"
#include "shell/views/status_menu_view.h"
#include "ui/views/styler.h"

namespace quorvale {

QtStatusItem::QtStatusItem(Styler& styler, Scheduler& scheduler)
    : styler_(styler), scheduler_(scheduler), menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
    tray_->setContextMenu(menu_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { menuAboutToShow(); });
    QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] { menuAboutToHide(); });
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) { handleActivation(reason); });
    restyled_ = styler_.subscribeRestyle([this] { redrawIcon(); });
    redrawIcon();
}

QtStatusItem::~QtStatusItem() {
    *alive_ = false;
    tray_->setContextMenu(nullptr);
    tray_.reset();
}

void QtStatusItem::setAppearance(const StatusItemAppearance& appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    redrawIcon();
}

void QtStatusItem::setToolTip(const std::string& text) { tray_->setToolTip(QString::fromStdString(text)); }

void QtStatusItem::setVisible(bool visible) { tray_->setVisible(visible); }

void QtStatusItem::setMenuDelegate(StatusMenuDelegate* delegate) { delegate_ = delegate; }

void QtStatusItem::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    // Qt's own tray opens the context menu on a right click before it says
    // so; a left click it only reports.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
    if (menu_->isVisible()) return;
    menu_->popup(QCursor::pos());
}

void QtStatusItem::redrawIcon() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const StatusImageColors colors = statusImageColors(styler_);
    // Tray hosts give an icon a square place and scale a wider picture down
    // into it, which would leave the space's name a few unreadable pixels
    // high: there the plain icon stands for the label.
    StatusItemAppearance shown = appearance_;
    if (shown.kind == StatusItemAppearance::Kind::spaceLabel) shown = StatusItemAppearance{};
    // The tray host picks the size it needs; a sharp picture for each ratio.
    QIcon icon(statusItemImage(shown, colors, 1.0));
    if (ratio != 1.0) icon.addPixmap(statusItemImage(shown, colors, ratio));
    tray_->setIcon(icon);
}

void QtStatusItem::menuAboutToShow() {
    if (!delegate_) {
        menu_->clear();
        return;
    }
    delegate_->menuWillOpen();
    const Menu menu = delegate_->menuNeedsUpdate();
    styler_.styleWindow(menu_.get());
    MenuRenderOptions options;
    options.iconColor = styler_.color(KitToken::textPrimary);
    renderMenu(*menu_, menu, options, [this, alive = alive_](const MenuItem& item) {
        scheduler_.post([this, alive, item] {
            if (*alive && delegate_) delegate_->menuItemChosen(item);
        });
    });
}

void QtStatusItem::menuAboutToHide() {
    if (delegate_) delegate_->menuDidClose();
}

std::unique_ptr<StatusItem> QtStatusBar::makeStatusItem() { return std::make_unique<QtStatusItem>(styler_, scheduler_); }

bool QtStatusBar::hasTrayHost() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace quorvale
