// Control pictures, spelled-out format characters and direction isolates for names and commands, by code point through ICU.
#include "platform/shown_name.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace quorvale {

namespace {

// Rewrites UTF-8 text so that control characters, format characters and right-to-left runs in it
// can be seen and do not disturb the text around it. Each function walks the code points through
// one visitor, which reports ill-formed bytes as a negative value, and builds a new string. Names
// first have their controls replaced and are then wrapped in an isolate if they need one; commands
// are spelled out and wrapped in a single pass.
constexpr UChar32 leftToRightIsolate = 0x2066;
constexpr UChar32 firstStrongIsolate = 0x2068;
constexpr UChar32 popDirectionalIsolate = 0x2069;
// The pictures of the control characters 0x00 to 0x1F start here, in order;
// DEL has the one after them.
constexpr UChar32 controlPictures = 0x2400;
constexpr UChar32 deletePicture = 0x2421;
constexpr UChar32 newlinePicture = 0x2424;
constexpr UChar32 replacementCharacter = 0xFFFD;
// Around the code point of a format character spelled out.
constexpr UChar32 leftAngleBracket = 0x27E8;
constexpr UChar32 rightAngleBracket = 0x27E9;

void append(std::string& out, UChar32 c) {
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, c, failed);
    // A value UTF-8 cannot encode, such as a negative one, adds nothing, so callers replace
    // ill-formed input themselves.
    if (!failed) out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// "⟨U+202E⟩": the code point in at least four hexadecimal digits.
void appendSpelledOut(std::string& out, UChar32 c) {
    static const char* digits = "0123456789ABCDEF";
    std::string code;
    // Takes the lowest digit first and inserts at the front. 0x9 is padded to 0009, and 0xE0001
    // keeps all five digits.
    for (auto rest = static_cast<std::uint32_t>(c); rest != 0 || code.size() < 4; rest >>= 4) {
        code.insert(code.begin(), digits[rest & 0xF]);
    }
    append(out, leftAngleBracket);
    out += "U+" + code;
    append(out, rightAngleBracket);
}

// Each code point of `text`, an ill-formed sequence as a negative one.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        // Moves `at` past what it read, even when the bytes are ill-formed, so the loop always
        // ends.
        U8_NEXT(bytes, at, length, c);
        visit(c);
    }
}

// True for strong right-to-left characters and for the explicit embedding, override and isolate
// controls with their closers. Left-to-right letters and the left-to-right mark do not count.
bool turnsDirection(UChar32 c) {
    switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE: return true;
        default: return false;
    }
}

bool opensIsolate(UChar32 c) {
    const UCharDirection direction = u_charDirection(c);
    return direction == U_LEFT_TO_RIGHT_ISOLATE || direction == U_RIGHT_TO_LEFT_ISOLATE ||
           direction == U_FIRST_STRONG_ISOLATE;
}

}  // namespace

std::string withVisibleControls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    forEachCodePoint(text, [&](UChar32 c) {
        // Tested first, since a negative value would also pass the test for controls below 0x20.
        if (c < 0) {
            append(shown, replacementCharacter);
        } else if (c < 0x20) {
            // The pictures keep the order of the controls: BEL, 0x07, becomes 0x2407.
            append(shown, controlPictures + c);
        } else if (c == 0x7F) {
            append(shown, deletePicture);
        } else if (c >= 0x80 && c < 0xA0) {
            append(shown, replacementCharacter);
        } else if (c == 0x2028 || c == 0x2029) {
            append(shown, newlinePicture);
        } else {
            append(shown, c);
        }
    });
    return shown;
}

std::string directionIsolated(std::string_view text) {
    bool needed = false;
    forEachCodePoint(text, [&](UChar32 c) { needed = needed || (c >= 0 && turnsDirection(c)); });
    // Ill-formed bytes stay as they are on this path; only the wrapped form below replaces them.
    if (!needed) return std::string(text);
    std::string balanced;
    balanced.reserve(text.size() + 8);
    append(balanced, firstStrongIsolate);
    int open = 0;
    forEachCodePoint(text, [&](UChar32 c) {
        if (c < 0) {
            append(balanced, replacementCharacter);
            return;
        }
        if (u_charDirection(c) == U_POP_DIRECTIONAL_ISOLATE) {
            // One too many would end the name's isolate early.
            if (open == 0) return;
            // Matches the closing mark to an isolate opened within the text, so `open` never falls
            // below zero.
            --open;
        } else if (opensIsolate(c)) {
            ++open;
        }
        append(balanced, c);
    });
    // Runs open + 1 times: once for each isolate the text left open and once for the outer one.
    // Embeddings and overrides need no closers, because closing the outer isolate ends them too.
    for (int i = 0; i <= open; ++i) append(balanced, popDirectionalIsolate);
    return balanced;
}

// Controls go first because a line break or paragraph separator ends a paragraph, and with it any
// isolate around it. Once they are pictures, the isolate holds for the whole name.
std::string shownName(std::string_view name) { return directionIsolated(withVisibleControls(name)); }

std::string withVisibleFormatting(std::string_view text) {
    const std::string visible = withVisibleControls(text);
    std::string shown;
    shown.reserve(visible.size());
    forEachCodePoint(visible, [&](UChar32 c) {
        if (c >= 0 && u_charType(c) == U_FORMAT_CHAR) {
            appendSpelledOut(shown, c);
        } else {
            append(shown, c);
        }
    });
    return shown;
}

// Direction controls are plain visible text by the time the isolate is considered, so only
// right-to-left letters can still call for one.
std::string spelledOutName(std::string_view name) { return directionIsolated(withVisibleFormatting(name)); }

std::string shownCommand(std::string_view command) {
    std::string shown;
    shown.reserve(command.size() + 8);
    append(shown, leftToRightIsolate);
    forEachCodePoint(command, [&](UChar32 c) {
        if (c < 0) {
            // Ill-formed bytes have no code point to spell out, so they show as the replacement
            // character.
            append(shown, replacementCharacter);
        } else if (u_iscntrl(c) || u_charType(c) == U_FORMAT_CHAR) {
            appendSpelledOut(shown, c);
        } else {
            append(shown, c);
        }
    });
    append(shown, popDirectionalIsolate);
    return shown;
}

}  // namespace quorvale
