// The ghost cards: their look, and the windows that follow the presenter's list.
#include "layouts/views/ghost_cards_view.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/views/overlay_window.h"
#include "ui/views/screen_placement.h"
#include "ui/views/styler.h"
#include "ui/views/window_shape.h"

namespace quorvale {

// Shows a click-through card for each window in a published list, painted as a tinted panel with
// an optional icon. The view follows the list's present value once at construction and again at
// each change. It matches windows to cards by their ref, so a card that stays keeps its window,
// and windows left without a card are destroyed. A window gets its icon when it is made; its icon
// size and place are set by the view on every pass.
GhostCardWindow::GhostCardWindow(Styler& styler, std::optional<QIcon> icon)
    : QWidget(nullptr), styler_(styler), translucent_(styler.compositing()), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("ghostCard"));
    setWindowTitle(QStringLiteral("Quorvale ghost"));
    makeOverlayWindow(this, {.clickThrough = true, .translucent = translucent_});
}

void GhostCardWindow::setIconSize(double points) {
    // The view calls this for every card on each pass, so an unchanged size must not cost a
    // repaint.
    if (points == iconSize_) return;
    iconSize_ = points;
    update();
}

void GhostCardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!translucent_) setRoundedMask(*this, QRectF(rect()), cornerRadius);
}

void GhostCardWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    styler_.paintPanel(painter, bounds, cornerRadius, PanelUse::preview);
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    QColor tint = styler_.color(KitToken::accent);
    tint.setAlphaF(static_cast<float>(tintAlpha));
    painter.fillPath(shape, tint);
    if (icon_) {
        const int side = static_cast<int>(iconSize_ + 0.5);
        // An icon size of 47.6 rounds to 48; on a card of 300 by 200 its corner then lies at (126,
        // 76).
        const QRect place(static_cast<int>(bounds.center().x()) - side / 2,
                          static_cast<int>(bounds.center().y()) - side / 2, side, side);
        // A soft shadow under the icon, from its own shape.
        // Shadow and rim are light and dark in every theme: not theme colours.
        const QColor shade(0, 0, 0);
        // At a pixel ratio of 2 a side of 48 asks for 96 device pixels. The shadow copies both
        // size and ratio, so it matches the icon exactly.
        const QPixmap icon = icon_->pixmap(QSize(side, side), devicePixelRatioF());
        QPixmap shadow(icon.size());
        shadow.setDevicePixelRatio(icon.devicePixelRatio());
        shadow.fill(Qt::transparent);
        {
            // This painter must end before the shadow is drawn below, hence the block of its own.
            QPainter shadowPainter(&shadow);
            shadowPainter.drawPixmap(0, 0, icon);
            // SourceIn keeps the transparency already in the pixmap and replaces the colour,
            // turning the icon into a dark silhouette.
            shadowPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            shadowPainter.fillRect(shadow.rect(), shade);
        }
        painter.setOpacity(0.25);
        painter.drawPixmap(place.translated(0, 2), shadow);
        // Without this the icon and the border would be drawn at a quarter strength too.
        painter.setOpacity(1.0);
        painter.drawPixmap(place, icon);
    }
    // A thin light border inside the edge.
    QColor border(255, 255, 255);
    border.setAlphaF(0.2F);
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

GhostCardsView::GhostCardsView(Published<std::vector<GhostCard>>& cards, std::function<double()> primaryHeight,
                               const Screens& screens, Styler& styler, IconLookup icons)
    : primaryHeight_(std::move(primaryHeight)), screens_(screens), styler_(styler), icons_(std::move(icons)) {
    subscription_ = cards.subscribe([this](const std::vector<GhostCard>& next) { follow(next); });
    follow(cards.get());
}

GhostCardsView::~GhostCardsView() = default;

// The order is that of the refs in the map, not that of the published list.
std::vector<GhostCardWindow*> GhostCardsView::windows() const {
    std::vector<GhostCardWindow*> result;
    for (const auto& entry : windows_) result.push_back(entry.second.get());
    return result;
}

void GhostCardsView::follow(const std::vector<GhostCard>& cards) {
    std::map<AXWindowRef, std::unique_ptr<GhostCardWindow>> kept;
    // Read once, so that all cards of a pass are flipped by the same height.
    const double height = primaryHeight_();
    for (const GhostCard& card : cards) {
        auto found = windows_.find(card.ref);
        std::unique_ptr<GhostCardWindow> window;
        if (found != windows_.end()) {
            window = std::move(found->second);
            windows_.erase(found);
        } else {
            // The icon is looked up only for a new window; without a lookup function the card has
            // none.
            window = std::make_unique<GhostCardWindow>(styler_, icons_ ? icons_(card.ref) : std::nullopt);
        }
        window->setIconSize(card.iconSize);
        const QRect target = toQtGlobal(flipToScreenSpace(card.frame, height), screens_);
        if (window->geometry() != target) window->setGeometry(target);
        if (!window->isVisible()) window->show();
        // Raising in list order puts later cards above earlier ones.
        window->raise();
        // If a ref occurs twice, the second card gets a new window that replaces the first one
        // here.
        kept[card.ref] = std::move(window);
    }
    // Cards that went: their windows close now.
    windows_ = std::move(kept);
}

}  // namespace quorvale
