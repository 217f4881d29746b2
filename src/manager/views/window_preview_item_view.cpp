// Painting of a window in a workspace preview and its hover close button.
#include "manager/views/window_preview_item_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "ui/views/application_icons.h"
#include "ui/views/icon_loader.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Paints one window of a workspace preview as a rounded box with an icon and a name, and offers a
// close button while the pointer is inside. The constructor fixes the geometry; the button is made
// on the first hover and afterwards just shown and hidden. Whether onClose_ is set governs both
// name and button, so an item without a handler shows neither. Painting works out its layout anew
// from the item's exact rectangle each time.
constexpr double windowItemRadius = 3.0;
constexpr int windowItemCloseSize = 13;
constexpr int windowItemCloseCentre = 12;
constexpr int windowItemNamePixels = 8;

// The last non-empty "."-separated piece of an id; empty when there is none.
std::string windowItemLastPiece(const std::string& id) {
    // Searches backwards, with end just past the piece under test, so empty pieces at the tail are
    // stepped over: "a.b.." moves end from 5 to 4 to 3 and returns "b".
    std::size_t end = id.size();
    while (end > 0) {
        const std::size_t dot = id.rfind('.', end - 1);
        const std::size_t start = dot == std::string::npos ? 0 : dot + 1;
        if (end > start) return id.substr(start, end - start);
        if (dot == std::string::npos) break;
        end = dot;
    }
    return {};
}

}  // namespace

WindowPreviewItemView::WindowPreviewItemView(PreviewWindowItem item, ApplicationIcons& icons, Styler& styler,
                                             std::function<void(const WindowInfo&)> onClose, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), icons_(icons), styler_(styler), onClose_(std::move(onClose)) {
    const QRectF rect(item_.rect.x(), item_.rect.y(), item_.rect.width(), item_.rect.height());
    // Rounds outwards to whole pixels so the exact rectangle fits inside: x 10.4 with width 20.2
    // becomes a widget from 10 to 31, and paintEvent() draws at offset 0.4 within it.
    setGeometry(rect.toAlignedRect());
    setAccessibleName(QString::fromStdString(item_.appName));
}

// Returns null when there is no handler. Otherwise the first call builds the button, hidden and
// owned by this widget through Qt's parent link, and later calls return the same one.
QToolButton* WindowPreviewItemView::closeButton() {
    if (close_ || !onClose_) return close_;
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setStyleSheet("QToolButton { border: none; background: transparent; padding: 0; }");
    close_->setIconSize(QSize(windowItemCloseSize, windowItemCloseSize));
    close_->setIcon(QIcon(IconLoader::tinted(IconLoader::icon("XmarkCircleFilled"),
                                             QSize(windowItemCloseSize, windowItemCloseSize), Qt::white)));
    close_->setAccessibleName("Close " + QString::fromStdString(item_.appName));
    close_->setFixedSize(windowItemCloseSize + 2, windowItemCloseSize + 2);
    // The button is 15 wide, and integer halving gives 7, so its corner sits at 12 − 7 = 5 both
    // ways.
    close_->move(windowItemCloseCentre - close_->width() / 2, windowItemCloseCentre - close_->height() / 2);
    close_->hide();
    connect(close_, &QToolButton::clicked, this, [this] {
        // The handler may rebuild the preview, and this item with it.
        const auto handler = onClose_;
        // Local copies stay valid until the handler returns, even if it deletes this item and the
        // members with it.
        const WindowInfo window = item_.window;
        handler(window);
    });
    return close_;
}

// Without an application name, the last piece of the bundle id stands in: "com.example.notes"
// shows as "notes".
QString WindowPreviewItemView::shownName() const {
    if (!onClose_) return {};
    if (!item_.appName.empty()) return QString::fromStdString(item_.appName);
    return QString::fromStdString(windowItemLastPiece(item_.window.appBundleIdentifier.value_or("")));
}

void WindowPreviewItemView::enterEvent(QEnterEvent* event) {
    if (QToolButton* button = closeButton()) button->show();
    QWidget::enterEvent(event);
}

void WindowPreviewItemView::leaveEvent(QEvent* event) {
    // Tests the member instead of calling closeButton(), which would create a button just to hide
    // it.
    if (close_) close_->hide();
    QWidget::leaveEvent(event);
}

void WindowPreviewItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at the item's exact size from the widget's whole-pixel corner.
    const QRectF box(item_.rect.x() - x(), item_.rect.y() - y(), item_.rect.width(), item_.rect.height());
    const QColor fill = toQColor(item_.color);
    painter.setPen(QPen(QColor(0, 0, 0, 77), 1.0));
    painter.setBrush(fill);
    // The pen is 1 wide and centred on the outline; the inset of 0.5 keeps the stroke inside the
    // box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), windowItemRadius, windowItemRadius);

    const double m = std::min(box.width(), box.height());
    const double iconSide = m * 0.5;
    const QString name = shownName();
    QFont nameFont = Styler::font(windowItemNamePixels, KitWeight::regular);
    const QFontMetricsF metrics(nameFont);
    const double nameHeight = name.isEmpty() ? 0 : metrics.height() + 2;
    // Icon, gap and name are centred as one stack. In an 80 × 60 box the icon is 30; with a name
    // height of 12 the stack is 44, so the icon starts 22 above the centre.
    const double stackHeight = iconSide + (name.isEmpty() ? 0 : 2 + nameHeight);
    const QRectF iconBox(box.center().x() - iconSide / 2, box.center().y() - stackHeight / 2, iconSide, iconSide);

    const std::optional<std::string>& id = item_.window.appBundleIdentifier;
    // A window without an id gets the question mark. An id for which no icon is found leaves this
    // empty and leads to the letter tile.
    std::optional<QIcon> icon = id ? icons_.icon(*id) : std::optional<QIcon>(IconLoader::icon("Question"));
    if (icon) {
        const int pixels = std::max(1, static_cast<int>(std::lround(iconSide)));
        // Passing the device pixel ratio lets the icon supply enough pixels for a high-density
        // screen.
        const QPixmap pixmap = icon->pixmap(QSize(pixels, pixels), devicePixelRatioF());
        painter.drawPixmap(iconBox, pixmap, QRectF(pixmap.rect()));
    } else {
        // An application nobody knows: a tile with its id's last letter.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 179));
        painter.drawRoundedRect(iconBox, 2, 2);
        const std::string piece = windowItemLastPiece(id.value_or(""));
        if (!piece.empty()) {
            QFont letter = Styler::font(std::max(1, static_cast<int>(std::lround(m * 0.3))), KitWeight::bold);
            painter.setFont(letter);
            // The letter takes the box colour at full opacity, so a translucent fill does not fade
            // it.
            QColor solid = fill;
            solid.setAlphaF(1.0);
            painter.setPen(solid);
            // Uses the first character of the id's last piece: "notes" gives "N".
            painter.drawText(iconBox, Qt::AlignCenter, QString::fromStdString(piece).left(1).toUpper());
        }
    }

    if (!name.isEmpty()) {
        // The label stays 2 clear of each side, and its text has 4 of padding left and right: a
        // box 50 wide allows a label of 46 and text of 38. The floors at 0 cover boxes too narrow
        // for either.
        const double available = std::max(0.0, box.width() - 4);
        const QString elided = metrics.elidedText(name, Qt::ElideRight, std::max(0.0, available - 8));
        const double width = std::min(available, metrics.horizontalAdvance(elided) + 8);
        const QRectF label(box.center().x() - width / 2, iconBox.bottom() + 2, width, nameHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawRoundedRect(label, 2, 2);
        painter.setFont(nameFont);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, elided);
    }
}

}  // namespace quorvale
