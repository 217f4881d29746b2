// What the screen shows, read from the root window as the X server has it.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/geometry.h"
#include "platform/x11/x11_connection.h"

namespace quorvale::testing {

// The root window's pixels in `area` (whole pixels, on the root), row by
// row, each 0xRRGGBB; empty when the server does not answer or the area is
// empty. The test servers are 24 bits deep, four bytes a pixel, blue first.
inline std::vector<std::uint32_t> rootPixels(xcb_connection_t* c, xcb_window_t root, const Rect& area) {
    const int width = static_cast<int>(area.width());
    const int height = static_cast<int>(area.height());
    if (width <= 0 || height <= 0) return {};
    X11Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(area.minX()),
                      static_cast<std::int16_t>(area.minY()), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0U),
        nullptr));
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (!image || image->depth != 24 || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) {
        return {};
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    std::vector<std::uint32_t> pixels(count);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = std::uint32_t{data[4 * i + 2]} << 16 | std::uint32_t{data[4 * i + 1]} << 8 | data[4 * i];
    }
    return pixels;
}

// How many of `pixels` (each 0xRRGGBB) are `colour`, give or take
// `tolerance` in each channel.
inline int pixelsNear(const std::vector<std::uint32_t>& pixels, std::uint32_t colour, int tolerance) {
    const auto near = [tolerance](std::uint32_t a, std::uint32_t b, int shift) {
        return std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) <= tolerance;
    };
    int count = 0;
    for (const std::uint32_t pixel : pixels) {
        if (near(pixel, colour, 16) && near(pixel, colour, 8) && near(pixel, colour, 0)) ++count;
    }
    return count;
}

}  // namespace quorvale::testing
