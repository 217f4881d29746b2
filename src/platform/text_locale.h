// The ICU locale id the POSIX locale variables name.
#pragma once

#include <string>

namespace quorvale::text {

// The ICU locale id the POSIX variables name, first set and non-empty of
// LC_ALL, LC_MESSAGES, LANG: "en_US.UTF-8" -> "en_US"; "C", "POSIX" or none
// -> "en_US_POSIX". Null means unset.
std::string localeIdFromPosixVariables(const char* lcAll, const char* lcMessages, const char* lang);

}  // namespace quorvale::text
