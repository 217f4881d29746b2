// The sizes below which applications refused to shrink a window, remembered per application.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace quorvale {

class LoggingService;
class UserDefaults;

// The sizes below which applications refused to shrink a window, by
// application id, under "quorvale.learnedMinSizes" as {id: [width, height]}
// (0: nothing learned for that dimension). Each Layout Lock session starts
// from them. Main thread only.
class LearnedMinSizeStore {
public:
    static constexpr const char* key = "quorvale.learnedMinSizes";
    static constexpr const char* serviceName = "LearnedMinSizeStore";

    LearnedMinSizeStore(UserDefaults& defaults, LoggingService& logger);

    // The table. An entry that is not a list of numbers is left out (and
    // logged) on its own: one damaged entry never costs the others.
    std::map<std::string, std::vector<double>> all() const;

    // Lowers a learned dimension that lies more than `tolerance` above the
    // actual size to the actual size. The entry after lowering, or nothing
    // when nothing changed (nothing is written then). Only entries of
    // exactly two numbers take part.
    std::optional<Size> lower(const std::string& bundleID, double width, double height, double tolerance);

    // Raises the entry, dimension by dimension, to the given sizes; 0 leaves
    // a dimension alone, and nothing is written when both are 0.
    void raise(const std::string& bundleID, double width, double height);

    // Forgets every learned size.
    void reset();

private:
    void write(const std::map<std::string, std::vector<double>>& table);

    UserDefaults& defaults_;
    LoggingService& logger_;
};

}  // namespace quorvale
