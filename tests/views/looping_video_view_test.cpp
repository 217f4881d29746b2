// The demonstration video's fallbacks offscreen: the still frame for a missing or unplayable video, the placeholder with nothing, and the picture filling the view.
#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/views/looping_video_view.h"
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

    // The media pipeline answers on its own threads: its verdict comes as
    // events, waited for with a deadline.
    static bool waitForFailure(const LoopingVideoView& view) {
        const QDeadlineTimer deadline(10000);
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
