// The text the theme import window copies for the user to give an AI assistant, asking it for one theme as JSON.
#pragma once

#include <string>
#include <vector>

namespace quorvale {

// The prompt, written as the user speaking to the assistant: it asks for one
// import object and nothing else, names the themes the program already has
// (`builtInNames`, in the built-in order, joined with ", "), and gives as an
// example of a theme to ask for instead the first of `lightlessNames` (the
// built-in themes without a light variant, in the same order) followed by
// " Light", or "a light version of one of them" when there is none. The
// same inputs give the same text; nothing else goes into it.
std::string themeDesignPrompt(const std::vector<std::string>& builtInNames,
                              const std::vector<std::string>& lightlessNames);

// The prompt over the program's built-in themes: imported ones never count.
std::string builtInThemeDesignPrompt();

}  // namespace quorvale
