// The copy naming rule and the shared delete question.
#include "ui/item_names.h"

#include <regex>

#include "platform/shown_name.h"

namespace quorvale {

const char* const deleteConfirmationMessage = "This action cannot be undone.";

std::string deleteQuestionTitle(const std::string& name) { return "Delete \"" + shownName(name) + "\"?"; }

std::string cloneName(const std::string& name, const std::set<std::string>& takenNames) {
    // The classic grammar compares bytes: no locale, no case folding.
    static const std::regex copySuffix(" Copy( [0-9]+)?$");
    std::smatch match;
    const std::string base = std::regex_search(name, match, copySuffix) ? match.prefix().str() : name;
    std::string candidate = base + " Copy";
    for (int n = 2; takenNames.count(candidate) > 0; ++n) candidate = base + " Copy " + std::to_string(n);
    return candidate;
}

}  // namespace quorvale
