// A demonstration of the onboarding pages: a short video from the program's data folder, played muted and looping.
#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/published.h"

class QLabel;
class QMediaPlayer;
class QVideoSink;

namespace quorvale {

class Styler;

// Plays "<name>.mp4" without sound, over and over, from the moment it is
// made until it is destroyed; a new view starts the video from its
// beginning. The picture fills the view keeping its proportions, cropped
// where it overflows, inside a rounded rectangle.
//
// It is never an empty or black box: until the first video frame arrives,
// and for good once the file cannot be played (a player error, no media
// backend), it shows the still frame "<name>.png" beside the video (its
// first frame); without a still frame, it shows a "Video coming soon"
// placeholder.
//
// The frames are painted by the widget itself from a video sink rather than
// by a QVideoWidget: Qt 6.4 draws a QVideoWidget in a native child window of
// its own, which neither QWidget::grab nor the rounded clip reaches.
//
// Main thread only.
class LoopingVideoView final : public QWidget {
public:
    static constexpr int cornerRadius = 14;
    // The largest a page shows it, at 16:9.
    static constexpr QSize preferredSize{600, 338};

    enum class Showing { video, stillFrame, placeholder };

    // The demonstration `name` ("snap", "drag-snap", "workspaces",
    // "layouts") from the program's installed folder of demonstrations.
    LoopingVideoView(Styler& styler, const std::string& name, QWidget* parent = nullptr);
    // From `folder`; none: there is no folder, so the placeholder shows.
    LoopingVideoView(Styler& styler, const std::string& name, const std::optional<std::filesystem::path>& folder,
                     QWidget* parent = nullptr);
    ~LoopingVideoView() override;

    // Where the program's demonstrations are installed: "onboarding" in the
    // program's data folder (AppPaths::dataFolder); none without one.
    static std::optional<std::filesystem::path> installedFolder();

    Showing showing() const;
    // Whether the player gave up on the video: the file is unplayable or no
    // media backend plays it. Playback is not tried again by this view.
    bool playbackFailed() const { return failed_; }

    QSize sizeHint() const override { return preferredSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPlaceholder();
    void restyle();
    void play(const std::filesystem::path& file);
    void giveUpPlayback();
    void showCurrent();
    void paintPicture(QPainter& painter, const QImage& picture) const;
    void paintPlaceholderBox(QPainter& painter) const;

    Styler& styler_;
    QImage still_;
    // The placeholder's symbol and text, over the box paintEvent draws.
    QWidget* placeholder_ = nullptr;
    QLabel* placeholderSymbol_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    QMediaPlayer* player_ = nullptr;
    QVideoSink* sink_ = nullptr;
    QVideoFrame frame_;
    bool failed_ = false;
    Subscription restyled_;
};

}  // namespace quorvale
