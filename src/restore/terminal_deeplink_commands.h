// Which applications are terminals, and which stored deeplinks of theirs are commands to run rather than folders to enter.
#pragma once

#include <string>
#include <string_view>

namespace quorvale {

// The terminal applications: the identifier itself or any of its variants
// ("com.googlecode.iterm2.nightly"). Exact, case-sensitive.
bool isTerminalBundleID(std::string_view bundleID);

// Whether the stored pair "<bundleID>|<windowIndex>" -> text is a usable
// deeplink of a terminal whose text runs a command once fired: the key names
// a window (a decimal index after the first "|"), the text is not blank, and
// it is neither a path ("/", "~") nor a plain "cd <folder>" without "&", "|"
// or ";". The same reading the deeplink firing gives the text, so what an
// import preview counts is what a restore would type.
bool isTerminalCommandDeeplink(std::string_view key, std::string_view text);

// Removes spaces, tabs and the other Unicode space separators at both ends;
// line breaks stay.
std::string trimDeeplinkBlanks(std::string_view text);

}  // namespace quorvale
