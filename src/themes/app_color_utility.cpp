// A readable foreground, and per-window colours from a keyed hash of the app and frame, cached per run.
#include "themes/app_color_utility.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <shared_mutex>

#include "themes/color_arithmetic.h"

namespace quorvale {

namespace {

// Moves a foreground that is too close to its background toward black or white, and gives each
// window a vivid colour computed from its identifier and frame. A colour request rounds the frame,
// builds a text key and looks it up under a shared lock. On a miss the identifier and numbers are
// hashed, digits of the hash become hue, saturation and brightness, and the result is stored under
// an exclusive lock. The hash key and the colour store last for the whole process and are shared
// by its threads.
double toTenths(double value) { return std::round(value * 10.0) / 10.0; }

struct Numbers {
    double x, y, w, h;
};

Numbers numbersOf(const Rect& frame) {
    // Rounding keeps tiny frame jitter from changing the colour: x 10.04 becomes 10.0, 10.06
    // becomes 10.1. A width of -200 counts as 200, but the origin is not shifted to match.
    return {toTenths(frame.origin.x), toTenths(frame.origin.y), toTenths(std::fabs(frame.size.width)),
            toTenths(std::fabs(frame.size.height))};
}

// SplitMix64's finaliser: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t processKey() {
    // Drawn once, at the first call; a second draw would break the match between equal windows
    // within a run.
    static const std::uint64_t key = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return key;
}

std::int64_t keyedHash(std::string_view identifier, const Numbers& n) {
    std::uint64_t h = mix(processKey());
    for (const unsigned char c : identifier) h = mix(h ^ c);
    // The length marks where the identifier ends and the frame numbers begin.
    h = mix(h ^ identifier.size());
    for (double value : {n.x, n.y, n.w, n.h}) {
        if (value == 0.0) value = 0.0;  // negative zero hashes as zero
        h = mix(h ^ std::bit_cast<std::uint64_t>(value));
    }
    return static_cast<std::int64_t>(h);
}

Color fromHsb(double hue, double saturation, double brightness) {
    // Hue 0.5 gives h = 3, so sector 3 with f = 0: red is p, green and blue are full brightness,
    // which is cyan.
    const double h = std::fmod(hue, 1.0) * 6.0;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = brightness * (1.0 - saturation);
    const double q = brightness * (1.0 - saturation * f);
    const double t = brightness * (1.0 - saturation * (1.0 - f));
    switch (sector) {
        case 0: return Color::srgb(brightness, t, p);
        case 1: return Color::srgb(q, brightness, p);
        case 2: return Color::srgb(p, brightness, t);
        case 3: return Color::srgb(p, q, brightness);
        case 4: return Color::srgb(t, p, brightness);
        default: return Color::srgb(brightness, p, q);
    }
}

struct Cache {
    std::shared_mutex mutex;
    std::map<std::string, Color, std::less<>> colors;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

Color AppColorUtility::readableForeground(const Color& foreground, const Color& background, double minimumContrast) {
    const double lb = luminance(background);
    const double lf = luminance(foreground);
    // Written as a negated "less than" so that a NaN difference also returns the foreground
    // unchanged.
    if (!(std::fabs(lf - lb) < minimumContrast)) return foreground;
    const double target = lb > darkTargetThreshold ? 0.0 : 1.0;
    // With a white background the target is 0, so a channel of 0.8 becomes 0.8 - 0.8 * 0.55 =
    // 0.36.
    const auto toward = [&](double c) { return c + (target - c) * adjustmentShare; };
    return Color::srgb(toward(foreground.red), toward(foreground.green), toward(foreground.blue), 1.0);
}

std::string AppColorUtility::cacheKey(std::string_view identifier, const Rect& frame, double opacity) {
    const Numbers n = numbersOf(frame);
    // Opacity belongs in the key because the stored colour carries it, though the hash leaves it
    // out: one window at two opacities has one hue and two entries.
    return std::string(identifier) + "_" + formatNumber(n.x) + "_" + formatNumber(n.y) + "_" + formatNumber(n.w) +
           "_" + formatNumber(n.h) + "_" + formatNumber(opacity);
}

Color AppColorUtility::appColor(std::string_view identifier, const Rect& frame, double opacity) {
    const std::string key = cacheKey(identifier, frame, opacity);
    Cache& store = cache();
    {
        std::shared_lock lock(store.mutex);
        if (const auto found = store.colors.find(key); found != store.colors.end()) return found->second;
    }
    const std::int64_t hash = keyedHash(identifier, numbersOf(frame));
    // The most negative value has no magnitude of its own type; its
    // neighbour stands in.
    const std::uint64_t a = hash == std::numeric_limits<std::int64_t>::min()
                                ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                : static_cast<std::uint64_t>(hash < 0 ? -hash : hash);
    // Separate decimal digits feed each part. For a = 1234567890: 890 gives hue 0.89, 67 gives
    // saturation 0.8845 and 45 gives brightness 0.89. Saturation stays within 0.65 to 1 and
    // brightness within 0.8 to 1.
    const double hue = static_cast<double>(a % 1000) / 1000.0;
    const double saturation = 0.65 + static_cast<double>((a / 1000) % 100) / 100.0 * 0.35;
    const double brightness = 0.8 + static_cast<double>((a / 100000) % 100) / 100.0 * 0.2;
    const Color color = fromHsb(hue, saturation, brightness).withAlpha(opacity);
    {
        std::unique_lock lock(store.mutex);
        // Another thread may have filled this key between the two locks; emplace then keeps the
        // earlier entry.
        store.colors.emplace(key, color);
    }
    return color;
}

}  // namespace quorvale
