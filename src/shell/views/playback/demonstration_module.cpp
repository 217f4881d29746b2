// The demonstration module: a Qt Multimedia player started, run and stopped on a thread of the module's own, and its frames converted on the main thread at the size they are painted.
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "shell/views/demonstration_player.h"

namespace quorvale {

namespace {

// Where every player is made, plays and is destroyed: the media backend's
// set-up at the first player (GStreamer reads or builds its plugin
// registry, seconds on a first start) and a pipeline's start and stop all
// wait on it, never on the main thread. Started with the first
// demonstration, ended with the application.
QThread* playbackThread() {
    static QThread* thread = nullptr;
    if (thread == nullptr) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("Demonstrations"));
        thread->start();
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete thread;
            thread = nullptr;
            // The sinks of the players stopped on the way out, which the
            // thread handed back to be deleted here.
            QCoreApplication::sendPostedEvents();
        });
    }
    return thread;
}

// The largest rectangle of `shape`'s proportions in the middle of `whole`.
QRect middleOf(QSize whole, QSize shape) {
    const double scale = std::min(static_cast<double>(whole.width()) / shape.width(),
                                  static_cast<double>(whole.height()) / shape.height());
    const int width = std::clamp(static_cast<int>(shape.width() * scale + 0.5), 1, whole.width());
    const int height = std::clamp(static_cast<int>(shape.height() * scale + 0.5), 1, whole.height());
    return {(whole.width() - width) / 2, (whole.height() - height) / 2, width, height};
}

// Y'CbCr to RGB for one frame format, each term of the sums looked up (16.16
// fixed point) rather than multiplied for every pixel.
struct YuvTables {
    std::array<int, 256> luma, redFromV, greenFromU, greenFromV, blueFromU;
};

YuvTables tablesFor(const QVideoFrameFormat& format) {
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const double lumaScale = full ? 1.0 : 255.0 / 219.0;
    const double chromaScale = full ? 1.0 : 255.0 / 224.0;
    const int black = full ? 0 : 16;
    const auto fixed = [](double value) { return static_cast<int>(value * 65536 + (value < 0 ? -0.5 : 0.5)); };
    YuvTables t{};
    for (int i = 0; i < 256; ++i) {
        const int chroma = i - 128;
        t.luma[i] = fixed((i - black) * lumaScale) + (1 << 15);
        t.redFromV[i] = fixed(2 * (1 - kr) * chromaScale * chroma);
        t.greenFromU[i] = fixed(-2 * kb * (1 - kb) / kg * chromaScale * chroma);
        t.greenFromV[i] = fixed(-2 * kr * (1 - kr) / kg * chromaScale * chroma);
        t.blueFromU[i] = fixed(2 * (1 - kb) * chromaScale * chroma);
    }
    return t;
}

// Where each pixel of a line `to` long samples a line `from` long, linearly
// between two neighbours: the first of them and the second's weight (0-256).
struct Samples {
    std::vector<int> first;
    std::vector<int> weight;
};

Samples samplesFor(int from, int to) {
    Samples s;
    s.first.resize(static_cast<std::size_t>(to));
    s.weight.resize(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        const double at = std::clamp((i + 0.5) * from / to - 0.5, 0.0, from - 1.0);
        const int first = std::min(static_cast<int>(at), std::max(from - 2, 0));
        s.first[static_cast<std::size_t>(i)] = first;
        s.weight[static_cast<std::size_t>(i)] = static_cast<int>((at - first) * 256 + 0.5);
    }
    return s;
}

// `area` of a mapped planar 4:2:0 frame (the decoders' usual output), scaled
// to `size` as RGB32 in one pass: the brightness interpolated, the colour of
// the nearest sample.
QImage fromYuv420(const QVideoFrame& mapped, const YuvTables& t, const QRect& area, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    const Samples across = samplesFor(area.width(), size.width());
    const Samples down = samplesFor(area.height(), size.height());
    const int last = mapped.width() - 1;
    const auto clamp = [](int value) { return static_cast<QRgb>(std::clamp(value >> 16, 0, 255)); };
    for (int row = 0; row < size.height(); ++row) {
        const int y = area.y() + down.first[static_cast<std::size_t>(row)];
        const int below = std::min(y + 1, mapped.height() - 1);
        const int wy = down.weight[static_cast<std::size_t>(row)];
        const uchar* top = mapped.bits(0) + y * mapped.bytesPerLine(0);
        const uchar* bottom = mapped.bits(0) + below * mapped.bytesPerLine(0);
        const int chromaRow = (wy < 128 ? y : below) / 2;
        const uchar* u = mapped.bits(1) + chromaRow * mapped.bytesPerLine(1);
        const uchar* v = mapped.bits(2) + chromaRow * mapped.bytesPerLine(2);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int column = 0; column < size.width(); ++column) {
            const int x = area.x() + across.first[static_cast<std::size_t>(column)];
            const int right = std::min(x + 1, last);
            const int wx = across.weight[static_cast<std::size_t>(column)];
            const int upper = top[x] * (256 - wx) + top[right] * wx;
            const int lower = bottom[x] * (256 - wx) + bottom[right] * wx;
            const int l = t.luma[static_cast<std::size_t>((upper * (256 - wy) + lower * wy + (1 << 15)) >> 16)];
            const int chromaColumn = (wx < 128 ? x : right) / 2;
            const std::size_t cb = u[chromaColumn], cr = v[chromaColumn];
            line[column] = 0xFF000000U | clamp(l + t.redFromV[cr]) << 16 |
                           clamp(l + t.greenFromU[cb] + t.greenFromV[cr]) << 8 | clamp(l + t.blueFromU[cb]);
        }
    }
    return out;
}

class ModulePlayer final : public QObject, public DemonstrationPlayer {
public:
    ModulePlayer(const QString& file, Listener listener);
    ~ModulePlayer() override;

    QImage picture(QSize size) override;

private:
    // Runs `step` on the main thread, unless the player is gone by then.
    static void onMain(const QPointer<ModulePlayer>& self, std::function<void(ModulePlayer&)> step);
    void attach(QMediaPlayer* player, const QString& file);
    void fail();
    // The middle of the newest frame, cropped to `size`'s proportions and
    // scaled to it.
    QImage aspectFilled(QSize size);

    Listener listener_;
    // Lives on the playback thread, and the media player with it.
    QObject* control_;
    // Lives here: the backend hands each frame to its thread, and would wait
    // for a playback thread busy starting or stopping the pipeline.
    QVideoSink* sink_ = nullptr;
    QVideoFrame frame_;
    // The conversion tables of the frames' format, made at the first frame.
    std::optional<YuvTables> tables_;
    QImage picture_;
    bool converted_ = false;
    bool failed_ = false;
};

ModulePlayer::ModulePlayer(const QString& file, Listener listener)
    : listener_(std::move(listener)), control_(new QObject) {
    control_->moveToThread(playbackThread());
    QMetaObject::invokeMethod(control_, [control = control_, self = QPointer<ModulePlayer>(this), file] {
        auto* player = new QMediaPlayer(control);
        if (!player->isAvailable()) {
            onMain(self, [](ModulePlayer& p) { p.fail(); });
            return;
        }
        player->setLoops(QMediaPlayer::Infinite);
        QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                         [self] { onMain(self, [](ModulePlayer& p) { p.fail(); }); });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [self](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) onMain(self, [](ModulePlayer& p) { p.fail(); });
        });
        onMain(self, [player, file](ModulePlayer& p) { p.attach(player, file); });
    });
}

ModulePlayer::~ModulePlayer() {
    // Events for a player reach its thread in the order they were sent: this
    // one comes after everything asked of it before.
    QMetaObject::invokeMethod(control_, [control = control_, sink = sink_] {
        delete control;
        if (sink != nullptr) QMetaObject::invokeMethod(QCoreApplication::instance(), [sink] { delete sink; });
    });
}

void ModulePlayer::onMain(const QPointer<ModulePlayer>& self, std::function<void(ModulePlayer&)> step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, step = std::move(step)] {
        if (self) step(*self);
    });
}

void ModulePlayer::attach(QMediaPlayer* player, const QString& file) {
    if (failed_) return;
    // Made once the backend is set up (on the playback thread), so that
    // making it here is quick.
    sink_ = new QVideoSink;
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (failed_ || !frame.isValid()) return;
        frame_ = frame;
        converted_ = false;
        if (listener_.frameArrived) listener_.frameArrived();
    });
    // Only a video sink and no audio output: the demonstration is silent
    // whatever the file holds.
    QMetaObject::invokeMethod(control_, [player, sink = sink_, file] {
        player->setVideoSink(sink);
        player->setSource(QUrl::fromLocalFile(file));
        player->play();
    });
}

void ModulePlayer::fail() {
    if (failed_) return;
    failed_ = true;
    frame_ = QVideoFrame();
    picture_ = QImage();
    if (listener_.failed) listener_.failed();
}

QImage ModulePlayer::picture(QSize size) {
    if (!frame_.isValid() || size.isEmpty()) return {};
    if (!converted_ || picture_.size() != size) {
        picture_ = aspectFilled(size);
        converted_ = true;
    }
    return picture_;
}

QImage ModulePlayer::aspectFilled(QSize size) {
    const QRect area = middleOf(frame_.size(), size);
    QVideoFrame mapped = frame_;
    if (mapped.pixelFormat() == QVideoFrameFormat::Format_YUV420P && mapped.map(QVideoFrame::ReadOnly)) {
        if (!tables_) tables_ = tablesFor(mapped.surfaceFormat());
        QImage picture = fromYuv420(mapped, *tables_, area, size);
        mapped.unmap();
        return picture;
    }
    const QImage picture = frame_.toImage().copy(area);
    if (picture.isNull() || picture.size() == size) return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

}  // namespace quorvale

extern "C" Q_DECL_EXPORT quorvale::DemonstrationPlayer* quorvale_start_demonstration(
    const char* file, quorvale::DemonstrationPlayer::Listener listener) {
    return new quorvale::ModulePlayer(QString::fromUtf8(file), std::move(listener));
}
