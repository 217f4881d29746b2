// The client size a window can really take by the rules of its WM_NORMAL_HINTS, known beforehand.
#pragma once

#include <xcb/xcb_icccm.h>

#include <cstdint>

namespace quorvale {

// A client area's size in pixels.
struct ClientSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// The client size a window manager gives a window asked for `requested`, by
// the rules the client states in WM_NORMAL_HINTS: minimum and maximum size,
// resize increments counted from the base size (each standing in for the
// other when only one is given), and the aspect ratio range of the size
// above the base. Window managers round a size down to the increments and
// then up to the minimum; an aspect ratio out of range shrinks the longer
// side. Knowing the answer beforehand lets a write wait for exactly it and
// lets a move be verified against what the window can really take.
ClientSize constrainClientSize(const xcb_size_hints_t& hints, ClientSize requested);

// Whether `hints` state any rule constrainClientSize applies.
bool constrainsSize(const xcb_size_hints_t& hints);

}  // namespace quorvale
