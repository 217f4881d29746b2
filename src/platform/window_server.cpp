// Finding a window of the window server's list by its owner and bounds.
#include "platform/window_server.h"

#include <cmath>

namespace quorvale {

// Picks, among one process's layer 0 entries, the window whose left, top, width and height differ
// least in sum from the frame. There is no upper limit, so even a distant window is returned if it
// is the only candidate.
std::optional<std::uint32_t> nearestWindowNumber(const std::vector<WindowServerEntry>& entries, pid_t pid,
                                                 const Rect& frame) {
    std::optional<std::uint32_t> best;
    double bestScore = 0;
    for (const WindowServerEntry& entry : entries) {
        if (entry.ownerPid != pid || entry.layer != 0) continue;
        const Rect& b = entry.bounds;
        const double score = std::abs(b.minX() - frame.minX()) + std::abs(b.minY() - frame.minY()) +
                             std::abs(b.width() - frame.width()) + std::abs(b.height() - frame.height());
        // Strictly less, so the earlier entry wins a tie.
        if (!best || score < bestScore) {
            best = entry.windowNumber;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace quorvale
