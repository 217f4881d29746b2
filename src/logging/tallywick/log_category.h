// The category a log entry is filed under: any text, compared exactly.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace quorvale::tallywick {

// The category an entry is filed under. Any text is a category, kept exactly
// as given: categories compare and hash by their raw text, case-sensitively.
// The module knows no list of categories; the application declares its own.
class LogCategory {
public:
    explicit LogCategory(std::string rawValue) : rawValue_(std::move(rawValue)) {}

    const std::string& rawValue() const noexcept { return rawValue_; }

    // "general": the default category of the whole system.
    static const LogCategory& general() {
        static const LogCategory category("general");
        return category;
    }

    friend bool operator==(const LogCategory&, const LogCategory&) = default;

private:
    std::string rawValue_;
};

}  // namespace quorvale::tallywick

template <>
struct std::hash<quorvale::tallywick::LogCategory> {
    std::size_t operator()(const quorvale::tallywick::LogCategory& category) const noexcept {
        return std::hash<std::string>{}(category.rawValue());
    }
};
