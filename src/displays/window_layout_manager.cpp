// The display model: display order, the best display for a frame, normalised frames, display UUIDs, EDID.
#include "displays/window_layout_manager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "logging/logging_service.h"
#include "platform/scheduler.h"
#include "platform/stable_order.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// The window server is asked for at most this many displays.
constexpr std::size_t kMaxDisplays = 32;
// Displays whose tops lie less than this many points apart count as one row.
constexpr double kRowTolerance = 10.0;

const LoggingService::LogCategory& workspacesCategory() {
    static const LoggingService::LogCategory category("workspaces");
    return category;
}

// The first screen of the list that belongs to the display.
const ScreenInfo* screenOf(const std::vector<ScreenInfo>& screens, std::uint32_t displayId) {
    for (const ScreenInfo& screen : screens) {
        if (screen.number && *screen.number == displayId) return &screen;
    }
    return nullptr;
}

// H of the top-left conversion: the height of the primary screen, 0 without one.
double primaryHeight(const std::vector<ScreenInfo>& screens) {
    return screens.empty() ? 0 : screens.front().frame.height();
}

Rect toTopLeft(const Rect& frame, double primaryHeight) {
    return Rect(frame.minX(), primaryHeight - frame.maxY(), frame.width(), frame.height());
}

}  // namespace

WindowLayoutManager::WindowLayoutManager(Screens& screens, LoggingService& logger, const Scheduler* clock)
    : screens_(screens), logger_(logger), clock_(clock) {}

std::vector<DisplayInfo> WindowLayoutManager::getAllDisplays() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(cacheMutex_);
        if (cachedDisplays_) return *cachedDisplays_;
        generation = cacheGeneration_;
    }
    // Built outside the lock, so that window-system queries never run under it.
    std::optional<std::vector<DisplayInfo>> displays = buildDisplays();
    if (!displays) return {};
    std::lock_guard lock(cacheMutex_);
    if (cacheGeneration_ == generation) cachedDisplays_ = *displays;
    return std::move(*displays);
}

void WindowLayoutManager::dropCache() {
    std::lock_guard lock(cacheMutex_);
    cachedDisplays_.reset();
    ++cacheGeneration_;
}

std::optional<std::vector<DisplayInfo>> WindowLayoutManager::buildDisplays() {
    std::string error;
    std::optional<std::vector<std::uint32_t>> ids = screens_.activeDisplays(&error);
    if (!ids) {
        logger_.error([&] { return "Failed to get display list: " + error; }, serviceName);
        return std::nullopt;
    }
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
        info.scaleFactor = screen ? screen->backingScaleFactor : 1.0;
        info.name = nameOrFallback(id);
        info.visibleFrame = visibleFrameForDisplay(id, bounds);
        info.visibleFrameTopLeft = toTopLeft(info.visibleFrame, primaryHeight(screens));
        info.isMain = id == mainId;
        displays.push_back(std::move(info));
    }
    stableOrder(displays, &WindowLayoutManager::comesBefore);
    return displays;
}

bool WindowLayoutManager::comesBefore(const DisplayInfo& a, const DisplayInfo& b) {
    if (a.isMain) return true;
    if (b.isMain) return false;
    const Point& pa = a.logicalFrame.origin;
    const Point& pb = b.logicalFrame.origin;
    if (std::abs(pa.y - pb.y) < kRowTolerance) return pa.x < pb.x;
    return pa.y < pb.y;
}

std::string WindowLayoutManager::nameOrFallback(std::uint32_t displayId) {
    return nameOrFallback(displayId, screens_.screens(), screens_.mainDisplayId());
}

std::string WindowLayoutManager::nameOrFallback(std::uint32_t displayId, const std::vector<ScreenInfo>& screens,
                                                std::uint32_t mainId) {
    if (std::optional<std::string> name = localizedDisplayName(displayId, screens)) return *name;
    return displayId == mainId ? "Built-in Display" : "External Display";
}

DisplayInfo WindowLayoutManager::displayInfo(const ScreenInfo& screen) {
    return displayInfo(screen, screens_.screens(), screens_.mainDisplayId());
}

DisplayInfo WindowLayoutManager::displayInfo(const ScreenInfo& screen, const std::vector<ScreenInfo>& screens,
                                             std::uint32_t mainId) {
    const std::uint32_t id = screen.number.value_or(0);
    DisplayInfo info;
    info.id = id;
    info.physicalFrame = screen.frame;
    info.logicalFrame = screen.frame;
    info.name = nameOrFallback(id, screens, mainId);
    const ScreenInfo* own = screenOf(screens, id);
    info.visibleFrame = own ? own->visibleFrame : screen.frame;
    info.visibleFrameTopLeft = toTopLeft(info.visibleFrame, primaryHeight(screens));
    info.scaleFactor = screen.backingScaleFactor;
    info.isMain = id == mainId;
    if (info.isMain) {
        logger_.debug([&] { return "Display ID " + std::to_string(id) + " is the main display"; }, serviceName,
                      workspacesCategory());
    }
    return info;
}

std::optional<std::string> WindowLayoutManager::localizedDisplayName(std::uint32_t displayId) {
    return localizedDisplayName(displayId, screens_.screens());
}

std::optional<std::string> WindowLayoutManager::localizedDisplayName(std::uint32_t displayId,
                                                                     const std::vector<ScreenInfo>& screens) {
    if (const ScreenInfo* screen = screenOf(screens, displayId); screen && !screen->localizedName.empty()) {
        const std::string& name = screen->localizedName;
        logger_.debug(
            [&] { return "Found localized display name '" + name + "' for display " + std::to_string(displayId); },
            serviceName);
        return name;
    }
    logger_.debug([&] { return "No display name found for display " + std::to_string(displayId); }, serviceName);
    return std::nullopt;
}

Rect WindowLayoutManager::visibleFrameForDisplay(std::uint32_t displayId, const Rect& fallback) {
    const std::vector<ScreenInfo> screens = screens_.screens();
    const ScreenInfo* screen = screenOf(screens, displayId);
    return screen ? screen->visibleFrame : fallback;
}

CoordinateSystem WindowLayoutManager::unionOfFrames(const std::vector<DisplayInfo>& displays) {
    Rect bounds = Rect::zero();
    if (!displays.empty()) {
        bounds = displays.front().logicalFrame;
        for (const DisplayInfo& display : displays) bounds = bounds.unionWith(display.logicalFrame);
    }
    return CoordinateSystem{displays, bounds};
}

std::string WindowLayoutManager::arrangementType(const CoordinateSystem& system) {
    const std::vector<DisplayInfo>& displays = system.displays;
    if (displays.size() < 2) return "Single Display";
    const auto [minX, maxX] = std::minmax_element(displays.begin(), displays.end(), [](const auto& a, const auto& b) {
        return a.logicalFrame.origin.x < b.logicalFrame.origin.x;
    });
    const auto [minY, maxY] = std::minmax_element(displays.begin(), displays.end(), [](const auto& a, const auto& b) {
        return a.logicalFrame.origin.y < b.logicalFrame.origin.y;
    });
    const double spreadX = maxX->logicalFrame.origin.x - minX->logicalFrame.origin.x;
    const double spreadY = maxY->logicalFrame.origin.y - minY->logicalFrame.origin.y;
    if (spreadX > spreadY) return "Horizontal";
    if (spreadX < spreadY) return "Vertical";
    return "Mixed";
}

std::string WindowLayoutManager::screenLabel(const ScreenInfo& screen) {
    return screen.number ? "Screen#" + std::to_string(*screen.number) : "Unknown";
}

bool WindowLayoutManager::isVerticallyStacked(const std::vector<ScreenInfo>& screens) {
    if (screens.size() < 2) return false;
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const ScreenInfo& screen : screens) frames.push_back(screen.frame);
    std::stable_sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double overlapEnd = std::min(frames[i - 1].maxX(), frames[i].maxX());
        const double overlapStart = std::max(frames[i - 1].minX(), frames[i].minX());
        if (overlapEnd > overlapStart) return true;
    }
    return false;
}

// --- frame normalisation ---

std::optional<DisplayInfo> WindowLayoutManager::findBestDisplay(const Rect& windowFrame) {
    const std::vector<DisplayInfo> displays = getAllDisplays();
    logger_.debug([&] { return "Finding best display for window frame: " + windowFrame.description(); }, serviceName,
                  workspacesCategory());

    std::optional<DisplayInfo> best;
    if (auto main = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.isMain; });
        main != displays.end()) {
        best = *main;
    }
    double bestRatio = 0;
    const double windowArea = windowFrame.width() * windowFrame.height();
    for (const DisplayInfo& display : displays) {
        if (display.logicalFrame.contains(windowFrame)) return display;
        double ratio = 0;
        if (windowArea > 0) {
            const Rect overlap = windowFrame.intersection(display.logicalFrame);
            if (!overlap.isNull()) ratio = overlap.area() / windowArea;
        }
        if (ratio > bestRatio) {
            best = display;
            bestRatio = ratio;
        }
    }
    return best;
}

WindowLayoutManager::NormalizationResult WindowLayoutManager::normalizeFrame(
    const Rect& windowFrame, const DisplayInfo& display, const std::optional<std::string>& appName,
    const std::optional<std::string>& bundleID, const std::optional<std::string>& windowTitle) {
    const Rect& usable = display.visibleFrameTopLeft;
    const double dx = windowFrame.minX() - usable.minX();
    const double dy = windowFrame.minY() - usable.minY();
    const Rect fractions(dx / usable.width(), dy / usable.height(), windowFrame.width() / usable.width(),
                         windowFrame.height() / usable.height());

    NormalizationResult result;
    result.originalFrame = windowFrame;
    result.displayFrame = display.logicalFrame;
    result.displayVisibleFrame = display.visibleFrame;
    result.scaleFactor = display.scaleFactor;
    result.isMain = display.isMain;
    result.dx = dx;
    result.dy = dy;
    result.appName = appName;
    result.bundleID = bundleID;
    result.windowTitle = windowTitle;

    // A usable area without width or height has no fractions: dividing by it
    // gives infinities or NaN, and a single such number in a saved workspace
    // makes every later save of the workspace list fail. The frame stays
    // absolute and the window is tied to no display.
    const bool finite = std::isfinite(fractions.x()) && std::isfinite(fractions.y()) &&
                        std::isfinite(fractions.width()) && std::isfinite(fractions.height());
    if (!finite) {
        result.normalizedFrame = windowFrame;
        logger_.warning(
            [&] {
                return "Cannot normalize window frame " + windowFrame.description() + " on display " +
                       std::to_string(display.id) + ": usable area " + usable.description() +
                       " has no size; keeping the absolute frame";
            },
            serviceName, workspacesCategory());
        return result;
    }
    result.normalizedFrame = fractions;
    result.displayID = display.id;

    logger_.debug(
        [&] {
            const std::string normalizedY = formatNumber(dy / usable.height());
            std::string m;
            m += "appName: " + appName.value_or("unknown") + "\n";
            m += "display.visibleFrameTopLeft: " + usable.description() + "\n";
            m += "windowFrame: " + windowFrame.description() + "\n";
            m += "windowFrame.minY: " + formatNumber(windowFrame.minY()) + "\n";
            m += "windowFrame.minX: " + formatNumber(windowFrame.minX()) + "\n";
            m += "usableFrame.minY: " + formatNumber(usable.minY()) + "\n";
            m += "usableFrame.minX: " + formatNumber(usable.minX()) + "\n";
            m += "dx: " + formatNumber(dx) + "\n";
            m += "adjustedY: " + formatNumber(dy) + "\n";
            m += "normalizedY: " + normalizedY + "\n";
            m += "FORMULA FOR DX: windowFrame.minX - usableFrame.minX\n";
            m += "FORMULA FOR ADJUSTED Y: windowFrame.minY - usableFrame.minY\n";
            m += "FORMULA FOR NORMALIZED Y: adjustedY / usableFrame.height\n";
            m += "RESULT DX: " + formatNumber(dx) + "\n";
            m += "RESULT ADJUSTED Y: " + formatNumber(dy) + "\n";
            m += "RESULT NORMALIZED Y: " + normalizedY;
            return m;
        },
        serviceName, workspacesCategory());
    return result;
}

Rect WindowLayoutManager::denormalizeFrame(const Rect& normalizedFrame, const DisplayInfo& display) {
    const Rect& usable = display.visibleFrameTopLeft;
    Rect result(usable.minX() + normalizedFrame.minX() * usable.width(),
                usable.minY() + normalizedFrame.minY() * usable.height(), normalizedFrame.width() * usable.width(),
                normalizedFrame.height() * usable.height());
    const auto isFinite = [](const Rect& r) {
        return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
    };
    // A frame that is not finite cannot be placed, and would poison whatever
    // stores it; the usable area is the one place that is surely on screen.
    if (!isFinite(result)) {
        logger_.warning(
            [&] {
                return "Cannot denormalize frame " + normalizedFrame.description() + " on display " +
                       std::to_string(display.id) + ": the result is not finite; using the usable area";
            },
            serviceName, workspacesCategory());
        result = isFinite(usable) ? usable : Rect::zero();
    }

    logger_.debug(
        [&] {
            std::string rule;
            for (int i = 0; i < 73; ++i) rule += "─";
            std::string m;
            m += "┌" + rule + "\n";
            m += "│ DENORMALIZE FRAME\n";
            m += "├" + rule + "\n";
            m += "│ NORMALIZED FRAME:\n";
            m += "│ - X: " + formatNumber(normalizedFrame.minX()) + ", Y: " + formatNumber(normalizedFrame.minY()) +
                 ", Width: " + formatNumber(normalizedFrame.width()) +
                 ", Height: " + formatNumber(normalizedFrame.height()) + "\n";
            m += "│\n";
            m += "│ DISPLAY INFO:\n";
            m += "│ - ID: " + std::to_string(display.id) + "\n";
            m += std::string("│ - IS MAIN: ") + (display.isMain ? "true" : "false") + "\n";
            m += "│ - USABLE FRAME: " + usable.description() + "\n";
            m += "│\n";
            m += "│ DENORMALIZED FRAME:\n";
            m += "│ - X: " + formatNumber(result.x()) + ", Y: " + formatNumber(result.y()) +
                 ", Width: " + formatNumber(result.width()) + ", Height: " + formatNumber(result.height()) + "\n";
            m += "└" + rule;
            return m;
        },
        serviceName, workspacesCategory());
    return result;
}

std::optional<DisplayInfo> WindowLayoutManager::findDisplayInfoByUUID(const Uuid& uuid) {
    const std::vector<DisplayInfo> displays = getAllDisplays();
    const std::string text = uuid.uuidString();
    logger_.debug([&] { return "Finding display for UUID: " + text; }, serviceName, workspacesCategory());
    for (const DisplayInfo& display : displays) {
        if (uuidForDisplay(display.id) == uuid) {
            logger_.debug(
                [&] { return "Found matching display with ID: " + std::to_string(display.id) + " for UUID: " + text; },
                serviceName, workspacesCategory());
            return display;
        }
    }
    logger_.debug([&] { return "No matching display found for UUID: " + text + ", using main display as fallback"; },
                  serviceName, workspacesCategory());
    const auto main = std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.isMain; });
    if (main == displays.end()) return std::nullopt;
    return *main;
}

// --- display identity ---

namespace {

// The registry properties that may hold a display's EDID, in the order they
// are tried.
constexpr std::array<const char*, 4> kEdidPropertyNames = {"EDID", "DisplayEDID", "AAPL,DisplayEDID", "IODisplayEDID"};
constexpr std::size_t kEdidBaseBlockSize = 128;
constexpr std::array<std::uint8_t, 8> kEdidHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool isEdidBaseBlock(const std::vector<std::uint8_t>& blob) {
    return blob.size() >= kEdidBaseBlockSize && std::equal(kEdidHeader.begin(), kEdidHeader.end(), blob.begin());
}

// The identifier in "%08x" form, built into the text of a version-4 UUID.
std::string fallbackUuidText(std::uint32_t displayId) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(displayId));
    const std::string hex(buf);
    std::string padded = hex;
    padded.resize(12, '0');
    return hex.substr(0, 8) + "-" + hex.substr(0, 4) + "-4" + hex.substr(0, 3) + "-a" + hex.substr(0, 3) + "-" + padded;
}

}  // namespace

Uuid WindowLayoutManager::uuidForDisplay(std::uint32_t displayId) {
    return uuidForDisplay(displayId, screens_.displayHardware(displayId));
}

Uuid WindowLayoutManager::uuidForDisplay(std::uint32_t displayId, const DisplayHardware& hardware) {
    if (hardware.uuid) {
        if (std::optional<Uuid> uuid = Uuid::parse(*hardware.uuid)) {
            logger_.debug(
                [&] {
                    return "Using persistent UUID for display ID: " + std::to_string(displayId) + " -> " +
                           uuid->uuidString();
                },
                serviceName, workspacesCategory());
            return *uuid;
        }
    }
    const std::string text = fallbackUuidText(displayId);
    logger_.debug(
        [&] {
            return "Creating consistent UUID for display ID: " + std::to_string(displayId) + " -> " +
                   text::uppercased(text);
        },
        serviceName, workspacesCategory());
    if (std::optional<Uuid> uuid = Uuid::parse(text)) return *uuid;
    const Uuid random = Uuid::random();
    logger_.warning(
        [&] {
            return "Failed to create UUID from string: " + text::uppercased(text) +
                   ", using random UUID instead: " + random.uuidString();
        },
        serviceName, workspacesCategory());
    return random;
}

Uuid WindowLayoutManager::fallbackDisplayUuid(std::uint32_t displayId) {
    // Hexadecimal digits throughout, so the text always parses.
    return Uuid::parse(fallbackUuidText(displayId)).value_or(Uuid());
}

std::optional<Size> WindowLayoutManager::physicalSize(std::uint32_t displayId) {
    return physicalSize(displayId, screens_.displayHardware(displayId));
}

std::optional<Size> WindowLayoutManager::physicalSize(std::uint32_t displayId, const DisplayHardware& hardware) {
    const Size size = hardware.physicalSize;
    const std::string dimensions =
        std::to_string(displayId) + ": " + formatNumber(size.width) + "x" + formatNumber(size.height) + "mm";
    if (size.width > 0 && size.height > 0) {
        logger_.debug([&] { return "Physical dimensions for display " + dimensions; }, serviceName);
        return size;
    }
    logger_.debug([&] { return "No valid physical dimensions for display " + dimensions; }, serviceName);
    return std::nullopt;
}

std::optional<std::string> WindowLayoutManager::persistentUUID(std::uint32_t displayId) {
    return persistentUUID(displayId, screens_.displayHardware(displayId));
}

std::optional<std::string> WindowLayoutManager::persistentUUID(std::uint32_t displayId,
                                                               const DisplayHardware& hardware) {
    // Unreadable text counts as no UUID, as in uuidForDisplay, so that the
    // two never disagree about a display.
    const std::optional<Uuid> uuid = hardware.uuid ? Uuid::parse(*hardware.uuid) : std::nullopt;
    if (!uuid) {
        logger_.debug([&] { return "No persistent UUID available for display " + std::to_string(displayId); },
                      serviceName);
        return std::nullopt;
    }
    std::string text = uuid->uuidString();
    logger_.debug([&] { return "Retrieved persistent UUID for display " + std::to_string(displayId) + ": " + text; },
                  serviceName);
    return text;
}

std::optional<std::vector<std::uint8_t>> WindowLayoutManager::edidData(std::uint32_t displayId) {
    return edidData(displayId, screens_.displayHardware(displayId));
}

std::optional<std::vector<std::uint8_t>> WindowLayoutManager::edidData(std::uint32_t displayId,
                                                                       const DisplayHardware& hardware) {
    if (!hardware.edidProperties) {
        logger_.debug([] { return std::string("Failed to get IODisplayConnect services"); }, serviceName);
        return std::nullopt;
    }
    for (const char* name : kEdidPropertyNames) {
        const auto it = hardware.edidProperties->find(name);
        if (it != hardware.edidProperties->end() && isEdidBaseBlock(it->second)) {
            logger_.debug([&] { return "Successfully extracted EDID data for display " + std::to_string(displayId); },
                          serviceName);
            return it->second;
        }
    }
    logger_.debug(
        [&] {
            return "No EDID data found for display " + std::to_string(displayId) + " - using fallback identification";
        },
        serviceName);
    return std::nullopt;
}

std::optional<std::string> WindowLayoutManager::hardwareSerial(std::uint32_t displayId) {
    return hardwareSerial(displayId, screens_.displayHardware(displayId));
}

std::optional<std::string> WindowLayoutManager::hardwareSerial(std::uint32_t displayId,
                                                               const DisplayHardware& hardware) {
    const std::uint32_t systemSerial = hardware.serialNumber;
    if (systemSerial != 0) {
        logger_.debug(
            [&] {
                return "Retrieved CG serial number for display " + std::to_string(displayId) + ": " +
                       std::to_string(systemSerial);
            },
            serviceName);
        return std::to_string(systemSerial);
    }
    const std::optional<std::vector<std::uint8_t>> edid = edidData(displayId, hardware);
    const std::uint32_t edidSerial = edid ? edidSerialNumber(*edid) : 0;
    if (edidSerial == 0) {
        logger_.debug([&] { return "No serial number available for display " + std::to_string(displayId); },
                      serviceName);
        return std::nullopt;
    }
    logger_.debug(
        [&] {
            return "Retrieved EDID serial number for display " + std::to_string(displayId) + ": " +
                   std::to_string(edidSerial);
        },
        serviceName);
    return std::to_string(edidSerial);
}

std::optional<std::string> WindowLayoutManager::edidFingerprint(std::uint32_t displayId) {
    return edidFingerprint(displayId, screens_.displayHardware(displayId));
}

std::optional<std::string> WindowLayoutManager::edidFingerprint(std::uint32_t displayId,
                                                                const DisplayHardware& hardware) {
    const std::optional<std::vector<std::uint8_t>> edid = edidData(displayId, hardware);
    if (!edid) return std::nullopt;
    return edidFingerprintOf(*edid);
}

std::uint32_t WindowLayoutManager::edidSerialNumber(const std::vector<std::uint8_t>& edid) {
    if (edid.size() < 16) return 0;
    return static_cast<std::uint32_t>(edid[12]) | static_cast<std::uint32_t>(edid[13]) << 8 |
           static_cast<std::uint32_t>(edid[14]) << 16 | static_cast<std::uint32_t>(edid[15]) << 24;
}

std::string WindowLayoutManager::edidFingerprintOf(const std::vector<std::uint8_t>& edid) {
    // FNV-1a over the identity bytes (manufacturer, product, serial): fixed
    // constants, so a display keeps its fingerprint from run to run, which a
    // library hash does not promise.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 8; i < 16 && i < edid.size(); ++i) {
        hash ^= edid[i];
        hash *= 0x100000001b3ULL;
    }
    // The hash read as a signed number; the low 32 bits of its magnitude.
    const bool negative = (hash >> 63) != 0;
    const std::uint64_t magnitude = negative ? ~hash + 1 : hash;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(magnitude & 0xffffffffULL));
    return buf;
}

Rect WindowLayoutManager::virtualBounds(const std::vector<DisplayInfo>& displays) {
    if (displays.empty()) return Rect::zero();
    double minX = displays.front().logicalFrame.minX();
    double minY = displays.front().logicalFrame.minY();
    double maxX = displays.front().logicalFrame.maxX();
    double maxY = displays.front().logicalFrame.maxY();
    for (const DisplayInfo& display : displays) {
        minX = std::min(minX, display.logicalFrame.minX());
        minY = std::min(minY, display.logicalFrame.minY());
        maxX = std::max(maxX, display.logicalFrame.maxX());
        maxY = std::max(maxY, display.logicalFrame.maxY());
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// --- arrangements ---

DisplayFingerprint WindowLayoutManager::makeFingerprint(const DisplayInfo& display, const Rect& bounds,
                                                        const DisplayHardware& hardware) {
    DisplayFingerprint fingerprint;
    fingerprint.resolution = display.logicalFrame.size;
    fingerprint.physicalSize = physicalSize(display.id, hardware);
    fingerprint.scaleFactor = display.scaleFactor;
    fingerprint.colorSpace = hardware.colorSpaceName;
    fingerprint.isBuiltIn = hardware.isBuiltIn;
    fingerprint.relativePosition =
        Point{display.logicalFrame.midX() - bounds.midX(), display.logicalFrame.midY() - bounds.midY()};
    fingerprint.name = display.name;
    fingerprint.persistentUUID = persistentUUID(display.id, hardware);
    fingerprint.hardwareSerial = hardwareSerial(display.id, hardware);
    fingerprint.edidFingerprint = edidFingerprint(display.id, hardware);
    return fingerprint;
}

DisplayArrangementInfo WindowLayoutManager::captureCurrentDisplayArrangement() {
    const std::vector<DisplayInfo> displays = getAllDisplays();
    // Each display's hardware is asked for once: the fingerprint, the main
    // display's and the UUID all come from the same answer, so they cannot
    // disagree, and the window system is spared repeated queries.
    std::vector<DisplayHardware> hardware;
    hardware.reserve(displays.size());
    for (const DisplayInfo& display : displays) hardware.push_back(screens_.displayHardware(display.id));
    return captureArrangement(displays, hardware).arrangement;
}

WindowLayoutManager::CapturedArrangement WindowLayoutManager::captureArrangement(
    const std::vector<DisplayInfo>& displays, const std::vector<DisplayHardware>& hardware) {
    const Rect bounds = virtualBounds(displays);
    CapturedArrangement captured;
    DisplayArrangementInfo& arrangement = captured.arrangement;
    std::map<std::string, double> heights;
    const DisplayHardware none;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const DisplayInfo& display = displays[i];
        const DisplayHardware& own = i < hardware.size() ? hardware[i] : none;
        arrangement.displayFingerprints.push_back(makeFingerprint(display, bounds, own));
        captured.stableIdentifiers.push_back(arrangement.displayFingerprints.back().stableIdentifier());
        if (display.isMain && !arrangement.mainDisplayFingerprint) {
            arrangement.mainDisplayFingerprint = arrangement.displayFingerprints.back();
            captured.mainIndex = i;
        }
        heights[uuidForDisplay(display.id, own).uuidString()] = display.logicalFrame.height();
    }
    arrangement.arrangementFingerprint =
        makeArrangementFingerprint(arrangement.displayFingerprints, captured.stableIdentifiers);
    arrangement.monitorDisplayHeights = std::move(heights);
    arrangement.createdAt = clock_ ? clock_->wallNow() : Date::fromSystemClock(std::chrono::system_clock::now());

    logger_.info(
        [&] {
            std::string identifiers;
            for (const std::string& identifier : captured.stableIdentifiers) {
                if (!identifiers.empty()) identifiers += ", ";
                identifiers += "\"" + identifier + "\"";
            }
            // "2025-03-14T09:26:53Z" -> "2025-03-14 09:26:53 +0000"
            const std::string iso = iso8601(arrangement.createdAt);
            const std::string timestamp = iso.substr(0, 10) + " " + iso.substr(11, 8) + " +0000";
            std::string m = "CAPTURED DISPLAY ARRANGEMENT:\n";
            m += "- Total displays: " + std::to_string(arrangement.displayFingerprints.size()) + "\n";
            m += "- Main display: " +
                 (captured.mainIndex ? captured.stableIdentifiers[*captured.mainIndex] : std::string("none")) + "\n";
            m += "- Display fingerprints: [" + identifiers + "]\n";
            m += "- Arrangement fingerprint: " + arrangement.arrangementFingerprint + "\n";
            m += "- Timestamp: " + timestamp;
            return m;
        },
        serviceName, workspacesCategory());
    return captured;
}

std::string WindowLayoutManager::makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints) {
    std::vector<std::string> identifiers;
    identifiers.reserve(fingerprints.size());
    for (const DisplayFingerprint& fingerprint : fingerprints) identifiers.push_back(fingerprint.stableIdentifier());
    return makeArrangementFingerprint(fingerprints, identifiers);
}

std::string WindowLayoutManager::makeArrangementFingerprint(const std::vector<DisplayFingerprint>& fingerprints,
                                                            const std::vector<std::string>& stableIdentifiers) {
    struct Entry {
        const std::string* identifier;
        // Plain ASCII is its own NFC form; only other text needs the normaliser.
        bool ascii;
        std::string nfcKey;
        bool isBuiltIn;
        // NFC, so that UTF-8 byte order is scalar order.
        const std::string& sortKey() const { return ascii ? *identifier : nfcKey; }
    };
    std::vector<Entry> entries;
    const std::size_t count = std::min(fingerprints.size(), stableIdentifiers.size());
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& identifier = stableIdentifiers[i];
        const bool ascii = std::all_of(identifier.begin(), identifier.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        entries.push_back({&identifier, ascii, ascii ? std::string() : text::nfc(identifier), fingerprints[i].isBuiltIn});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sortKey() < b.sortKey(); });

    std::string joined;
    for (const Entry& entry : entries) {
        if (&entry != &entries.front()) joined += "|";
        joined += *entry.identifier;
    }
    std::string primary = "none";
    if (!entries.empty()) {
        const auto builtIn = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.isBuiltIn; });
        primary = builtIn != entries.end() ? *builtIn->identifier : *entries.front().identifier;
    }
    return std::to_string(entries.size()) + ":" + primary + ":" + joined;
}

namespace {

// How alike two lengths are: 1 when equal, falling to 0 as one reaches
// twice the other; 0 when either is not positive.
double dimensionSimilarity(double a, double b) {
    if (!(a > 0 && b > 0)) return 0;
    return std::max(0.0, 1.0 - std::abs(a - b) / std::max(a, b));
}

double sizeSimilarity(const Size& a, const Size& b) {
    return (dimensionSimilarity(a.width, b.width) + dimensionSimilarity(a.height, b.height)) / 2;
}

double nameSimilarity(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return 0;
    const std::string left = text::lowercased(text::trimmed(*a));
    const std::string right = text::lowercased(text::trimmed(*b));
    if (left.empty() || right.empty()) return 0;
    if (left == right) return 0.10;
    if (left.find(right) != std::string::npos || right.find(left) != std::string::npos) return 0.06;
    return 0;
}

}  // namespace

float WindowLayoutManager::similarityScore(const DisplayFingerprint& saved, const DisplayFingerprint& current) {
    if (saved.isBuiltIn != current.isBuiltIn) return 0;
    const auto aspectOf = [](const Size& s) { return s.width / std::max(s.height, 1.0); };

    const auto resolution = static_cast<float>(sizeSimilarity(saved.resolution, current.resolution));
    const auto aspect = static_cast<float>(
        std::max(0.0, 1.0 - std::abs(aspectOf(saved.resolution) - aspectOf(current.resolution)) / 1.5));
    const auto scale = static_cast<float>(std::max(0.0, 1.0 - std::abs(saved.scaleFactor - current.scaleFactor)));
    const double distance = std::hypot(saved.relativePosition.x - current.relativePosition.x,
                                       saved.relativePosition.y - current.relativePosition.y);
    const auto position = static_cast<float>(std::max(0.0, 1.0 - distance / 5000.0));
    const auto name = static_cast<float>(nameSimilarity(saved.name, current.name));
    const auto physical = static_cast<float>(
        saved.physicalSize && current.physicalSize ? sizeSimilarity(*saved.physicalSize, *current.physicalSize) : 0.0);

    const float score =
        0.30f * resolution + 0.20f * aspect + 0.15f * scale + 0.20f * position + name + 0.05f * physical;
    return std::clamp(score, 0.0f, 1.0f);
}

std::map<Uuid, Uuid> WindowLayoutManager::createDisplayMigrationMap(
    const std::vector<Uuid>& missingUuids, const std::set<Uuid>& presentUuids, const DisplayArrangementInfo& saved,
    const DisplayArrangementInfo& current, const std::vector<Uuid>& currentDisplayUuids, float minimumScore) {
    if (missingUuids.empty()) return {};
    if (current.displayFingerprints.size() != currentDisplayUuids.size()) {
        logger_.warning(
            [] {
                return std::string(
                    "createDisplayMigrationMap: fingerprint/display UUID count mismatch; skipping migration");
            },
            serviceName, workspacesCategory());
        return {};
    }

    struct Pairing {
        std::size_t savedIndex;
        std::size_t currentIndex;
        float score;
    };
    std::vector<Pairing> candidates;
    for (std::size_t s = 0; s < saved.displayFingerprints.size(); ++s) {
        for (std::size_t c = 0; c < current.displayFingerprints.size(); ++c) {
            const float score = similarityScore(saved.displayFingerprints[s], current.displayFingerprints[c]);
            if (score > minimumScore) candidates.push_back({s, c, score});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Pairing& a, const Pairing& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.savedIndex != b.savedIndex) return a.savedIndex < b.savedIndex;
        return a.currentIndex < b.currentIndex;
    });

    struct Choice {
        Uuid uuid;
        std::string text;
        float score;
    };
    std::vector<Choice> chosen;
    std::set<std::size_t> usedSaved;
    std::set<std::size_t> usedCurrent;
    for (const Pairing& pairing : candidates) {
        if (usedSaved.count(pairing.savedIndex) || usedCurrent.count(pairing.currentIndex)) continue;
        usedSaved.insert(pairing.savedIndex);
        usedCurrent.insert(pairing.currentIndex);
        const Uuid& uuid = currentDisplayUuids[pairing.currentIndex];
        // A display that is still connected keeps serving its own windows.
        if (presentUuids.count(uuid)) continue;
        chosen.push_back({uuid, uuid.uuidString(), pairing.score});
    }
    if (chosen.empty()) return {};

    std::sort(chosen.begin(), chosen.end(), [](const Choice& a, const Choice& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.text < b.text;
    });
    std::vector<std::pair<std::string, Uuid>> missing;
    missing.reserve(missingUuids.size());
    for (const Uuid& uuid : missingUuids) missing.emplace_back(uuid.uuidString(), uuid);
    std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::map<Uuid, Uuid> map;
    for (std::size_t i = 0; i < missing.size() && i < chosen.size(); ++i) map[missing[i].second] = chosen[i].uuid;
    return map;
}

}  // namespace quorvale
