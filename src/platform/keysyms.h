// Keysyms (X11 keysymdef values) of the keys stored shortcuts map to: the names both X11 and Qt's key events give keys.
#pragma once

#include <cstdint>

namespace quorvale {

// X11's own type for a keysym is the same 32-bit number.
using Keysym = std::uint32_t;

namespace ks {
constexpr Keysym space = 0x20;
constexpr Keysym apostrophe = 0x27;
constexpr Keysym comma = 0x2c;
constexpr Keysym minus = 0x2d;
constexpr Keysym period = 0x2e;
constexpr Keysym slash = 0x2f;
constexpr Keysym semicolon = 0x3b;
constexpr Keysym equal = 0x3d;
constexpr Keysym bracketLeft = 0x5b;
constexpr Keysym backslash = 0x5c;
constexpr Keysym bracketRight = 0x5d;
constexpr Keysym grave = 0x60;
constexpr Keysym backSpace = 0xff08;
constexpr Keysym tab = 0xff09;
constexpr Keysym returnKey = 0xff0d;
constexpr Keysym escape = 0xff1b;
constexpr Keysym home = 0xff50;
constexpr Keysym left = 0xff51;
constexpr Keysym up = 0xff52;
constexpr Keysym right = 0xff53;
constexpr Keysym down = 0xff54;
constexpr Keysym pageUp = 0xff55;
constexpr Keysym pageDown = 0xff56;
constexpr Keysym end = 0xff57;
constexpr Keysym insert = 0xff63;
constexpr Keysym help = 0xff6a;
constexpr Keysym numLock = 0xff7f;
constexpr Keysym kpEnter = 0xff8d;
constexpr Keysym kpMultiply = 0xffaa;
constexpr Keysym kpAdd = 0xffab;
constexpr Keysym kpSubtract = 0xffad;
constexpr Keysym kpDecimal = 0xffae;
constexpr Keysym kpDivide = 0xffaf;
constexpr Keysym kp0 = 0xffb0;
constexpr Keysym kpEqual = 0xffbd;
constexpr Keysym f1 = 0xffbe;
constexpr Keysym metaL = 0xffe7;
constexpr Keysym metaR = 0xffe8;
constexpr Keysym altL = 0xffe9;
constexpr Keysym altR = 0xffea;
constexpr Keysym superL = 0xffeb;
constexpr Keysym superR = 0xffec;
constexpr Keysym deleteKey = 0xffff;
// What the standard Linux keymaps make of the F13 to F18 keys.
constexpr Keysym xf86Tools = 0x1008ff81;
constexpr Keysym xf86Launch5 = 0x1008ff45;
}  // namespace ks

}  // namespace quorvale
