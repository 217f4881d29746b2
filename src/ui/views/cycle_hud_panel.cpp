// Painting the cycle display's strip and cells, fading the selection with the hover spring, and the strip as a popping overlay panel.
#include "ui/views/cycle_hud_panel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/text.h"
#include "ui/views/application_icons.h"
#include "ui/views/icon_loader.h"
#include "ui/views/overlay_window.h"
#include "ui/views/qt_text.h"
#include "ui/views/screen_placement.h"
#include "ui/views/styler.h"
#include "ui/views/window_shape.h"

namespace quorvale {

namespace ch = cycle_hud;

// Paints a row of cells with a halo and a label that fade with the selection, and wraps that strip
// as an overlay panel. setCells() matches new cells to the old ones by identity and hands on their
// Selection, so a fade survives a new list; animate() then moves its level, and paintEvent() reads
// it. Layout follows the selected index at once, while halo and label follow the level. The panel
// owns the strip but checks for it before each use, as the strip may be gone first.
struct CycleHUDStrip::Selection {
    double level = 0;
    // Turns null once the animation has deleted itself after stopping.
    QPointer<QVariantAnimation> animation;
};

namespace {

QPainterPath roundedSquare(const QPointF& centre, double side, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), radius, radius);
    return path;
}

QFont labelFont() { return Styler::font(static_cast<int>(ch::labelFontSize), KitWeight::medium); }

// Asks for device pixels and draws into logical ones, to stay sharp on scaled screens: a frame 20
// wide at ratio 1.5 asks for 30 pixels. The whole pixmap is the source, so it fills the frame
// whatever size the icon gave.
void drawIcon(QPainter& painter, const QIcon& icon, const QRectF& frame) {
    const qreal ratio = painter.device()->devicePixelRatioF();
    const int pixels = static_cast<int>(std::ceil(frame.width() * ratio));
    QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
    painter.drawPixmap(frame, pixmap, QRectF(pixmap.rect()));
}

// "+N" on a light rounded square, shrunk (not below 0.6) to fit it.
void drawOverflow(QPainter& painter, const QRectF& frame, std::size_t overflowCount) {
    const double side = frame.width() * ch::overflowTileShare;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(ch::overflowFillOpacity)));
    painter.drawPath(roundedSquare(frame.center(), side, side * ch::overflowCornerShare));
    const QString text = qText(cycleHUDOverflowText(overflowCount));
    QFont font = Styler::font(static_cast<int>(ch::overflowFontSize), KitWeight::semibold);
    // Leaves 2 units free at either side of the text.
    const double room = side - 4;
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > room) {
        // With room for 20, a text 25 wide is scaled by 0.8; one 40 wide would need 0.5 and stops
        // at the minimum, so it stays wider than the room.
        const double scale = std::max(ch::overflowMinimumScale, room / natural);
        // The cast rounds down, and QFont does not accept a pixel size of 0, hence the lower bound
        // of 1.
        font.setPixelSize(std::max(1, static_cast<int>(ch::overflowFontSize * scale)));
    }
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(ch::overflowTextOpacity)));
    painter.drawText(frame, Qt::AlignCenter, text);
}

}  // namespace

CycleHUDStrip::CycleHUDStrip(Styler& styler, ApplicationIcons& icons, Size size, std::function<bool()> reduceMotion)
    : styler_(styler), icons_(icons), reduceMotion_(std::move(reduceMotion)) {
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    setAccessibleName(QStringLiteral("Cycle"));
    // Colours are read while painting, so a new style needs no more than a repaint.
    restyled_ = styler_.subscribeRestyle([this] { update(); });
}

// The animations are children of the strip and would be deleted only after its members, so they
// are stopped while shown_ still exists.
CycleHUDStrip::~CycleHUDStrip() {
    for (Shown& shown : shown_) {
        if (shown.selection->animation) shown.selection->animation->stop();
    }
}

// Replaces the cells while keeping fades going. If A was selected and the new list is B
// (selected), A, then B fades from 0 to 1 and A from 1 to 0, although both changed places.
void CycleHUDStrip::setCells(std::vector<CycleHUDItemCell> cells) {
    std::vector<Shown> before = std::exchange(shown_, {});
    selected_.reset();
    // An old cell is handed on once at most. Two new cells with the same identity would otherwise
    // share one Selection and pull its level to different targets.
    std::vector<bool> taken(before.size(), false);
    shown_.reserve(cells.size());
    for (CycleHUDItemCell& cell : cells) {
        // A cell carries its selection over from the cell of the same item.
        std::shared_ptr<Selection> selection;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (!taken[i] && before[i].cell.identity == cell.identity) {
                taken[i] = true;
                selection = before[i].selection;
                break;
            }
        }
        const double target = cell.isSelected ? 1.0 : 0.0;
        // An item that was not shown before starts at its final level, without a fade.
        if (!selection) {
            selection = std::make_shared<Selection>();
            selection->level = target;
        } else {
            animate(selection, target);
        }
        // The first selected cell wins. The size before push_back is this cell's index, so this
        // has to come before the push.
        if (cell.isSelected && !selected_) selected_ = shown_.size();
        shown_.push_back({std::move(cell), std::move(selection)});
    }
    // Items that left the list need no further frames; their animations belong to the strip and
    // would run on to their end.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!taken[i] && before[i].selection->animation) before[i].selection->animation->stop();
    }
    update();
}

// Starts from the level reached, not from 0 or 1: a fade to 1 that is reversed at 0.4 goes from
// 0.4 back to 0, without a jump.
void CycleHUDStrip::animate(const std::shared_ptr<Selection>& selection, double target) {
    // A stopped animation lingers until it is deleted later: only a running
    // one counts.
    const bool running = selection->animation && selection->animation->state() == QAbstractAnimation::Running;
    // Already on its way there: setting the same selection again does not restart the fade.
    if (running && selection->animation->endValue().toDouble() == target) return;
    if (!running && selection->level == target) return;
    // An animation stopped before its end emits no finished signal, so the handler below does not
    // write the old target over the level.
    if (running) selection->animation->stop();
    // An empty function counts as motion allowed. The level jumps without a repaint here, because
    // setCells() asks for one when it is done.
    if (reduceMotion_ && reduceMotion_()) {
        selection->level = target;
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(selection->level);
    animation->setEndValue(target);
    animation->setDuration(springMilliseconds(QuorvaleMotion::hover));
    animation->setEasingCurve(springEasing(QuorvaleMotion::hover));
    // Held weakly, so that an animation does not keep alive the state of an item that is no longer
    // shown.
    std::weak_ptr<Selection> weak = selection;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, weak](const QVariant& value) {
        if (const auto alive = weak.lock()) {
            alive->level = value.toDouble();
            update();
        }
    });
    // The spring ends exactly on its target; a replaced animation stops
    // where it was and the next one goes on from there.
    connect(animation, &QAbstractAnimation::finished, this, [this, weak, target] {
        if (const auto alive = weak.lock()) {
            alive->level = target;
            update();
        }
    });
    selection->animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Throws std::out_of_range for an index past the last cell.
double CycleHUDStrip::selectionLevel(std::size_t index) const { return shown_.at(index).selection->level; }

// The position depends on the number of cells and the selected index, so a new selection can move
// the whole row. The result may lie partly or wholly outside the strip; paintEvent() sorts that
// out.
QRectF CycleHUDStrip::cellRect(std::size_t index) const {
    const double rowHeight = ch::stripHeight - 2 * ch::rowInset;
    return {cycleHUDCellX(shown_.size(), index, selected_), ch::rowInset, ch::cellWidth, rowHeight};
}

QRectF CycleHUDStrip::labelRect(std::size_t index) const {
    const QRectF cell = cellRect(index);
    const double height = std::ceil(QFontMetricsF(labelFont()).height());
    // Centred on the cell and let down past its bottom edge by labelDrop. With a cell bottom at
    // 100, a height of 15 and a drop of 4, the label spans 89 to 104.
    return {cell.center().x() - ch::labelWidth / 2, cell.bottom() - height + ch::labelDrop, ch::labelWidth, height};
}

QString CycleHUDStrip::labelText(std::size_t index) const {
    // Measured with the font paintCell() draws the label in; another font here would cut the name
    // too early or too late. The middle goes, so names that differ at their end stay distinct.
    return QFontMetricsF(labelFont()).elidedText(qText(cell(index).name), Qt::ElideMiddle, ch::labelWidth);
}

void CycleHUDStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(rect());
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        // Source replaces the old pixels including their alpha. Under SourceOver, painting
        // transparent changes nothing, and earlier frames would show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    styler_.paintPanel(painter, whole, ch::stripCornerRadius);
    // Cells running off the ends are cut at the rounded edge, inside the border.
    QPainterPath clip;
    // One unit inside the panel with the radius reduced by one, so that both curves keep the same
    // centre.
    clip.addRoundedRect(whole.adjusted(1, 1, -1, -1), ch::stripCornerRadius - 1, ch::stripCornerRadius - 1);
    painter.setClipPath(clip);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        // Skipped before paintCell(), which also saves looking up the icons of cells out of sight.
        if (!cellRect(i).intersects(whole)) continue;
        paintCell(painter, i);
    }
}

// Paints from back to front: halo, tile, content, label. Halo and tile share one centre, so the
// halo shows only where it reaches beyond the tile.
void CycleHUDStrip::paintCell(QPainter& painter, std::size_t index) {
    const CycleHUDItemCell& item = shown_[index].cell;
    const double level = shown_[index].selection->level;
    const QPointF centre = cellRect(index).center();

    painter.setPen(Qt::NoPen);
    if (level > 0) {
        // A white ring vanishes on a light panel: there it takes the text
        // colour at the same opacity.
        const QColor ring = styler_.isDark() ? QColor(Qt::white) : styler_.color(KitToken::textPrimary);
        // The level scales the opacity: at level 0.5 the halo has half of haloOpacity.
        painter.setBrush(withOpacity(ring, ch::haloOpacity * level));
        painter.drawPath(roundedSquare(centre, ch::haloSide, ch::haloCornerRadius));
    }
    painter.setBrush(toQColor(item.color));
    painter.drawPath(roundedSquare(centre, ch::tileSide, ch::tileCornerRadius));
    const QRectF tile(centre.x() - ch::tileSide / 2, centre.y() - ch::tileSide / 2, ch::tileSide, ch::tileSide);

    // Ids without an icon are left out, so this list can be shorter than appBundleIDs. Its length
    // helps decide what the tile shows, and paintIcons() gets both counts.
    std::vector<QIcon> found;
    for (const std::string& id : item.appBundleIDs) {
        if (auto icon = icons_.icon(id)) found.push_back(std::move(*icon));
    }
    const QColor foreground = toQColor(cycleHUDForeground(item.color));
    switch (cycleHUDTileContent(item, found.size())) {
        case CycleHUDTileContent::appIcons:
            paintIcons(painter, tile, item, found);
            break;
        case CycleHUDTileContent::monogram: {
            // Relies on cycleHUDTileContent() choosing this case only for an item that has a
            // monogram.
            painter.setFont(Styler::font(static_cast<int>(cycleHUDMonogramSize(*item.monogram)), KitWeight::semibold));
            painter.setPen(foreground);
            painter.drawText(tile, Qt::AlignCenter, qText(*item.monogram));
            break;
        }
        case CycleHUDTileContent::image: {
            const int side = static_cast<int>(ch::imageSize);
            const qreal ratio = painter.device()->devicePixelRatioF();
            // Tinted at device size, then drawn back into the logical square: a side of 20 at
            // ratio 1.25 gives 25 pixels. Rounding up avoids enlarging the image.
            const int pixels = static_cast<int>(std::ceil(side * ratio));
            const QPixmap image = IconLoader::tinted(IconLoader::icon(item.icon), QSize(pixels, pixels), foreground);
            painter.drawPixmap(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side), image,
                               QRectF(image.rect()));
            break;
        }
    }

    if (level > 0) {
        painter.setFont(labelFont());
        painter.setPen(withOpacity(styler_.color(KitToken::textPrimary), ch::labelOpacity * level));
        painter.drawText(labelRect(index), Qt::AlignCenter | Qt::TextSingleLine, labelText(index));
    }
}

// Draws either one centred row or a two by two block whose last corner may hold a count instead of
// an icon. The grid may not display more icons than were found, as they are indexed directly.
void CycleHUDStrip::paintIcons(QPainter& painter, const QRectF& tile, const CycleHUDItemCell& cell,
                               const std::vector<QIcon>& icons) {
    const CycleHUDIconGrid grid = cycleHUDIconGrid(icons.size(), cell.appBundleIDs.size());
    const double side = grid.iconSide;
    const double spacing = grid.spacing;
    const QPointF centre = tile.center();
    if (grid.rows == 1) {
        const auto count = static_cast<double>(grid.displayedIcons);
        // Gaps lie only between icons: two of side 20 with spacing 4 take 44, and start at 22 left
        // and 2 right of the centre.
        const double width = count * side + (count - 1) * spacing;
        for (std::size_t i = 0; i < grid.displayedIcons; ++i) {
            const double x = centre.x() - width / 2 + static_cast<double>(i) * (side + spacing);
            drawIcon(painter, icons[i], QRectF(x, centre.y() - side / 2, side, side));
        }
        return;
    }
    const double extent = 2 * side + spacing;
    const QPointF origin(centre.x() - extent / 2, centre.y() - extent / 2);
    // Positions run row by row: 0 and 1 on top, 2 and 3 below. Position 3 gives column 3 % 2 = 1
    // and row 3 / 2 = 1, the lower right corner.
    auto place = [&](int position) {
        return QRectF(origin.x() + (position % 2) * (side + spacing), origin.y() + (position / 2) * (side + spacing),
                      side, side);
    };
    // At most three here, even when four are displayed; the last corner is settled by fourthCell.
    for (std::size_t i = 0; i < std::min<std::size_t>(grid.displayedIcons, 3); ++i) {
        drawIcon(painter, icons[i], place(static_cast<int>(i)));
    }
    switch (grid.fourthCell) {
        case CycleHUDFourthCell::icon:
            drawIcon(painter, icons[3], place(3));
            break;
        case CycleHUDFourthCell::overflow:
            drawOverflow(painter, place(3), grid.overflowCount);
            break;
        case CycleHUDFourthCell::empty:
        case CycleHUDFourthCell::none:
            break;
    }
}

QtCycleHUDPanel::QtCycleHUDPanel(CycleHUDStrip* strip, const Screens& screens, std::function<bool()> reduceMotion)
    : strip_(strip), screens_(screens), motion_(std::move(reduceMotion)) {}

QtCycleHUDPanel::~QtCycleHUDPanel() {
    // Deferred to the event loop, so the panel can be released while a handler of the strip is
    // still running.
    if (strip_) strip_->deleteLater();
}

void QtCycleHUDPanel::placeAt(Point screenSpaceOrigin) {
    if (!strip_) return;
    strip_->move(toQtGlobalCentred(screenSpaceOrigin, strip_->size(), screens_));
}

// Uses the area that docks and task bars leave free on the primary screen. Without a screen the
// strip stays where it is.
void QtCycleHUDPanel::centerOnItsOwn() {
    if (!strip_) return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = strip_->rect();
        frame.moveCenter(screen->availableGeometry().center());
        strip_->move(frame.topLeft());
    }
}

void QtCycleHUDPanel::popIn() {
    if (strip_) motion_.popIn(strip_.data(), false);
}

void QtCycleHUDPanel::popOut(std::function<void()> completion) {
    if (!strip_) {
        // With no strip there is nothing to animate, but the caller still gets its completion, at
        // once and inside this call.
        completion();
        return;
    }
    motion_.popOut(strip_.data(), std::move(completion));
}

void QtCycleHUDPanel::orderOut() {
    // Hides without a transition and keeps the strip, so that it can be shown again.
    if (strip_) strip_->hide();
}

std::shared_ptr<QtCycleHUDPanel> makeCycleHUDPanel(const CycleHUDPanelContext& context, Size size) {
    auto* strip = new CycleHUDStrip(context.styler, context.icons, size, context.reduceMotion);
    strip->setWindowTitle(QStringLiteral("Quorvale cycle"));
    // Read once, when the panel is made; it decides both the window's translucency and whether a
    // mask is needed.
    const bool translucent = context.styler.compositing();
    makeOverlayWindow(strip, {.clickThrough = false, .translucent = translucent});
    if (!translucent) {
        // Without a compositor the window itself takes the rounded shape.
        setRoundedMask(*strip, QRectF(strip->rect()), ch::stripCornerRadius);
    }
    context.styler.styleWindow(strip);
    // From here the panel owns the strip, which was made without a parent, and deletes it in its
    // destructor.
    return std::make_shared<QtCycleHUDPanel>(strip, context.screens, context.reduceMotion);
}

}  // namespace quorvale
