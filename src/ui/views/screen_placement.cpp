// Screen space to Qt's global coordinates.
#include "ui/views/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/screens.h"

namespace quorvale {

QRect toQtGlobal(const Rect& screenSpaceFrame, const Screens& screens) {
    const auto all = screens.screens();
    const double primaryHeight = all.empty() ? 0 : all.front().frame.maxY();
    QPoint primaryTopLeft;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) primaryTopLeft = primary->geometry().topLeft();
    const Rect whole = screenSpaceFrame.integral();
    return QRect(primaryTopLeft.x() + static_cast<int>(whole.minX()),
                 primaryTopLeft.y() + static_cast<int>(primaryHeight - whole.maxY()),
                 static_cast<int>(whole.width()), static_cast<int>(whole.height()));
}

}  // namespace quorvale
