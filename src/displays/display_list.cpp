// The display list: display order, its cache, records for single screens, screen names and usable frames.
#include "displays/display_list.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "displays/display_model_log.h"
#include "logging/logging_service.h"
#include "platform/stable_order.h"

namespace quorvale {

namespace {

// The window server is asked for at most this many displays.
constexpr std::size_t kMaxDisplays = 32;
// Displays whose tops lie less than this many points apart count as one row.
constexpr double kRowTolerance = 10.0;

// The first screen of the list that belongs to the display.
const ScreenInfo* screenOf(const std::vector<ScreenInfo>& screens, std::uint32_t displayId) {
    for (const ScreenInfo& screen : screens) {
        // A screen without a number matches no display. The returned pointer leads into `screens`,
        // so the vector must outlive its use.
        if (screen.number && *screen.number == displayId) return &screen;
    }
    return nullptr;
}

// H of the top-left conversion: the height of the primary screen, 0 without one.
double primaryHeight(const std::vector<ScreenInfo>& screens) {
    // The first screen in the list is taken as the primary one, so the order of the list matters.
    return screens.empty() ? 0 : screens.front().frame.height();
}

Rect toTopLeft(const Rect& frame, double primaryHeight) {
    // Turns a y that grows upward into one that grows downward from the top of the primary screen.
    // With a primary height of 1080, a frame whose top edge is at 1055 gets y 25; one reaching
    // above the primary screen gets a negative y. Width, height and x stay as they are.
    return Rect(frame.minX(), primaryHeight - frame.maxY(), frame.width(), frame.height());
}

}  // namespace

DisplayList::DisplayList(Screens& screens, LoggingService& logger) : screens_(screens), logger_(logger) {}

std::vector<DisplayInfo> DisplayList::getAllDisplays() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(cacheMutex_);
        // The list is copied while the lock is held, so a later dropCache cannot disturb what the
        // caller received.
        if (cachedDisplays_) return *cachedDisplays_;
        // Remembered so that the code below can tell whether dropCache ran while the list was
        // being built.
        generation = cacheGeneration_;
    }
    // Built outside the lock, so that window-system queries never run under it.
    std::optional<std::vector<DisplayInfo>> displays = buildDisplays();
    // A failed query gives an empty list but is not cached, so the next call asks the system
    // again. A successful query that finds no displays is cached like any other.
    if (!displays) return {};
    std::lock_guard lock(cacheMutex_);
    // If the generation has moved on, the list may predate the change that dropped the cache. It
    // still goes to this caller but is not kept for later ones. Two threads may both build a list
    // in the same generation; the later one then simply replaces the earlier.
    if (cacheGeneration_ == generation) cachedDisplays_ = *displays;
    return std::move(*displays);
}

void DisplayList::dropCache() {
    std::lock_guard lock(cacheMutex_);
    cachedDisplays_.reset();
    // Resetting alone would not be enough: a build already under way would store its outdated list
    // afterwards. The new generation number prevents that.
    ++cacheGeneration_;
}

std::optional<std::vector<DisplayInfo>> DisplayList::buildDisplays() {
    std::string error;
    std::optional<std::vector<std::uint32_t>> ids = screens_.activeDisplays(&error);
    if (!ids) {
        logger_.error([&] { return "Failed to get display list: " + error; }, kDisplayModelLogSource);
        return std::nullopt;
    }
    // The cut is made in the system's order, before the displays are sorted.
    if (ids->size() > kMaxDisplays) ids->resize(kMaxDisplays);

    const std::uint32_t mainId = screens_.mainDisplayId();
    std::vector<DisplayInfo> displays;
    displays.reserve(ids->size());
    for (std::uint32_t id : *ids) {
        const Rect bounds = screens_.displayBounds(id);
        const std::vector<ScreenInfo> screens = screens_.screens();
        const ScreenInfo* screen = screenOf(screens, id);
        DisplayInfo info;
        info.id = id;
        info.physicalFrame = bounds;
        info.logicalFrame = bounds;
        // An active display may have no matching screen; it then gets scale 1.0, a general name,
        // and its bounds in place of a visible frame.
        info.scaleFactor = screen ? screen->backingScaleFactor : 1.0;
        info.name = nameOrFallback(id);
        info.visibleFrame = visibleFrameForDisplay(id, bounds);
        info.visibleFrameTopLeft = toTopLeft(info.visibleFrame, primaryHeight(screens));
        info.isMain = id == mainId;
        displays.push_back(std::move(info));
    }
    // comesBefore is not the strict weak ordering that std::sort and std::stable_sort require,
    // because its row tolerance is not transitive. Do not replace stableOrder with either of them.
    stableOrder(displays, &DisplayList::comesBefore);
    return displays;
}

bool DisplayList::comesBefore(const DisplayInfo& a, const DisplayInfo& b) {
    // The main display leads wherever it stands; position matters only among the others.
    if (a.isMain) return true;
    if (b.isMain) return false;
    const Point& pa = a.logicalFrame.origin;
    const Point& pb = b.logicalFrame.origin;
    // Tops 0 and 6 with left edges 1920 and 0 form one row, so the second display comes first.
    // Tops 0 and 10 are already two rows. Rows do not chain: of tops 0, 8 and 16, each
    // neighbouring pair shares a row, but 0 and 16 do not.
    if (std::abs(pa.y - pb.y) < kRowTolerance) return pa.x < pb.x;
    return pa.y < pb.y;
}

std::string DisplayList::nameOrFallback(std::uint32_t displayId) {
    return nameOrFallback(displayId, screens_.screens(), screens_.mainDisplayId());
}

std::string DisplayList::nameOrFallback(std::uint32_t displayId, const std::vector<ScreenInfo>& screens,
                                        std::uint32_t mainId) {
    if (std::optional<std::string> name = localizedDisplayName(displayId, screens)) return *name;
    return displayId == mainId ? "Built-in Display" : "External Display";
}

DisplayInfo DisplayList::displayInfo(const ScreenInfo& screen) {
    return displayInfo(screen, screens_.screens(), screens_.mainDisplayId());
}

DisplayInfo DisplayList::displayInfo(const ScreenInfo& screen, const std::vector<ScreenInfo>& screens,
                                     std::uint32_t mainId) {
    // A screen without a number is recorded under identifier 0.
    const std::uint32_t id = screen.number.value_or(0);
    DisplayInfo info;
    info.id = id;
    info.physicalFrame = screen.frame;
    // Taken over unconverted, unlike the bounds used in buildDisplays, so frames from the two
    // kinds of record must not be compared directly.
    info.logicalFrame = screen.frame;
    info.name = nameOrFallback(id, screens, mainId);
    // The visible frame comes from the matching entry in `screens`, while frame and scale come
    // from `screen` itself. If the list has no such entry, the whole frame counts as usable.
    const ScreenInfo* own = screenOf(screens, id);
    info.visibleFrame = own ? own->visibleFrame : screen.frame;
    info.visibleFrameTopLeft = toTopLeft(info.visibleFrame, primaryHeight(screens));
    info.scaleFactor = screen.backingScaleFactor;
    info.isMain = id == mainId;
    if (info.isMain) {
        logger_.debug([&] { return "Display ID " + std::to_string(id) + " is the main display"; },
                      kDisplayModelLogSource, displayModelWorkspacesCategory());
    }
    return info;
}

std::optional<std::string> DisplayList::localizedDisplayName(std::uint32_t displayId) {
    return localizedDisplayName(displayId, screens_.screens());
}

std::optional<std::string> DisplayList::localizedDisplayName(std::uint32_t displayId,
                                                             const std::vector<ScreenInfo>& screens) {
    // An empty name counts as none, so nameOrFallback supplies its own text for it.
    if (const ScreenInfo* screen = screenOf(screens, displayId); screen && !screen->localizedName.empty()) {
        const std::string& name = screen->localizedName;
        logger_.debug(
            [&] { return "Found localized display name '" + name + "' for display " + std::to_string(displayId); },
            kDisplayModelLogSource);
        return name;
    }
    logger_.debug([&] { return "No display name found for display " + std::to_string(displayId); },
                  kDisplayModelLogSource);
    return std::nullopt;
}

Rect DisplayList::visibleFrameForDisplay(std::uint32_t displayId, const Rect& fallback) {
    const std::vector<ScreenInfo> screens = screens_.screens();
    const ScreenInfo* screen = screenOf(screens, displayId);
    return screen ? screen->visibleFrame : fallback;
}

CoordinateSystem DisplayList::unionOfFrames(const std::vector<DisplayInfo>& displays) {
    Rect bounds = Rect::zero();
    if (!displays.empty()) {
        // Starts from the first display and not from the zero rectangle, so the origin is not
        // drawn in: a lone display at x 1920 keeps bounds that begin at 1920. Meeting the first
        // frame again in the loop changes nothing.
        bounds = displays.front().logicalFrame;
        for (const DisplayInfo& display : displays) bounds = bounds.unionWith(display.logicalFrame);
    }
    return CoordinateSystem{displays, bounds};
}

std::string DisplayList::arrangementType(const CoordinateSystem& system) {
    const std::vector<DisplayInfo>& displays = system.displays;
    // An empty list is labelled this way too, which also keeps the element searches below from
    // returning end iterators.
    if (displays.size() < 2) return "Single Display";
    const auto [minX, maxX] = std::minmax_element(displays.begin(), displays.end(), [](const auto& a, const auto& b) {
        return a.logicalFrame.origin.x < b.logicalFrame.origin.x;
    });
    const auto [minY, maxY] = std::minmax_element(displays.begin(), displays.end(), [](const auto& a, const auto& b) {
        return a.logicalFrame.origin.y < b.logicalFrame.origin.y;
    });
    // Compares how far apart the origins lie; the sizes of the displays play no part. Origins (0,
    // 0) and (1920, 200) spread 1920 against 200 and give "Horizontal". "Mixed" needs exactly
    // equal spreads, as with (0, 0) and (1000, 1000).
    const double spreadX = maxX->logicalFrame.origin.x - minX->logicalFrame.origin.x;
    const double spreadY = maxY->logicalFrame.origin.y - minY->logicalFrame.origin.y;
    if (spreadX > spreadY) return "Horizontal";
    if (spreadX < spreadY) return "Vertical";
    return "Mixed";
}

std::string DisplayList::screenLabel(const ScreenInfo& screen) {
    return screen.number ? "Screen#" + std::to_string(*screen.number) : "Unknown";
}

bool DisplayList::isVerticallyStacked(const std::vector<ScreenInfo>& screens) {
    if (screens.size() < 2) return false;
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const ScreenInfo& screen : screens) frames.push_back(screen.frame);
    // Sorting by the lower y edge makes vertical neighbours adjacent, and only adjacent pairs are
    // compared below. The copied frames are sorted, so the caller's list keeps its order.
    std::stable_sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double overlapEnd = std::min(frames[i - 1].maxX(), frames[i].maxX());
        const double overlapStart = std::max(frames[i - 1].minX(), frames[i].minX());
        // The horizontal ranges must truly overlap. Screens spanning 0 to 1920 and 1920 to 3840
        // only touch: end and start are both 1920, so they do not count as stacked. With ranges 0
        // to 1920 and 500 to 2420 the overlap runs from 500 to 1920, and one such pair is enough.
        if (overlapEnd > overlapStart) return true;
    }
    return false;
}

}  // namespace quorvale
