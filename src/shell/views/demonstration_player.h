// A demonstration video playing in the demonstration module, the one part of the program that links Qt Multimedia, and how the program loads that module on first use.
#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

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
//
// A media backend may crash or abort the process it plays in, which no
// caller could catch. So before the module is loaded, the program
// "quorvale-demonstration-check" in the same folder plays the first file
// asked for in a process of its own, once per run; the module is loaded,
// and players made, only once that came through (a frame shown, or the
// file turned down, which then fails alone). Until then a player has no
// picture; when it did not (a crash, an abort, no frame within 30 s), every
// player fails, and the notice is told why, once.
// A failed load or check is not tried again. Main thread only.
std::unique_ptr<DemonstrationPlayer> startDemonstration(const std::filesystem::path& file,
                                                        DemonstrationPlayer::Listener listener);

// Told, once, a line for the user when the media stack is found unable to
// play the demonstrations (see startDemonstration). The program says it on
// standard error and in the log; without a notice nothing is said.
void setDemonstrationNotice(std::function<void(const std::string& line)> notice);

}  // namespace quorvale
