// A name the user gave, made safe to show among other text: its control characters visible and its direction kept to itself.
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

}  // namespace quorvale
