// The status item's pictures: the program's own icon, and the plain icon, space label and update badge drawn from it.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <string>

#include "shell/status_item.h"

class QPainter;

namespace quorvale {

class Styler;

// Lengths are logical pixels (the points of the status bar), y down.
namespace status_image {
inline constexpr double iconSide = 18;
inline constexpr double labelHeight = 22;
inline constexpr double labelIconSide = 16;
// Icon width 16 plus a gap of 5.
inline constexpr double pillX = 21;
inline constexpr double pillHeight = 15;
inline constexpr double pillRadius = 7.5;
// The pill's inner margin on each side of the name.
inline constexpr double pillMargin = 6;
}  // namespace status_image

// The program's icon: a blue tile, a window, split into two light panes, the
// left one solid, the right one see-through. It carries its own contrast: the
// tile stands out on a light panel and the panes on a dark one, so it needs
// no guess at the colour of the tray it sits in (a tray tells its icons
// nothing of its background, and a desktop without a colour-scheme portal
// tells nobody whether it is dark). Readable from 16 px up.
void drawProgramIcon(QPainter& painter, const QRectF& rect);
// The program's icon as a picture `side` logical pixels square, drawn for
// `devicePixelRatio`, on a transparent ground.
QPixmap programIconPixmap(int side, qreal devicePixelRatio);
// The same on an image `side` pixels square, which needs no application:
// the icon files are drawn with it while the program builds.
QImage programIconImage(int side);
// The program's icon as an SVG document on the same 18-unit square: the
// same tile, panes and colours as drawProgramIcon, for the icon theme.
std::string programIconSvg();
// The program's icon in the sizes desktops show beside a window's title and
// in their switchers, 16 to 64 pixels square.
QIcon programIcon();
// Makes the program's icon every window's (on X11 each window's
// _NET_WM_ICON), those open and those to come. Main thread, after the
// QApplication is made.
void useProgramIconForEveryWindow();

// The colours a picture takes from where it is shown: `label` for the
// space's name (the colour text takes on the panel), `badge` for the update
// dot. The icon itself keeps its own.
struct StatusImageColors {
    QColor label;
    QColor badge;
};
// The styler's primary text and the desktop's orange of its appearance.
StatusImageColors statusImageColors(const Styler& styler);

// The space name's font: 10 px semibold.
QFont spaceLabelFont();
// The width of the label image for a space name: 21 + text width + 12.
double spaceLabelWidth(const std::string& name);

// The picture's size in logical pixels: 18 × 18 for the plain icon and the
// badge, spaceLabelWidth × 22 for the label.
QSizeF statusItemImageSize(const StatusItemAppearance& appearance);

// Draws the picture at the given device pixel ratio. The pixmap carries that
// ratio, so that its logical size is statusItemImageSize rounded up.
QPixmap statusItemImage(const StatusItemAppearance& appearance, const StatusImageColors& colors,
                        double devicePixelRatio);

}  // namespace quorvale
