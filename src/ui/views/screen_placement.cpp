// Screen space in device pixels to Qt's global coordinates in logical pixels, and sizes back.
#include "ui/views/screen_placement.h"

#include <QGuiApplication>
#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/screens.h"

namespace quorvale {

namespace {

// A screen's area in device pixels on the X11 root: its top-left corner as
// Qt has it, its size scaled back up.
QRectF deviceAreaOf(const QScreen& screen) {
    const QRect logical = screen.geometry();
    return QRectF(QPointF(logical.topLeft()), QSizeF(logical.size()) * screen.devicePixelRatio());
}

// The screen holding the device-pixel point `at`, else the nearest one;
// null when Qt has no screen.
const QScreen* screenHolding(QPointF at) {
    const QScreen* nearest = nullptr;
    double nearestDistance = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRectF area = deviceAreaOf(*screen);
        if (area.contains(at)) return screen;
        const double dx = std::max({area.left() - at.x(), 0.0, at.x() - area.right()});
        const double dy = std::max({area.top() - at.y(), 0.0, at.y() - area.bottom()});
        const double distance = dx * dx + dy * dy;
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = screen;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The root's device-pixel point of screen-space point `p`.
QPointF toDeviceGlobal(Point p, const Screens& screens) {
    const auto all = screens.screens();
    const double primaryHeight = all.empty() ? 0 : all.front().frame.maxY();
    QPointF primaryTopLeft;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) primaryTopLeft = primary->geometry().topLeft();
    return {primaryTopLeft.x() + p.x, primaryTopLeft.y() + primaryHeight - p.y};
}

// Device pixels to logical ones, scaled about the top-left corner of `screen`.
QPointF toLogical(QPointF device, const QScreen* screen) {
    if (screen == nullptr) return device;
    const QPointF origin = screen->geometry().topLeft();
    return origin + (device - origin) / screen->devicePixelRatio();
}

int rounded(double value) { return static_cast<int>(std::lround(value)); }

// Whole pixels outwards; a hair's tolerance keeps an edge that a ratio
// such as 1.5 turns into 1279.9999… or 1280.0000…1 on 1280.
constexpr double hair = 1e-6;
int floorOf(double value) { return static_cast<int>(std::floor(value + hair)); }
int ceilOf(double value) { return static_cast<int>(std::ceil(value - hair)); }

}  // namespace

QRect toQtGlobal(const Rect& screenSpaceFrame, const Screens& screens) {
    const QPointF topLeft = toDeviceGlobal({screenSpaceFrame.minX(), screenSpaceFrame.maxY()}, screens);
    const QPointF bottomRight = toDeviceGlobal({screenSpaceFrame.maxX(), screenSpaceFrame.minY()}, screens);
    const QScreen* screen = screenHolding((topLeft + bottomRight) / 2);
    const QPointF left = toLogical(topLeft, screen);
    const QPointF right = toLogical(bottomRight, screen);
    const int x = floorOf(left.x());
    const int y = floorOf(left.y());
    return QRect(x, y, ceilOf(right.x()) - x, ceilOf(right.y()) - y);
}

QRect usableAreaAround(const Rect& screenSpaceFrame, const Screens& screens) {
    const Point middle{screenSpaceFrame.midX(), screenSpaceFrame.midY()};
    for (const ScreenInfo& screen : screens.screens()) {
        if (screen.frame.contains(middle)) return toQtGlobal(screen.visibleFrame, screens);
    }
    return toQtGlobal(screenSpaceFrame, screens);
}

QPoint toQtGlobalCentred(Point screenSpaceOrigin, QSize logicalSize, const Screens& screens) {
    const Point middle{screenSpaceOrigin.x + logicalSize.width() / 2.0, screenSpaceOrigin.y + logicalSize.height() / 2.0};
    const QPointF device = toDeviceGlobal(middle, screens);
    const QPointF centre = toLogical(device, screenHolding(device));
    return {rounded(centre.x() - logicalSize.width() / 2.0), rounded(centre.y() - logicalSize.height() / 2.0)};
}

Size toScreenSpace(QSize logicalSize, const Screens& screens) {
    const QScreen* screen = screenHolding(toDeviceGlobal(screens.mouseLocation(), screens));
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return {logicalSize.width() * ratio, logicalSize.height() * ratio};
}

QSize dialogRoomOver(const QWidget& parent) {
    const QWidget* window = parent.window();
    const QScreen* screen = window->screen();
    if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return screen->availableGeometry().size() - (window->frameGeometry().size() - window->size());
}

void placeDialogOver(QWidget& dialog, const QWidget& parent) {
    const QWidget* window = parent.window();
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    dialog.adjustSize();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // The room left for the dialog's own client area, once the window
    // manager gives it borders like its window's.
    const QRect room = screen->availableGeometry().adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                                            inner.right() - outer.right(),
                                                            inner.bottom() - outer.bottom());
    QRect client(QPoint(), dialog.size());
    client.moveCenter(inner.center());
    client.moveTo(std::clamp(client.left(), room.left(), std::max(room.left(), room.right() + 1 - client.width())),
                  std::clamp(client.top(), room.top(), std::max(room.top(), room.bottom() + 1 - client.height())));
    dialog.setGeometry(client);
}

namespace {

// Watches a dialog from its showing until it has once had to be brought
// back inside its screen.
class FramedInsideScreen final : public QObject {
public:
    explicit FramedInsideScreen(QWidget& dialog) : QObject(&dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) awaitsFrame_ = true;
        const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::ScreenChangeInternal;
        if (!awaitsFrame_ || !placed) return false;
        auto* dialog = static_cast<QWidget*>(watched);
        const QRect frame = dialog->frameGeometry();
        if (frame == dialog->geometry()) return false;
        // Until Qt has moved the dialog to the screen it lies on, its
        // coordinates are in the wrong screen's scale; and a dialog Qt first
        // placed on another screen than its window's is on its way there.
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (screen == nullptr || screen != dialog->screen()) return false;
        const QWidget* owner = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
        if (owner != nullptr && owner->screen() != screen) return false;
        // The window manager may report a frame before the place it keeps:
        // watched on until it once had to be brought back.
        const QRect usable = screen->availableGeometry();
        if (usable.contains(frame)) return false;
        awaitsFrame_ = false;
        dialog->move(std::clamp(frame.left(), usable.left(), std::max(usable.left(), usable.right() + 1 - frame.width())),
                     std::clamp(frame.top(), usable.top(), std::max(usable.top(), usable.bottom() + 1 - frame.height())));
        return false;
    }

private:
    bool awaitsFrame_ = false;
};

}  // namespace

void keepFramedInsideScreen(QWidget& dialog) { dialog.installEventFilter(new FramedInsideScreen(dialog)); }

}  // namespace quorvale
