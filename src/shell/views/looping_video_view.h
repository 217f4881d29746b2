// A demonstration of the onboarding pages: a short video from the program's data folder, played muted and looping.
#pragma once

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"

class QLabel;

namespace quorvale {

class DemonstrationPlayer;
class Styler;

// Plays "<name>.mp4" without sound, over and over, from just after it is
// first painted until it is destroyed; a new view starts the video from its
// beginning. The picture fills the view keeping its proportions, cropped
// where it overflows, inside a rounded rectangle.
//
// It is never an empty or black box: until the first video frame arrives,
// and for good once the file cannot be played (a player error, no media
// backend or no demonstration module), it shows the still frame
// "<name>.png" beside the video (its first frame); without a still frame,
// it shows a "Video coming soon" placeholder.
//
// The video plays in the demonstration module (see DemonstrationPlayer),
// loaded at the first demonstration, so that the program neither links nor
// loads Qt Multimedia before one shows, and a player starting never holds
// the main thread: the page is drawn first, with its still frame. The
// frames are painted by the widget itself, each converted once at the size
// it is shown, rather than by a QVideoWidget: Qt 6.4 draws a QVideoWidget in
// a native child window of its own, which neither QWidget::grab nor the
// rounded clip reaches.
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
    // Whether the player gave up on the video: the file is unplayable, or no
    // media backend or demonstration module plays it. Playback is not tried
    // again by this view.
    bool playbackFailed() const { return failed_; }

    QSize sizeHint() const override { return preferredSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildPlaceholder();
    void restyle();
    void play();
    void giveUpPlayback();
    void showCurrent();
    void paintPicture(QPainter& painter, const QImage& picture) const;
    void paintFrame(QPainter& painter, const QImage& frame) const;
    void paintPlaceholderBox(QPainter& painter) const;

    Styler& styler_;
    QImage still_;
    // The placeholder's symbol and text, over the box paintEvent draws.
    QWidget* placeholder_ = nullptr;
    QLabel* placeholderSymbol_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    // The video to play once the view is painted; empty when there is none
    // or it was started.
    std::filesystem::path video_;
    std::unique_ptr<DemonstrationPlayer> player_;
    bool hasFrame_ = false;
    bool failed_ = false;
    Subscription restyled_;
};

}  // namespace quorvale
