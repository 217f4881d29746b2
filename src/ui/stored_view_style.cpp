// Reading and switching a page's stored list-or-grid choice.
#include "ui/stored_view_style.h"

#include <optional>
#include <utility>

#include "platform/user_defaults.h"

namespace quorvale {

namespace {
// Keeps a page's list-or-grid choice as text in the user defaults, with read and toggled sharing
// these two constants so that what one writes the other recognises.
constexpr const char* kGridStyle = "grid";
constexpr const char* kListStyle = "list";
}  // namespace

StoredViewStyle::StoredViewStyle(UserDefaults& defaults, std::string key, ViewStyle fallback)
    : defaults_(defaults), key_(std::move(key)), fallback_(fallback) {}

ViewStyle StoredViewStyle::read() const {
    const std::optional<std::string> stored = defaults_.string(key_);
    if (!stored) return fallback_;
    return *stored == kGridStyle ? ViewStyle::grid : ViewStyle::list;
}

ViewStyle StoredViewStyle::toggled(ViewStyle current) const {
    // Flips the style the caller passes, not the stored one, so with a stale `current` this can
    // write the text that is already there.
    const ViewStyle next = current == ViewStyle::grid ? ViewStyle::list : ViewStyle::grid;
    defaults_.setString(key_, next == ViewStyle::grid ? kGridStyle : kListStyle);
    return next;
}

}  // namespace quorvale
