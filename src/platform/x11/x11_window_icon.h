// Reading the images of a window's _NET_WM_ICON property and choosing the one closest to a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/applications.h"

namespace quorvale {

// Where one image lies in a `_NET_WM_ICON` property: `width` × `height`
// pixels starting at word `offset`.
struct WindowIconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t offset = 0;

    friend bool operator==(const WindowIconImage&, const WindowIconImage&) = default;
};

// Neither side of an image taken from a window may exceed this: larger ones
// are passed over.
inline constexpr std::uint32_t kMaxWindowIconSide = 1024;

// The images of a `_NET_WM_ICON` property (repeated width, height, then
// width × height pixels), in order. The property is another client's data:
// an image with a zero or too large side is passed over, and reading stops
// at an image that claims more pixels than the property has left.
std::vector<WindowIconImage> windowIconImages(std::span<const std::uint32_t> property);

// The image whose larger side is closest to `preferredSide`, the larger of
// two equally close ones; none when the property holds no usable image.
std::optional<IconPixels> closestWindowIcon(std::span<const std::uint32_t> property, int preferredSide);

}  // namespace quorvale
