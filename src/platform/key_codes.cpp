// The one table of stored key codes and the keysyms they stand for, both ways.
#include "platform/key_codes.h"

#include <array>

namespace quorvale {

namespace {

struct KeyEntry {
    std::uint16_t keyCode;
    std::array<Keysym, 2> keysyms;  // the second, when not 0, if the keyboard lacks the first
};

// Stored key codes are positions on an ANSI keyboard; each becomes the keysym
// that key types on a US layout.
constexpr KeyEntry kKeys[] = {
    // Editing and navigation. The Help key sits where PC keyboards have
    // Insert (and a PC keyboard's Insert key is stored as Help), so Insert
    // comes first.
    {36, {ks::returnKey}}, {48, {ks::tab}}, {49, {ks::space}}, {51, {ks::backSpace}}, {53, {ks::escape}},
    {117, {ks::deleteKey}}, {114, {ks::insert, ks::help}}, {115, {ks::home}}, {119, {ks::end}},
    {116, {ks::pageUp}}, {121, {ks::pageDown}}, {123, {ks::left}}, {124, {ks::right}}, {126, {ks::up}},
    {125, {ks::down}},
    // Function keys.
    {122, {ks::f1 + 0}}, {120, {ks::f1 + 1}}, {99, {ks::f1 + 2}}, {118, {ks::f1 + 3}}, {96, {ks::f1 + 4}},
    {97, {ks::f1 + 5}}, {98, {ks::f1 + 6}}, {100, {ks::f1 + 7}}, {101, {ks::f1 + 8}}, {109, {ks::f1 + 9}},
    {103, {ks::f1 + 10}}, {111, {ks::f1 + 11}}, {105, {ks::f1 + 12, ks::xf86Tools}},
    {107, {ks::f1 + 13, ks::xf86Launch5}}, {113, {ks::f1 + 14, ks::xf86Launch5 + 1}},
    {106, {ks::f1 + 15, ks::xf86Launch5 + 2}}, {64, {ks::f1 + 16, ks::xf86Launch5 + 3}},
    {79, {ks::f1 + 17, ks::xf86Launch5 + 4}}, {80, {ks::f1 + 18}}, {90, {ks::f1 + 19}},
    // Keypad.
    {82, {ks::kp0 + 0}}, {83, {ks::kp0 + 1}}, {84, {ks::kp0 + 2}}, {85, {ks::kp0 + 3}}, {86, {ks::kp0 + 4}},
    {87, {ks::kp0 + 5}}, {88, {ks::kp0 + 6}}, {89, {ks::kp0 + 7}}, {91, {ks::kp0 + 8}}, {92, {ks::kp0 + 9}},
    {67, {ks::kpMultiply}}, {69, {ks::kpAdd}}, {78, {ks::kpSubtract}}, {65, {ks::kpDecimal}},
    {75, {ks::kpDivide}}, {76, {ks::kpEnter}}, {81, {ks::kpEqual}},
    // Letters.
    {0, {'a'}}, {11, {'b'}}, {8, {'c'}}, {2, {'d'}}, {14, {'e'}}, {3, {'f'}}, {5, {'g'}}, {4, {'h'}},
    {34, {'i'}}, {38, {'j'}}, {40, {'k'}}, {37, {'l'}}, {46, {'m'}}, {45, {'n'}}, {31, {'o'}}, {35, {'p'}},
    {12, {'q'}}, {15, {'r'}}, {1, {'s'}}, {17, {'t'}}, {32, {'u'}}, {9, {'v'}}, {13, {'w'}}, {7, {'x'}},
    {16, {'y'}}, {6, {'z'}},
    // Digits of the main row.
    {29, {'0'}}, {18, {'1'}}, {19, {'2'}}, {20, {'3'}}, {21, {'4'}}, {23, {'5'}}, {22, {'6'}}, {26, {'7'}},
    {28, {'8'}}, {25, {'9'}},
    // Punctuation.
    {24, {ks::equal}}, {27, {ks::minus}}, {30, {ks::bracketRight}}, {33, {ks::bracketLeft}},
    {39, {ks::apostrophe}}, {41, {ks::semicolon}}, {42, {ks::backslash}}, {43, {ks::comma}}, {44, {ks::slash}},
    {47, {ks::period}}, {50, {ks::grave}},
};

}  // namespace

std::vector<Keysym> keysymsForKeyCode(std::uint16_t keyCode) {
    for (const KeyEntry& entry : kKeys) {
        if (entry.keyCode != keyCode) continue;
        std::vector<Keysym> out;
        for (Keysym sym : entry.keysyms) {
            if (sym != 0) out.push_back(sym);
        }
        return out;
    }
    return {};
}

std::optional<std::uint16_t> keyCodeForKeysym(Keysym keysym) {
    // A letter typed with Shift (or Caps Lock) is its capital's keysym.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    for (const KeyEntry& entry : kKeys) {
        for (Keysym sym : entry.keysyms) {
            if (sym != 0 && sym == keysym) return entry.keyCode;
        }
    }
    return std::nullopt;
}

}  // namespace quorvale
