// Painting of the preview's displays, panel strips and labels, and its window items.
#include "manager/views/workspace_preview_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "manager/views/window_preview_item_view.h"
#include "ui/views/icon_loader.h"
#include "ui/views/styler.h"
#include "workspaces/workspace.h"

namespace quorvale {

namespace {

// Paints a workspace preview from the scene its presenter computes: display cards with their
// strips and borders on the widget itself, window items as child widgets above them, and display
// labels on a layer above those. Both paint handlers read the presenter's current scene each time
// they run. A scene change replaces the window items, while a theme change only repaints them. The
// presenter has to exist before the label layer and the items, and to outlive them.
constexpr double previewDisplayRadius = 6.0;
constexpr double previewDockRadius = 2.0;
constexpr int previewLabelPixels = 10;

QRectF previewQRect(const Rect& r) { return QRectF(r.x(), r.y(), r.width(), r.height()); }

// The display labels, over the windows; clicks go through to them.
class WorkspacePreviewLabelLayer final : public QWidget {
public:
    WorkspacePreviewLabelLayer(Styler& styler, WorkspacePreview& presenter, QWidget* parent)
        : QWidget(parent), styler_(styler), presenter_(presenter) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const PreviewDisplay& shown : presenter_.scene->displays) {
            if (shown.label) paintLabel(painter, shown);
        }
    }

private:
    // Sizes the box from its content and centres it on labelCentre. With an icon side of 12, a
    // text 50 wide gives 8 + 12 + 4 + 50 + 8 = 82, and the text rectangle below subtracts the same
    // margins to get back to 50. Change both together, or the text is cut.
    void paintLabel(QPainter& painter, const PreviewDisplay& shown) const {
        const bool isMain = shown.display.isMain;
        const QFont font = Styler::font(previewLabelPixels, isMain ? KitWeight::bold : KitWeight::regular);
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(*shown.label);
        const double iconSide = previewLabelPixels + 2;
        const double width = 8 + iconSide + 4 + metrics.horizontalAdvance(text) + 8;
        const double height = 4 + std::max(iconSide, metrics.height()) + 4;
        const QRectF box(shown.labelCentre.x - width / 2, shown.labelCentre.y - height / 2, width, height);
        const QColor foreground = isMain ? styler_.accentForeground() : QColor(Qt::white);
        const QColor background = withOpacity(isMain ? styler_.color(KitToken::accent) : QColor(Qt::gray), 0.7);

        // The shadow goes first, under the box: moved down by 1 and grown by 1, it shows 1 at each
        // side, 2 below and nothing above.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 50));
        painter.drawRoundedRect(box.translated(0, 1).adjusted(-1, -1, 1, 1), previewDisplayRadius,
                                previewDisplayRadius);
        painter.setBrush(background);
        painter.drawRoundedRect(box, previewDisplayRadius, previewDisplayRadius);
        const QRectF iconBox(box.left() + 8, box.center().y() - iconSide / 2, iconSide, iconSide);
        painter.drawPixmap(iconBox.toAlignedRect(),
                           IconLoader::tinted(IconLoader::icon("Display"), iconBox.size().toSize(), foreground));
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(QRectF(iconBox.right() + 4, box.top(), box.right() - 8 - iconBox.right() - 4, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    Styler& styler_;
    WorkspacePreview& presenter_;
};

}  // namespace

std::function<QWidget*(const Workspace&, QWidget*)> WorkspacePreviewServices::cardPreviewFactory() const {
    // The lambda keeps a copy of the struct, so it stays usable after the struct is gone, but the
    // icons and styler in that copy are still references.
    return [services = *this](const Workspace& workspace, QWidget* parent) -> QWidget* {
        WorkspacePreviewInput input;
        input.windowInfos = workspace.windowInfos;
        input.savedDisplayArrangement = workspace.displayArrangement;
        input.previewSize = Size{500, 220};
        input.padding = 28;
        input.showDisplayLabels = false;
        return new WorkspacePreviewView(services, std::move(input), parent);
    };
}

// The order matters: the fixed size gives rect() its value for the label layer, the layer takes a
// reference to the presenter, and rebuildItems() raises the layer, so it must exist before the
// first build.
WorkspacePreviewView::WorkspacePreviewView(const WorkspacePreviewServices& services, WorkspacePreviewInput input,
                                           QWidget* parent)
    : QWidget(parent), styler_(services.styler), icons_(services.icons) {
    const QSize size(static_cast<int>(std::lround(input.previewSize.width)),
                     static_cast<int>(std::lround(input.previewSize.height)));
    setFixedSize(size);
    presenter_ = std::make_unique<WorkspacePreview>(services.parts, std::move(input));
    labels_ = new WorkspacePreviewLabelLayer(styler_, *presenter_, this);
    labels_->setGeometry(rect());
    sceneChanged_ = presenter_->scene.subscribe([this](const PreviewScene&) { rebuildItems(); });
    restyled_ = styler_.subscribeRestyle([this] {
        update();
        for (QWidget* item : items_) item->update();
        labels_->update();
    });
    rebuildItems();
}

// Left to ~QWidget, the children would be deleted after the members, and so after presenter_. The
// subscription is dropped first, so that no scene change can rebuild the items while they are
// being deleted.
WorkspacePreviewView::~WorkspacePreviewView() {
    // The items and labels read the presenter while they live.
    sceneChanged_.reset();
    for (WindowPreviewItemView* item : items_) delete item;
    items_.clear();
    delete labels_;
    labels_ = nullptr;
}

// Runs at construction and on every scene change, replacing all items rather than matching old to
// new. The old ones are hidden at once, since they stay children until the event loop deletes
// them.
void WorkspacePreviewView::rebuildItems() {
    // Later, not now: a close button's click may be what rebuilt the scene.
    for (WindowPreviewItemView* item : items_) {
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    const auto& windows = presenter_->scene->windows;
    std::function<void(const WindowInfo&)> onClose;
    if (presenter_->canCloseWindows()) {
        onClose = [this](const WindowInfo& window) { presenter_->closeWindow(window); };
    }
    // Back to front, so that each later child is drawn over the earlier ones.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // The scene lists the front-most window first: A, B, C become the children C, B, A. show()
        // is needed because a child added to a visible parent stays hidden.
        auto* item = new WindowPreviewItemView(*it, icons_, styler_, onClose, this);
        item->show();
        items_.push_back(item);
    }
    // The new items were just stacked above the label layer.
    labels_->raise();
    update();
    labels_->update();
}

void WorkspacePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor card = styler_.color(KitToken::backgroundCard);
    const QColor border = styler_.color(KitToken::borderCard);
    const QColor primary = styler_.color(KitToken::textPrimary);
    for (const PreviewDisplay& shown : presenter_->scene->displays) {
        const QRectF frame = previewQRect(shown.rect);
        QPainterPath outline;
        outline.addRoundedRect(frame, previewDisplayRadius, previewDisplayRadius);
        painter.setPen(Qt::NoPen);
        painter.fillPath(outline, card);

        // The clip cuts the top strip to the card's rounded corners. It has to be gone before the
        // border: a pen of 2 runs 1 to each side of the outline, and the outer half would be lost.
        painter.save();
        painter.setClipPath(outline);
        if (shown.strips.top) {
            const QRectF bar = previewQRect(*shown.strips.top);
            painter.fillRect(bar, withOpacity(primary, 0.2));
            // Three dots at the bar's trailing end, as a panel's status icons.
            painter.setBrush(withOpacity(primary, 0.4));
            const double cy = bar.center().y();
            for (int i = 0; i < 3; ++i) {
                // For a bar ending at 100 the centres are 95, 91 and 87; with radius 1 that leaves
                // 4 at the end and gaps of 2.
                const double cx = bar.right() - 4 - 1 - i * 4;
                painter.drawEllipse(QPointF(cx, cy), 1, 1);
            }
        }
        painter.restore();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primary, 0.2));
        for (const auto* dock : {&shown.strips.bottom, &shown.strips.left, &shown.strips.right}) {
            if (*dock) painter.drawRoundedRect(previewQRect(**dock), previewDockRadius, previewDockRadius);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, 2.0));
        painter.drawPath(outline);
    }
}

}  // namespace quorvale
