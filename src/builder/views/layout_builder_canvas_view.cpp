// Painting the builder canvas's background, tiles and pane controls, and turning the mouse into its gestures, hover and button presses.
#include "builder/views/layout_builder_canvas_view.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <string_view>

#include "themes/theme_color_service.h"
#include "ui/motion.h"
#include "ui/views/icon_loader.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

// Draws the panes being built and passes mouse and keyboard input to canvas_, which holds the
// gesture, hover and focus state and does the geometry. Input handlers call canvas_, its published
// values call back into stateChanged() or update(), and paintEvent() draws what they then hold. A
// left press is remembered in pressedAt_ and ends either as a drag, once it has moved far enough,
// or as a possible button press on release. The size of the corner handles is animated here:
// updateHandleTargets() keeps one entry per pane and corner in handles_, and painting reads its
// current scale.
constexpr double cornerRadius = 8;
constexpr double backgroundOpacity = 0.06;
constexpr double borderOpacity = 0.15;
constexpr double dotOpacity = 0.25;
constexpr double dotDiameter = 1.5;
// Dots sit on both edges, so there is one gap fewer than dots: at the hinted 480 by 300, 20 gaps
// of 24 across and 12 gaps of 25 down.
constexpr int dotColumns = 21;
constexpr int dotRows = 13;

constexpr double tileRadius = 4;
constexpr double tileStrokeWidth = 1.5;
constexpr double tileStrokeOpacity = 0.5;
constexpr double labelRadius = 3;
constexpr double badgeOpacity = 0.3;
constexpr double sizeLabelOpacity = 0.25;
constexpr double sizeLabelTextOpacity = 0.9;
constexpr double sizeLabelInset = 5;

constexpr double focusRingInset = 2;

constexpr double handleDiameter = 8;
constexpr double handleStrokeWidth = 1.5;
constexpr double handleRestingOpacity = 0.85;
constexpr double handleEnlarged = 1.5;
constexpr double buttonIconSide = 14;
constexpr double buttonOpacity = 0.9;

constexpr std::string_view removeIcon = "xmark.circle.fill";
constexpr std::string_view moveUpIcon = "chevron.up.circle.fill";
constexpr std::string_view moveDownIcon = "chevron.down.circle.fill";

QRectF toQRect(const Rect& r) { return QRectF(r.x(), r.y(), r.width(), r.height()); }
QPointF toQPoint(const Point& p) { return QPointF(p.x, p.y); }
Point toPoint(const QPointF& p) { return {p.x(), p.y()}; }

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Text centred on a small dark plate with rounded corners.
void drawPlate(QPainter& painter, const QRectF& plate, const QString& text, const QFont& font, const QColor& textColor,
               double plateOpacity) {
    // The pen, brush and font set here stay on the painter, so callers must set their own before
    // the next shape.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, plateOpacity));
    painter.drawRoundedRect(plate, labelRadius, labelRadius);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(plate, Qt::AlignCenter, text);
}

void drawButtonIcon(QPainter& painter, std::string_view name, const QPointF& centre) {
    const QRectF box(centre.x() - buttonIconSide / 2, centre.y() - buttonIconSide / 2, buttonIconSide, buttonIconSide);
    // The icon is made in device pixels and rounded up: a side of 14 at a ratio of 1.25 is 17.5,
    // so 18 pixels. Rounding down would stretch a smaller picture over the box.
    const int pixels = static_cast<int>(std::ceil(buttonIconSide * painter.device()->devicePixelRatioF()));
    const QPixmap icon = IconLoader::tinted(IconLoader::icon(name), QSize(pixels, pixels), Qt::white);
    painter.save();
    // Multiplied with the opacity already set, so an icon drawn on a faded painter fades along
    // with it.
    painter.setOpacity(painter.opacity() * buttonOpacity);
    // The target box is in logical units and the source rectangle in the pixmap's own pixels; the
    // two differ on a scaled display.
    painter.drawPixmap(box, icon, QRectF(icon.rect()));
    painter.restore();
}

}  // namespace

LayoutBuilderCanvasView::LayoutBuilderCanvasView(Styler& styler, ThemeColorService& colors,
                                                 Published<BuilderPanes>& panes, QWidget* parent)
    : QWidget(parent), styler_(styler), colors_(colors), canvas_(panes) {
    setAccessibleName(tr("Layout canvas"));
    setAccessibleDescription(tr("Tab goes to the next pane. Arrows move it, Shift+arrows resize it, Ctrl+arrows "
                                "duplicate it, Alt+Up and Alt+Down change its order, Delete removes it."));
    // Tab reaches it; a click leaves the focus where it is, so that Return
    // still saves from the name field after the panes were dragged.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, Qt sends move events only while a button is held, and hovering would never
    // show a pane's controls.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Only these decide which handles are enlarged; the offsets, which
    // change at every move of a drag, and the colour only repaint.
    const auto changed = [this](const auto&) { stateChanged(); };
    // The view listens to the shared panes, so a pane added from outside the canvas gets its
    // handles just as one made by a gesture does.
    subscriptions_.push_back(panes.subscribe(changed));
    subscriptions_.push_back(canvas_.movingID.subscribe(changed));
    subscriptions_.push_back(canvas_.resizingID.subscribe(changed));
    subscriptions_.push_back(canvas_.resizeCorner.subscribe(changed));
    subscriptions_.push_back(canvas_.hoveredPaneID.subscribe(changed));
    subscriptions_.push_back(canvas_.hoveredCorner.subscribe(changed));
    const auto repaint = [this](const auto&) { update(); };
    subscriptions_.push_back(canvas_.focusedPaneID.subscribe(repaint));
    subscriptions_.push_back(canvas_.moveOffset.subscribe(repaint));
    subscriptions_.push_back(canvas_.resizeOffset.subscribe(repaint));
    subscriptions_.push_back(colors_.layoutColor.subscribe(repaint));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { update(); }));
    // Makes the entries for panes that exist already; each starts at its target scale with no
    // animation.
    updateHandleTargets();
}

LayoutBuilderCanvasView::~LayoutBuilderCanvasView() {
    for (auto& [key, motion] : handles_) {
        // The animations are children of this widget and would outlive handles_, which their
        // callback reads, so they are stopped while the map still exists.
        if (motion.animation) motion.animation->stop();
    }
}

QSize LayoutBuilderCanvasView::sizeHint() const { return {480, 300}; }

double LayoutBuilderCanvasView::handleScale(const Uuid& pane, ResizeCorner corner) const {
    const auto found = handles_.find({pane, corner});
    // A handle with no entry yet is drawn at its resting size.
    return found == handles_.end() ? 1.0 : found->second.scale;
}

Size LayoutBuilderCanvasView::canvasSize() const { return {static_cast<double>(width()), static_cast<double>(height())}; }

void LayoutBuilderCanvasView::stateChanged() {
    // The targets come before the repaint request, so the next paint finds an entry for every
    // current pane.
    updateHandleTargets();
    update();
}

// Each handle grows and shrinks on its own; handles of panes that are gone
// are forgotten.
void LayoutBuilderCanvasView::updateHandleTargets() {
    // Entries of surviving panes are moved from handles_ into this map, so whatever is left behind
    // at the end belongs to panes that are gone.
    std::map<HandleKey, HandleMotion> next;
    // A hidden canvas also jumps straight to the target, since nobody would see the steps.
    const bool instant = styler_.reduceMotion() || !isVisible();
    for (const BuilderPane& pane : canvas_.panes().get()) {
        for (const ResizeCorner corner : LayoutBuilderCanvas::allCorners) {
            const HandleKey key{pane.id, corner};
            const bool enlarged = canvas_.isResizingCorner(pane.id, corner) || canvas_.isHoveringCorner(pane.id, corner);
            const double target = enlarged ? handleEnlarged : 1.0;
            const auto found = handles_.find(key);
            if (found == handles_.end()) {
                // A new handle starts at its target, so a pane that appears under the pointer does
                // not grow its handle from the resting size.
                next[key] = HandleMotion{target, target, {}};
                continue;
            }
            HandleMotion motion = std::move(found->second);
            handles_.erase(found);
            // An unchanged target leaves a running animation alone; restarting it at every state
            // change would keep it from finishing on time.
            if (motion.target != target) {
                if (motion.animation) motion.animation->stop();
                motion.target = target;
                if (instant) {
                    motion.scale = target;
                } else {
                    auto* animation = new QVariantAnimation(this);
                    // Starts from the scale reached so far: a handle left while growing at 1.3
                    // shrinks from 1.3 instead of jumping to 1.5 first.
                    animation->setStartValue(motion.scale);
                    animation->setEndValue(target);
                    animation->setDuration(static_cast<int>(std::lround(handleAnimationSeconds * 1000)));
                    animation->setEasingCurve(toEasingCurve(TimingCurve::easeInOut()));
                    connect(animation, &QVariantAnimation::valueChanged, this, [this, key](const QVariant& value) {
                        // Looked up by key at each step, because the map is replaced at every
                        // update and a kept pointer would dangle. A value arriving while the key
                        // is absent, as between the erase above and the swap at the end, only
                        // repaints.
                        const auto handle = handles_.find(key);
                        if (handle != handles_.end()) handle->second.scale = value.toDouble();
                        update();
                    });
                    // Qt deletes the animation once it stops, whether it ran out or was stopped by
                    // a newer target.
                    animation->start(QAbstractAnimation::DeleteWhenStopped);
                    motion.animation = animation;
                }
            }
            next[key] = std::move(motion);
        }
    }
    // Only handles of removed panes remain here; their animations must not run on without an
    // entry.
    for (auto& [key, motion] : handles_) {
        if (motion.animation) motion.animation->stop();
    }
    handles_ = std::move(next);
}

void LayoutBuilderCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Size size = canvasSize();
    const QColor secondary = styler_.color(KitToken::textSecondary);
    const QRectF whole = QRectF(rect());
    // A line one unit wide is centred on its path, so the half-unit inset makes it cover 0 to 1 at
    // the left edge rather than lose half outside the widget.
    const QPainterPath outline = roundedPath(whole.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);

    // The background layer: fill, dots and tiles, clipped to the rounded shape.
    painter.save();
    // Dots in the outer rows and columns are centred on the very edge, so the clip cuts them, as
    // it does tiles that reach into the rounded corners.
    painter.setClipPath(roundedPath(whole, cornerRadius));
    painter.fillPath(outline, withOpacity(secondary, backgroundOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(secondary, dotOpacity));
    for (int i = 0; i < dotColumns; ++i) {
        for (int j = 0; j < dotRows; ++j) {
            const QPointF centre(i * whole.width() / (dotColumns - 1), j * whole.height() / (dotRows - 1));
            painter.drawEllipse(centre, dotDiameter / 2, dotDiameter / 2);
        }
    }
    const Color layout = colors_.layoutColor.get();
    const BuilderPanes& panes = canvas_.panes().get();
    std::vector<Rect> frames;
    frames.reserve(panes.size());
    // Worked out once for the whole paint, so a pane's tile, focus ring, handles and buttons all
    // use the same rectangle during a drag.
    for (const BuilderPane& pane : panes) frames.push_back(canvas_.displayedFrame(pane, size));
    const QFont badge = Styler::font(11, KitWeight::bold);
    const QFont label = Styler::monospaceFont(9, KitWeight::medium);
    const QFontMetricsF badgeMetrics(badge);
    const QFontMetricsF labelMetrics(label);
    // Drawn in list order, so where panes overlap the later one covers the earlier; the index also
    // decides the colour and the badge.
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const Rect& frame = frames[i];
        const QRectF tile = toQRect(LayoutBuilderCanvas::tileRect(LayoutBuilderCanvas::pointRect(frame, size)));
        const QColor colour = toQColor(LayoutBuilderCanvas::paneColor(layout, i));
        painter.setPen(QPen(withOpacity(colour, tileStrokeOpacity), tileStrokeWidth));
        painter.setBrush(colour);
        painter.drawRoundedRect(tile, tileRadius, tileRadius);

        const QString number = qText(LayoutBuilderCanvas::badgeText(i));
        // The extra 10 and 4 are padding: 5 on the left and right of the number, 2 above and
        // below.
        const QSizeF badgeSize(badgeMetrics.horizontalAdvance(number) + 10, badgeMetrics.height() + 4);
        drawPlate(painter, QRectF(tile.center() - QPointF(badgeSize.width() / 2, badgeSize.height() / 2), badgeSize),
                  number, badge, Qt::white, badgeOpacity);

        const QString percent = qText(LayoutBuilderCanvas::sizeLabel(frame));
        const QSizeF labelSize(labelMetrics.horizontalAdvance(percent) + 8, labelMetrics.height() + 4);
        // Placed in the lower left corner: the top is the tile's bottom less the inset and the
        // plate's height, which leaves a gap of 5 below the plate.
        drawPlate(painter,
                  QRectF(QPointF(tile.left() + sizeLabelInset, tile.bottom() - sizeLabelInset - labelSize.height()),
                         labelSize),
                  percent, label, withOpacity(Qt::white, sizeLabelTextOpacity), sizeLabelOpacity);
    }
    // Drops the clip before the border is drawn; coming after the tiles, the border is not covered
    // by those that touch the edge.
    painter.restore();
    painter.setPen(QPen(withOpacity(secondary, borderOpacity), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    // The focused pane's ring, inside its tile, where a neighbour cannot cover it.
    if (const std::optional<std::size_t> focused = canvas_.focusedIndex(); focused && hasFocus()) {
        // A click can choose a focused pane without giving the widget the keyboard focus, so the
        // ring needs both.
        const QRectF tile =
            toQRect(LayoutBuilderCanvas::tileRect(LayoutBuilderCanvas::pointRect(frames[*focused], size)));
        styler_.paintFocusRing(painter, tile.adjusted(focusRingInset, focusRingInset, -focusRingInset, -focusRingInset),
                               tileRadius, true);
    }

    // The controls layer, over every tile and not clipped.
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const BuilderPane& pane = panes[i];
        const Rect r = LayoutBuilderCanvas::pointRect(frames[i], size);
        const QColor colour = toQColor(LayoutBuilderCanvas::paneColor(layout, i));
        const bool shown = canvas_.controlsShown(pane.id);
        if (shown) {
            for (const ResizeCorner corner : LayoutBuilderCanvas::allCorners) {
                const double scale = handleScale(pane.id, corner);
                const bool resizing = canvas_.isResizingCorner(pane.id, corner);
                painter.save();
                painter.translate(toQPoint(LayoutBuilderCanvas::cornerCentre(r, corner)));
                // The origin was moved to the corner first, so the handle grows around its own
                // centre. The pen scales too: at 1.5 the diameter goes from 8 to 12 and the stroke
                // from 1.5 to 2.25.
                painter.scale(scale, scale);
                painter.setPen(QPen(colour, handleStrokeWidth));
                painter.setBrush(withOpacity(Qt::white, resizing ? 1.0 : handleRestingOpacity));
                painter.drawEllipse(QPointF(0, 0), handleDiameter / 2, handleDiameter / 2);
                painter.restore();
            }
        }
        // Asked for separately from the handles, since each button has its own condition, and by
        // index because a pane's place in the order matters to it.
        const PaneButtons buttons = canvas_.buttonsOf(i);
        if (buttons.remove) {
            drawButtonIcon(painter, removeIcon, toQPoint(LayoutBuilderCanvas::buttonCentre(PaneButton::remove, r)));
        }
        if (buttons.moveUp) {
            drawButtonIcon(painter, moveUpIcon, toQPoint(LayoutBuilderCanvas::buttonCentre(PaneButton::moveUp, r)));
        }
        if (buttons.moveDown) {
            drawButtonIcon(painter, moveDownIcon, toQPoint(LayoutBuilderCanvas::buttonCentre(PaneButton::moveDown, r)));
        }
    }
}

void LayoutBuilderCanvasView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Both outcomes are measured from this point: the drag's translation, and the button that a
    // release may press.
    pressedAt_ = event->position();
    dragging_ = false;
    // A press on empty canvas leaves the focused pane as it was.
    if (const std::optional<Uuid> pane = canvas_.paneAt(toPoint(event->position()), canvasSize())) {
        canvas_.focusedPaneID = pane;
    }
}

void LayoutBuilderCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        // With no left press under way, a move only updates the hover; during one, hovering waits
        // until the release.
        canvas_.updateHover(toPoint(event->position()), canvasSize());
        return;
    }
    // Measured from the press and not from the previous event, so every call carries the whole
    // offset and a skipped event loses nothing.
    const QPointF translation = event->position() - *pressedAt_;
    // The threshold counts only until the drag starts: 3 across and 4 down is a distance of 5.
    // After that, coming back near the start still moves the pane.
    if (!dragging_ && std::hypot(translation.x(), translation.y()) < LayoutBuilderCanvas::minimumDragDistance) return;
    dragging_ = true;
    // The modifier is read at each move, so pressing or releasing the key during the drag reaches
    // the canvas with the next one.
    canvas_.handleDragChanged(toPoint(*pressedAt_), Size{translation.x(), translation.y()}, canvasSize(),
                              event->modifiers().testFlag(duplicateModifier));
}

void LayoutBuilderCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button while the left one is held must not end the drag.
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Point pressed = toPoint(*pressedAt_);
    // Cleared first, so whatever the calls below set off already sees the press as over.
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        canvas_.handleDragEnded(canvasSize());
    } else if (const auto hit = canvas_.buttonAt(pressed, canvasSize())) {
        // The hit test used the pressed point, so a small slip off the button still presses it,
        // while a real drag that began on one does not.
        canvas_.press(*hit);
    }
    const QPointF at = event->position();
    // Hover stood still during the press, so it is brought up to date here. Qt delivers the
    // release even outside the widget, and then nothing is hovered.
    canvas_.updateHover(rect().contains(at.toPoint()) ? std::optional(toPoint(at)) : std::nullopt, canvasSize());
}

void LayoutBuilderCanvasView::leaveEvent(QEvent* event) {
    // While a press lasts, leaving changes nothing, so a drag may go past the edge and come back.
    if (!pressedAt_) canvas_.updateHover(std::nullopt, canvasSize());
    QWidget::leaveEvent(event);
}

void LayoutBuilderCanvasView::keyPressEvent(QKeyEvent* event) {
    // The keypad's arrows carry the keypad modifier.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    // One arrow sets one axis to -1 or 1, with down positive as in widget coordinates.
    LayoutBuilderCanvas::KeySteps steps;
    switch (event->key()) {
        case Qt::Key_Left: steps.right = -1; break;
        case Qt::Key_Right: steps.right = 1; break;
        case Qt::Key_Up: steps.down = -1; break;
        case Qt::Key_Down: steps.down = 1; break;
        case Qt::Key_Delete:
            // Delete works only without modifiers; with one held, the key goes to the base class
            // like any other unused key.
            if (held == Qt::NoModifier) return canvas_.removeFocusedPane();
            return QWidget::keyPressEvent(event);
        default: return QWidget::keyPressEvent(event);
    }
    // The modifiers are compared for equality, so a combination such as Ctrl+Shift+Left matches
    // none of these and falls through.
    if (held == Qt::NoModifier) return canvas_.moveFocusedPane(steps);
    if (held == Qt::ShiftModifier) return canvas_.resizeFocusedPane(steps);
    if (held == duplicateModifier) return canvas_.duplicateFocusedPane(steps);
    // Up has steps.down at -1 and so passes true. Alt with Left or Right has it at 0 and is left
    // to the base class.
    if (held == Qt::AltModifier && steps.down != 0) return canvas_.reorderFocusedPane(steps.down < 0);
    QWidget::keyPressEvent(event);
}

void LayoutBuilderCanvasView::focusInEvent(QFocusEvent* event) {
    // Coming in from before, the first pane; from after, the last.
    if (event->reason() == Qt::TabFocusReason) {
        canvas_.focusFirstPane();
    } else if (event->reason() == Qt::BacktabFocusReason) {
        canvas_.focusLastPane();
    } else if (!canvas_.focusedIndex()) {
        // For other reasons, such as the window becoming active again, the pane focused before is
        // kept if it still exists.
        canvas_.focusFirstPane();
    }
    QWidget::focusInEvent(event);
    // The ring depends on hasFocus(), which is not a published value, so nothing else would ask
    // for this repaint when the focused pane stays the same.
    update();
}

void LayoutBuilderCanvasView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool LayoutBuilderCanvasView::focusNextPrevChild(bool next) {
    // The panes are stops of their own; past the last, Tab leaves.
    if (hasFocus() && canvas_.focusNextPane(next)) return true;
    // Reached when the canvas has no further pane in that direction, or does not have the focus;
    // Qt then picks the next widget.
    return QWidget::focusNextPrevChild(next);
}

}  // namespace quorvale
