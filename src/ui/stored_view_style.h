// A page's list-or-grid choice as it is kept in the user defaults.
#pragma once

#include <string>

namespace quorvale {

class UserDefaults;

enum class ViewStyle { list, grid };

// Kept as the text "list" or "grid" under the page's key. Exactly "grid" is
// the grid; nothing stored is the page's own default; any other text is the
// list.
class StoredViewStyle {
public:
    StoredViewStyle(UserDefaults& defaults, std::string key, ViewStyle fallback);

    ViewStyle read() const;
    // Writes the style other than `current` and returns it.
    ViewStyle toggled(ViewStyle current) const;

private:
    UserDefaults& defaults_;
    std::string key_;
    ViewStyle fallback_;
};

}  // namespace quorvale
