// The demonstration video offscreen: its frames drawn in their colours, cropped and scaled to the view; the still frame for a missing or unplayable video, the placeholder with nothing, and the picture filling the view.
#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "shell/views/looping_video_view.h"
#include "support/machine_time.h"
#include "views/fixtures/view_rig.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;
using Showing = LoopingVideoView::Showing;

const QColor stillColor(40, 160, 90);

class LoopingVideoViewTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir_.path().toStdString(); }

    // A still frame in one colour, or in `bands` at its top and bottom
    // eighths.
    void writeStill(const std::string& name, QSize size, std::optional<QColor> bands = std::nullopt) const {
        QImage still(size, QImage::Format_RGB32);
        still.fill(stillColor);
        if (bands) {
            QPainter painter(&still);
            painter.fillRect(0, 0, size.width(), size.height() / 8, *bands);
            painter.fillRect(0, size.height() - size.height() / 8, size.width(), size.height() / 8, *bands);
        }
        ASSERT_TRUE(still.save(QString::fromStdString((folder() / (name + ".png")).string())));
    }

    // Bytes no demuxer takes for a video.
    void writeGarbageVideo(const std::string& name) const {
        QFile file(QString::fromStdString((folder() / (name + ".mp4")).string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes;
        for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>((i * 37 + 11) % 251));
        file.write(bytes);
    }

    std::unique_ptr<LoopingVideoView> show(const std::string& name, QSize size = QSize(320, 180)) {
        auto view = std::make_unique<LoopingVideoView>(*rig_.styler, name, folder());
        view->resize(size);
        view->show();
        QApplication::processEvents();
        return view;
    }

    // The media pipeline answers on its own threads, its verdict and frames
    // as events. The sanitized decoder beside other tests on a busy machine
    // takes many times its quiet time, so the wait is counted in the
    // machine's share: 10 s of a quiet machine, 150 s of wall time at most.
    static MachineDeadline mediaDeadline() {
        return MachineDeadline(std::chrono::seconds(10), std::chrono::seconds(150));
    }

    static bool waitForFailure(const LoopingVideoView& view) {
        MachineDeadline deadline = mediaDeadline();
        while (!view.playbackFailed() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return view.playbackFailed();
    }

    static QLabel* visibleText(const QWidget& view, const QString& text) {
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&view)) return label;
        }
        return nullptr;
    }

    ViewRig rig_;
    QTemporaryDir dir_;
};

// The waits for the player count a busy machine's load: read as the kernel
// writes it, whatever the tests' locale (one whose point groups thousands).
TEST(MachineShareTest, TheLoadReadsWhateverTheLocale) {
    const struct {
        const char* loadavg;
        double share;
    } cases[] = {
        {"35.58 30.10 22.00 18/329 2359", 8 / 35.58},
        {"4.00 3.00 2.00 1/100 7", 1},
        {"", 1},
    };
    for (const auto& c : cases) {
        std::istringstream loadavg(c.loadavg);
        EXPECT_DOUBLE_EQ(machineShareFrom(loadavg, 8), c.share) << c.loadavg << " (locale " << std::locale().name() << ")";
    }
}

// The frames are converted from the decoder's Y'CbCr by the module itself: a
// frame drawn at any size shows what the clip's still frame (its first frame,
// as ffmpeg converts it) shows at the same place, cropped about the middle to
// the view's proportions. The clip is colour bars with a counter; only the
// counter moves.
TEST_F(LoopingVideoViewTest, AVideoFrameShowsTheClipsColoursCroppedAndScaledToTheView) {
    const fs::path clip = fs::path(QUORVALE_TEST_SOURCE_DIR) / "x11" / "views" / "fixtures";
    fs::copy_file(clip / "demonstration.mp4", folder() / "snap.mp4");
    const QImage still = QImage(QString::fromStdString((clip / "demonstration.png").string()))
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(still.size(), QSize(320, 180));
    const QRect counter(245, 50, 75, 75);
    // Whether the still is one colour around `at`, so that compression and
    // scaling leave the sample alone.
    const auto plain = [&](QPoint at, int reach) {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const QPoint near = at + QPoint(dx, dy);
                if (!still.rect().contains(near) || counter.contains(near)) return false;
                const QColor a = still.pixelColor(at), b = still.pixelColor(near);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12) {
                    return false;
                }
            }
        }
        return true;
    };
    for (const QSize size : {QSize(320, 180), QSize(160, 90), QSize(240, 180)}) {
        const auto view = show("snap", size);
        MachineDeadline deadline = mediaDeadline();
        while (view->showing() != Showing::video && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ASSERT_EQ(view->showing(), Showing::video)
            << "no frame arrived in " << deadline.waited().count() << " s (" << deadline.given().count()
            << " s of a quiet machine); playback failed: " << view->playbackFailed();
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double scale = std::max(size.width() / 320.0, size.height() / 180.0);
        const QPointF offset((320 - size.width() / scale) / 2, (180 - size.height() / scale) / 2);
        int compared = 0;
        for (int y = 12; y < size.height() - 12; y += 6) {
            for (int x = 12; x < size.width() - 12; x += 6) {
                const QPoint source = (offset + QPointF(x + 0.5, y + 0.5) / scale).toPoint();
                if (!plain(source, static_cast<int>(2 / scale) + 2)) continue;
                const QColor want = still.pixelColor(source), got = shown.pixelColor(x, y);
                const int off = std::max({std::abs(want.red() - got.red()), std::abs(want.green() - got.green()),
                                          std::abs(want.blue() - got.blue())});
                ASSERT_LE(off, 10) << size.width() << "x" << size.height() << " at " << x << "," << y << ": "
                                   << got.name().toStdString() << " for " << want.name().toStdString();
                ++compared;
            }
        }
        EXPECT_GT(compared, 100) << size.width() << "x" << size.height();
    }
}

TEST_F(LoopingVideoViewTest, WithoutItsVideoTheStillFrameShows) {
    writeStill("snap", QSize(160, 90));
    const auto view = show("snap");
    EXPECT_EQ(view->showing(), Showing::stillFrame);
    EXPECT_FALSE(visibleText(*view, "Video coming soon"));
    const QImage picture = view->grab().toImage();
    EXPECT_EQ(picture.pixelColor(160, 90).rgb(), stillColor.rgb());
}

TEST_F(LoopingVideoViewTest, WithNeitherVideoNorStillFrameThePlaceholderSaysSo) {
    // Another demonstration's still frame is not this one's.
    writeStill("layouts", QSize(160, 90));
    for (const std::optional<fs::path>& where : {std::optional<fs::path>(folder()), std::optional<fs::path>()}) {
        LoopingVideoView view(*rig_.styler, "snap", where);
        view.resize(320, 180);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(view.showing(), Showing::placeholder);
        QLabel* text = visibleText(view, "Video coming soon");
        ASSERT_NE(text, nullptr);
        // In the middle of the box, under its symbol.
        EXPECT_TRUE(view.rect().contains(text->parentWidget()->geometry()));
        EXPECT_NEAR(text->mapTo(&view, text->rect().center()).x(), view.rect().center().x(), 1);
        bool symbol = false;
        for (QLabel* label : view.findChildren<QLabel*>()) symbol = symbol || !label->pixmap().isNull();
        EXPECT_TRUE(symbol);
    }
}

TEST_F(LoopingVideoViewTest, AnUnplayableVideoGivesWayToTheStillFrameOrElseThePlaceholder) {
    struct Case {
        bool still;
        Showing expected;
    };
    for (const Case c : {Case{true, Showing::stillFrame}, Case{false, Showing::placeholder}}) {
        const std::string name = c.still ? "drag-snap" : "workspaces";
        if (c.still) writeStill(name, QSize(160, 90));
        writeGarbageVideo(name);
        const auto view = show(name);
        ASSERT_TRUE(waitForFailure(*view)) << name << ": the player never turned the file down";
        QApplication::processEvents();
        EXPECT_EQ(view->showing(), c.expected) << name;
        EXPECT_EQ(visibleText(*view, "Video coming soon") != nullptr, !c.still) << name;
        const QImage picture = view->grab().toImage();
        if (c.still) {
            EXPECT_EQ(picture.pixelColor(160, 90).rgb(), stillColor.rgb()) << name;
        }
    }
}

TEST_F(LoopingVideoViewTest, APictureOfAnotherProportionIsCroppedNotLetterboxed) {
    // 4:3 in a 16:9 view: the top and bottom eighths (and a little more) go
    // over the edges, and the picture reaches the left and right ones.
    const QColor red(220, 30, 30);
    writeStill("layouts", QSize(400, 300), red);
    const auto view = show("layouts", QSize(320, 180));
    const QImage picture = view->grab().toImage();
    for (const QPoint at : {QPoint(160, 1), QPoint(160, 178), QPoint(1, 90), QPoint(318, 90), QPoint(160, 90)}) {
        EXPECT_EQ(picture.pixelColor(at).rgb(), stillColor.rgb()) << at.x() << "," << at.y();
    }
    // The corners are rounded off.
    EXPECT_NE(picture.pixelColor(0, 0).rgb(), stillColor.rgb());
}

}  // namespace
}  // namespace quorvale::testing
