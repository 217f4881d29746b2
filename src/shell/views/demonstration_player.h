// A demonstration video playing in the demonstration module, the one part of the program that links Qt Multimedia, and how the program loads that module on first use.
#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <functional>
#include <memory>

namespace quorvale {

// One video playing, muted and looping, from the moment it is made until it
// is destroyed. The media player starts, decodes and stops on a thread of
// the module's own, so that a player starting (the media backend's first
// set-up included) or stopping never holds the main thread; the main thread
// only hears of each new frame, and converts those it paints.
//
// This header is all the module and the program share: Qt Core and Gui
// types only, nothing of Qt Multimedia.
//
// Main thread only.
class DemonstrationPlayer {
public:
    struct Listener {
        // A new frame can be drawn.
        std::function<void()> frameArrived;
        // The file cannot be played (unplayable, no media backend); nothing
        // follows. Never called from within the player's own constructor.
        std::function<void()> failed;
    };

    virtual ~DemonstrationPlayer() = default;

    // The newest frame as an RGB32 picture of `size` (device pixels): its
    // middle, cropped to the proportions of `size`, scaled to fill it. Null
    // before the first frame. Each frame is converted once per size, so that
    // frames nobody paints cost no conversion.
    virtual QImage picture(QSize size) = 0;
};

// What the module exports under `demonstrationEntryPoint`: a player for
// `file`, which the caller owns.
using StartDemonstration = DemonstrationPlayer* (*)(const char* file, DemonstrationPlayer::Listener listener);
inline constexpr const char* demonstrationEntryPoint = "quorvale_start_demonstration";

// Plays `file` through the demonstration module, which is loaded the first
// time from the program's folder of modules:
//   <executable's folder>/../lib/quorvale   installed, <prefix>/bin/quorvale
//   <executable's folder>/lib/quorvale      a build tree
// Null when the module cannot be loaded (the caller then shows what it
// shows without the video); a load that failed is not tried again.
// Main thread only.
std::unique_ptr<DemonstrationPlayer> startDemonstration(const std::filesystem::path& file,
                                                        DemonstrationPlayer::Listener listener);

}  // namespace quorvale
