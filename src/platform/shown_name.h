// A name the user gave, made safe to show among other text: its control characters visible and its direction kept to itself; a command shown as it will be typed.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

// `text` (UTF-8) with each control character as its visible picture ("␇"
// for BEL, "␛" for ESC, "␀" for NUL, "␊" for a line break, "␡" for DEL),
// a C1 control as "�" and a line or paragraph separator as "␤". Ill-formed
// bytes become "�".
std::string withVisibleControls(std::string_view text);

// `text` (UTF-8) between a first-strong isolate (U+2068) and its closing
// mark (U+2069) when it holds right-to-left letters or direction controls,
// with the isolates it leaves open closed and the closing marks it has too
// many of dropped: an override in it (U+202E) then turns no text after it.
// Other text comes back as it is.
std::string directionIsolated(std::string_view text);

// A name as it shows inside a sentence or on its own:
// directionIsolated(withVisibleControls(name)).
std::string shownName(std::string_view name);

// withVisibleControls(`text`) with every format character as well (a
// direction override, embedding or isolate, a direction mark, a zero-width
// space or joiner) spelled out as its code point between angle brackets:
// "⟨U+202E⟩". Nothing in it acts on the text around it or hides.
std::string withVisibleFormatting(std::string_view text);

// A name where the user is asked to judge what comes with it: every
// character it holds shown (withVisibleFormatting), in its own isolate when
// it holds right-to-left letters.
std::string spelledOutName(std::string_view name);

// A command as it will be typed into a terminal, for the user to judge
// before it is: every control character (an escape, a bell, a line break, a
// tab) and every format character spelled out as its code point between
// angle brackets, which every font draws, and the whole kept left to right
// in typed order inside a left-to-right isolate, whatever surrounds it.
std::string shownCommand(std::string_view command);

}  // namespace quorvale
