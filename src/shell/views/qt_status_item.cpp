// The tray icon's picture, its clicks and the menu's opening, choosing and closing, reported to the delegate.
#include "shell/views/qt_status_item.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>

#include <algorithm>

#include "platform/scheduler.h"
#include "shell/views/status_item_images.h"
#include "shell/views/status_menu_view.h"
#include "ui/views/styler.h"

namespace quorvale {

// Places the menu as it shows: Qt's own tray opens it at the pointer on a
// right click, before anything of ours runs, and its size is known only
// once it is filled. The show event comes before the window is mapped.
class QtStatusItem::MenuWatch final : public QObject {
public:
    explicit MenuWatch(QtStatusItem& item) : item_(item) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) item_.placeAgainstIcon();
        return false;
    }

private:
    QtStatusItem& item_;
};

QPoint trayMenuPosition(QRect icon, QSize menu, QRect screen, Qt::LayoutDirection direction) {
    const bool above = icon.center().y() >= screen.center().y();
    const int y = above ? icon.top() - menu.height() : icon.bottom() + 1;
    const int x = direction == Qt::RightToLeft ? icon.right() + 1 - menu.width() : icon.left();
    // A menu wider or taller than the screen keeps to its left and top edges.
    const int lastX = std::max(screen.left(), screen.right() + 1 - menu.width());
    const int lastY = std::max(screen.top(), screen.bottom() + 1 - menu.height());
    return {std::clamp(x, screen.left(), lastX), std::clamp(y, screen.top(), lastY)};
}

QtStatusItem::QtStatusItem(Styler& styler, Scheduler& scheduler)
    : styler_(styler),
      scheduler_(scheduler),
      menu_(std::make_unique<QMenu>()),
      tray_(std::make_unique<QSystemTrayIcon>()),
      menuWatch_(std::make_unique<MenuWatch>(*this)) {
    menu_->installEventFilter(menuWatch_.get());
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
    // Placed against the icon as it shows.
    menu_->popup(QCursor::pos());
}

void QtStatusItem::placeAgainstIcon() {
    // Where the tray holds the icon, in Qt's global coordinates; empty
    // where a StatusNotifierItem host shows it and places the menu itself.
    const QRect icon = tray_->geometry();
    if (icon.isEmpty()) return;
    const QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen) return;
    menu_->move(trayMenuPosition(icon, menu_->size(), screen->geometry(), menu_->layoutDirection()));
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
