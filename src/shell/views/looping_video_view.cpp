// The looping demonstration video: the module's player started after the first paint, the still frame and placeholder it falls back to, and drawing a picture aspect-filled in a rounded rectangle.
#include "shell/views/looping_video_view.h"

#include <QBrush>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/paths.h"
#include "shell/views/demonstration_player.h"
#include "ui/views/icon_loader.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

constexpr const char* demonstrationsFolderName = "onboarding";
constexpr const char* placeholderSymbol = "play.circle";
constexpr int placeholderSymbolSize = 28;
constexpr int placeholderTextSize = 11;
constexpr int placeholderSpacing = 8;
constexpr double placeholderFillOpacity = 0.04;
constexpr double placeholderBorderOpacity = 0.08;
constexpr double placeholderContentOpacity = 0.3;

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

QString qtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// The part of a picture of size `picture` that fills `bounds` at one scale
// for both axes: all of the picture along one axis, its centre along the
// other.
QRectF aspectFillSource(const QSizeF& picture, const QSizeF& bounds) {
    const double scale = std::max(bounds.width() / picture.width(), bounds.height() / picture.height());
    const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
    return {QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown};
}

}  // namespace

LoopingVideoView::LoopingVideoView(Styler& styler, const std::string& name, QWidget* parent)
    : LoopingVideoView(styler, name, installedFolder(), parent) {}

LoopingVideoView::LoopingVideoView(Styler& styler, const std::string& name, const std::optional<fs::path>& folder,
                                   QWidget* parent)
    : QWidget(parent), styler_(styler) {
    buildPlaceholder();
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    restyle();
    if (folder) {
        if (const fs::path still = *folder / (name + ".png"); isFile(still)) still_ = QImage(qtPath(still));
        if (const fs::path video = *folder / (name + ".mp4"); isFile(video)) video_ = video;
    }
    showCurrent();
}

LoopingVideoView::~LoopingVideoView() = default;

std::optional<fs::path> LoopingVideoView::installedFolder() {
    const std::optional<fs::path> data = AppPaths().dataFolder(AppPaths::runningExecutable());
    if (!data) return std::nullopt;
    return *data / demonstrationsFolderName;
}

void LoopingVideoView::buildPlaceholder() {
    placeholder_ = new QWidget(this);
    auto* column = new QVBoxLayout(placeholder_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(placeholderSpacing);
    placeholderSymbol_ = new QLabel(placeholder_);
    placeholderSymbol_->setAlignment(Qt::AlignCenter);
    placeholderText_ = new QLabel(tr("Video coming soon"), placeholder_);
    placeholderText_->setAlignment(Qt::AlignCenter);
    placeholderText_->setFont(Styler::font(placeholderTextSize, KitWeight::regular));
    column->addWidget(placeholderSymbol_);
    column->addWidget(placeholderText_);
    auto* centred = new QVBoxLayout(this);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(placeholder_, 0, Qt::AlignCenter);
}

void LoopingVideoView::restyle() {
    const QColor content = withOpacity(styler_.color(KitToken::textSecondary), placeholderContentOpacity);
    placeholderSymbol_->setPixmap(IconLoader::tinted(IconLoader::icon(placeholderSymbol),
                                                     QSize(placeholderSymbolSize, placeholderSymbolSize), content));
    QPalette palette = placeholderText_->palette();
    palette.setColor(QPalette::WindowText, content);
    placeholderText_->setPalette(palette);
    update();
}

void LoopingVideoView::play() {
    // Several paints may come before the first start does.
    if (video_.empty() || failed_) return;
    const fs::path video = std::exchange(video_, fs::path());
    player_ = startDemonstration(video, {.frameArrived =
                                             [this] {
                                                 hasFrame_ = true;
                                                 showCurrent();
                                             },
                                         .failed = [this] { giveUpPlayback(); }});
    if (!player_) giveUpPlayback();
}

void LoopingVideoView::giveUpPlayback() {
    if (failed_) return;
    failed_ = true;
    hasFrame_ = false;
    // A failed player has nothing more to do; it goes with the view, not
    // from inside its own call.
    showCurrent();
}

void LoopingVideoView::showCurrent() {
    placeholder_->setVisible(showing() == Showing::placeholder);
    update();
}

LoopingVideoView::Showing LoopingVideoView::showing() const {
    if (hasFrame_ && !failed_) return Showing::video;
    if (!still_.isNull()) return Showing::stillFrame;
    return Showing::placeholder;
}

void LoopingVideoView::paintEvent(QPaintEvent*) {
    // The player starts once this first picture is on its way, so that
    // the page around it shows first.
    if (!video_.empty()) QTimer::singleShot(0, this, [this] { play(); });
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showing() == Showing::video) {
        // Converted here, so that frames nobody sees cost nothing, and at
        // the size shown, so that painting them scales nothing.
        const double ratio = devicePixelRatioF();
        const QImage frame = player_->picture(QSize(qRound(width() * ratio), qRound(height() * ratio)));
        if (!frame.isNull()) {
            paintFrame(painter, frame);
            return;
        }
    }
    if (still_.isNull()) {
        paintPlaceholderBox(painter);
    } else {
        paintPicture(painter, still_);
    }
}

void LoopingVideoView::paintPicture(QPainter& painter, const QImage& picture) const {
    if (width() <= 0 || height() <= 0) return;
    const QRectF bounds(rect());
    const QRectF source = aspectFillSource(QSizeF(picture.size()), bounds.size());
    // The picture as the brush of the rounded rectangle, so that its corners
    // are antialiased (a clip path would cut them hard).
    const double scale = bounds.width() / source.width();
    QBrush brush(picture);
    brush.setTransform(QTransform::fromScale(scale, scale).translate(-source.x(), -source.y()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
}

void LoopingVideoView::paintFrame(QPainter& painter, const QImage& frame) const {
    // One frame pixel to a device pixel: the brush only rounds the corners.
    const double ratio = devicePixelRatioF();
    QBrush brush(frame);
    if (ratio != 1.0) brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void LoopingVideoView::paintPlaceholderBox(QPainter& painter) const {
    const QColor primary = styler_.color(KitToken::textPrimary);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(primary, placeholderFillOpacity));
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    // The border lies inside the edge.
    painter.setPen(QPen(withOpacity(primary, placeholderBorderOpacity), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

}  // namespace quorvale
