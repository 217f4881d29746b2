// Keysyms (X11 keysymdef values) of the keys stored shortcuts map to, shared by the backend's key code.
#pragma once

#include <xcb/xcb.h>

namespace quorvale {

namespace ks {
// Plain compile-time names for X keysyms, with no state behind them: printable keys use their
// Latin-1 character code as the keysym, editing, keypad, function and modifier keys lie between
// 0xff00 and 0xffff, and the last two constants come from the XFree86 vendor range.
constexpr xcb_keysym_t space = 0x20;
constexpr xcb_keysym_t apostrophe = 0x27;
constexpr xcb_keysym_t comma = 0x2c;
constexpr xcb_keysym_t minus = 0x2d;
constexpr xcb_keysym_t period = 0x2e;
constexpr xcb_keysym_t slash = 0x2f;
constexpr xcb_keysym_t semicolon = 0x3b;
constexpr xcb_keysym_t equal = 0x3d;
constexpr xcb_keysym_t bracketLeft = 0x5b;
constexpr xcb_keysym_t backslash = 0x5c;
constexpr xcb_keysym_t bracketRight = 0x5d;
constexpr xcb_keysym_t grave = 0x60;
// The low byte matches the ASCII control code here: 0xff08 for backspace 0x08, 0xff0d for carriage
// return 0x0d.
constexpr xcb_keysym_t backSpace = 0xff08;
constexpr xcb_keysym_t tab = 0xff09;
constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t escape = 0xff1b;
constexpr xcb_keysym_t home = 0xff50;
constexpr xcb_keysym_t left = 0xff51;
constexpr xcb_keysym_t up = 0xff52;
constexpr xcb_keysym_t right = 0xff53;
constexpr xcb_keysym_t down = 0xff54;
constexpr xcb_keysym_t pageUp = 0xff55;
constexpr xcb_keysym_t pageDown = 0xff56;
constexpr xcb_keysym_t end = 0xff57;
constexpr xcb_keysym_t insert = 0xff63;
constexpr xcb_keysym_t help = 0xff6a;
constexpr xcb_keysym_t numLock = 0xff7f;
constexpr xcb_keysym_t kpEnter = 0xff8d;
constexpr xcb_keysym_t kpMultiply = 0xffaa;
constexpr xcb_keysym_t kpAdd = 0xffab;
constexpr xcb_keysym_t kpSubtract = 0xffad;
constexpr xcb_keysym_t kpDecimal = 0xffae;
constexpr xcb_keysym_t kpDivide = 0xffaf;
// The keypad digits follow in order, so digit 7 is kp0 + 7 = 0xffb7.
constexpr xcb_keysym_t kp0 = 0xffb0;
constexpr xcb_keysym_t kpEqual = 0xffbd;
// Function keys run on without gaps: F5 is f1 + 4 = 0xffc2.
constexpr xcb_keysym_t f1 = 0xffbe;
constexpr xcb_keysym_t metaL = 0xffe7;
constexpr xcb_keysym_t metaR = 0xffe8;
constexpr xcb_keysym_t altL = 0xffe9;
constexpr xcb_keysym_t altR = 0xffea;
constexpr xcb_keysym_t superL = 0xffeb;
constexpr xcb_keysym_t superR = 0xffec;
// `delete` is a C++ keyword and cannot name a constant; the same holds for returnKey.
constexpr xcb_keysym_t deleteKey = 0xffff;
// What the standard Linux keymaps make of the F13 to F18 keys.
constexpr xcb_keysym_t xf86Tools = 0x1008ff81;
constexpr xcb_keysym_t xf86Launch5 = 0x1008ff45;
}  // namespace ks

}  // namespace quorvale
