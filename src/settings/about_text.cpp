// The About window's version line.
#include "settings/about_text.h"

namespace quorvale {

std::string aboutVersionLine(const std::string& version, const std::optional<std::string>& build) {
    std::string line = version.empty() ? std::string(unknownAboutVersion) : version;
    // A middle dot between spaces, as in "2.4 · Build 311".
    if (build && !build->empty()) line += " \u00B7 Build " + *build;
    return line;
}

}  // namespace quorvale
