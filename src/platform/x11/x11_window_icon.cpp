// Parses _NET_WM_ICON defensively and picks the image closest to a wanted size.
#include "platform/x11/x11_window_icon.h"

#include <algorithm>

namespace quorvale {

// Walks a property of images laid end to end, each a width, a height and then its pixels, and
// records offsets instead of copying. closestWindowIcon compares those records and copies the
// pixels of the chosen one alone. A 2x2 image at 0 has its pixels at 2 and the next header at 6.
std::vector<WindowIconImage> windowIconImages(std::span<const std::uint32_t> property) {
    std::vector<WindowIconImage> images;
    std::size_t at = 0;
    while (property.size() - at >= 2) {
        const std::uint32_t width = property[at];
        const std::uint32_t height = property[at + 1];
        at += 2;
        // 64 bits hold the product of any two 32-bit sides.
        const std::uint64_t count = std::uint64_t{width} * height;
        // A count beyond the data leaves no known place for a next header, so the walk ends and
        // keeps the images found before. This also keeps `at` within the size, so the subtractions
        // cannot wrap.
        if (count > property.size() - at) break;
        if (width != 0 && height != 0 && width <= kMaxWindowIconSide && height <= kMaxWindowIconSide) {
            images.push_back(WindowIconImage{width, height, at});
        }
        at += static_cast<std::size_t>(count);
    }
    return images;
}

std::optional<IconPixels> closestWindowIcon(std::span<const std::uint32_t> property, int preferredSide) {
    const std::vector<WindowIconImage> images = windowIconImages(property);
    const WindowIconImage* best = nullptr;
    std::int64_t bestDistance = 0;
    for (const WindowIconImage& image : images) {
        const std::int64_t side = std::max(image.width, image.height);
        const std::int64_t distance = side > preferredSide ? side - preferredSide : preferredSide - side;
        // On a tie the larger wins: for 40 wanted, 48 beats 32.
        const bool closer = !best || distance < bestDistance ||
                            (distance == bestDistance && side > std::max(best->width, best->height));
        if (closer) {
            best = &image;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    IconPixels pixels;
    pixels.width = best->width;
    pixels.height = best->height;
    const auto first = property.begin() + static_cast<std::ptrdiff_t>(best->offset);
    pixels.argb.assign(first, first + static_cast<std::ptrdiff_t>(std::size_t{best->width} * best->height));
    return pixels;
}

}  // namespace quorvale
