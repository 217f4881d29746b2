// The demonstration video on a real X server: what the screen shows changes as it plays, and without the video its still frame shows.
#include <QImage>
#include <QTemporaryDir>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "shell/views/looping_video_view.h"
#include "views/fixtures/view_rig.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;
using Showing = LoopingVideoView::Showing;

// A 2 s test pattern with a running counter, 320 x 180, encoded as the
// demonstrations are (VP9 in MP4, no audio), and its first frame:
//   ffmpeg -f lavfi -i testsrc=duration=2:size=320x180:rate=15 -c:v libvpx-vp9
//          -pix_fmt yuv420p -an -movflags +faststart demonstration.mp4
//   ffmpeg -i demonstration.mp4 -frames:v 1 demonstration.png
const fs::path fixtures = fs::path(QUORVALE_TEST_SOURCE_DIR) / "x11" / "views" / "fixtures";
constexpr QSize clipSize(320, 180);

class LoopingVideoX11Test : public X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(folder_.isValid());
        for (const char* extension : {".mp4", ".png"}) {
            fs::copy_file(fixtures / (std::string("demonstration") + extension),
                          folder() / (std::string("snap") + extension));
        }
        rig_ = std::make_unique<ViewRig>(StylerOptions{.compositing = desk_->compositingManagerRuns()});
    }
    void TearDown() override {
        view_.reset();
        rig_.reset();
        X11ViewTest::TearDown();
    }

    fs::path folder() const { return folder_.path().toStdString(); }

    // The view as a window of its own, at the clip's size so that a screen
    // pixel is a pixel of the clip; its place on the root window once mapped.
    QRect showView() {
        view_ = std::make_unique<LoopingVideoView>(*rig_->styler, "snap", folder());
        view_->setFixedSize(clipSize);
        view_->show();
        const auto window = static_cast<xcb_window_t>(view_->winId());
        if (!waitFor([&] { return viewable(window); })) return {};
        return {rootPosition(window), clipSize};
    }

    // What lies well inside the rounded corners.
    static QRect inner(const QRect& place) { return place.adjusted(20, 20, -20, -20); }

    static int distinctColours(const ScreenPixels& pixels, const QRect& area) {
        std::set<std::uint32_t> colours;
        for (int y = area.top(); y <= area.bottom(); y += 4) {
            for (int x = area.left(); x <= area.right(); x += 4) colours.insert(pixels.at({x, y}));
        }
        return static_cast<int>(colours.size());
    }

    static bool differ(const ScreenPixels& a, const ScreenPixels& b, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (a.at({x, y}) != b.at({x, y})) return true;
            }
        }
        return false;
    }

    QTemporaryDir folder_;
    std::unique_ptr<ViewRig> rig_;
    std::unique_ptr<LoopingVideoView> view_;
};

TEST_F(LoopingVideoX11Test, ADemonstrationPlaysOnScreen) {
    const QRect place = showView();
    ASSERT_FALSE(place.isEmpty()) << "the view's window was never mapped";
    // The media pipeline starts on threads of its own; a machine busy with
    // other work may take many seconds over it.
    ASSERT_TRUE(waitFor([&] { return view_->showing() == Showing::video; }, std::chrono::seconds(30)))
        << "no video frame arrived; playback failed: " << view_->playbackFailed();
    const QRect area = inner(place);
    const ScreenPixels first = screen(area);
    ASSERT_TRUE(first.valid());
    // The test pattern is colour bars: a black or blank box shows a few
    // colours at most.
    EXPECT_GT(distinctColours(first, area), 6);

    // The clip's counter moves with every frame; how soon the next one
    // shows is the media pipeline's to say, and a busy machine slows it.
    ScreenPixels second;
    const bool moved = waitFor(
        [&] {
            second = screen(area);
            return second.valid() && differ(first, second, area);
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(second.valid());
    EXPECT_TRUE(moved) << "the picture on screen did not change as the video played";
    EXPECT_GT(distinctColours(second, area), 6);
    EXPECT_EQ(view_->showing(), Showing::video);
    EXPECT_FALSE(view_->playbackFailed());
}

TEST_F(LoopingVideoX11Test, WithoutTheVideoItsStillFrameShows) {
    fs::remove(folder() / "snap.mp4");
    const QImage still =
        QImage(QString::fromStdString((folder() / "snap.png").string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(still.size(), clipSize);
    const QRect place = showView();
    ASSERT_FALSE(place.isEmpty()) << "the view's window was never mapped";
    EXPECT_EQ(view_->showing(), Showing::stillFrame);
    const QRect area = inner(place);
    ScreenPixels shown;
    // The first paint may follow the mapping.
    const bool matches = waitFor([&] {
        shown = screen(area);
        if (!shown.valid()) return false;
        for (int y = area.top(); y <= area.bottom(); y += 3) {
            for (int x = area.left(); x <= area.right(); x += 3) {
                const QPoint at(x, y);
                if (shown.at(at) != (still.pixel(at - place.topLeft()) & 0xFFFFFFU)) return false;
            }
        }
        return true;
    });
    EXPECT_TRUE(matches) << "the screen does not show the still frame";
    EXPECT_FALSE(view_->playbackFailed());
}

}  // namespace
}  // namespace quorvale::testing
