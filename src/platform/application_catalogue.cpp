// Running applications with windows and the names of applications by id.
#include "platform/application_catalogue.h"

#include <algorithm>
#include <iterator>

namespace quorvale {

// Answers from the desktop's current lists, filtering the running applications and finding a
// display name that falls back on the id.
std::vector<RunningApplication> ApplicationCatalogue::regularApplications() const {
    std::vector<RunningApplication> regular;
    // Kept in a local because each call returns a new vector, and begin and end must come from the
    // same one.
    const std::vector<RunningApplication> running = applications_.runningApplications();
    std::copy_if(running.begin(), running.end(), std::back_inserter(regular),
                 [](const RunningApplication& app) { return app.activationPolicy == ActivationPolicy::regular; });
    return regular;
}

std::string ApplicationCatalogue::installedName(const std::string& bundleIdentifier) const {
    if (const auto installed = applications_.installedApplication(bundleIdentifier)) {
        // An entry with an empty name falls through to the id.
        if (!installed->localizedName.empty()) return installed->localizedName;
    }
    return lastIdPiece(bundleIdentifier);
}

std::string ApplicationCatalogue::lastIdPiece(std::string_view bundleIdentifier) {
    const auto dot = bundleIdentifier.rfind('.');
    // For "org.example.Notes" the last dot is at 11, so the piece starts at 12; an id ending in a
    // dot gives empty text.
    return std::string(dot == std::string_view::npos ? bundleIdentifier : bundleIdentifier.substr(dot + 1));
}

}  // namespace quorvale
