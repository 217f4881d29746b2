// The caret colour presenter.
#include "ui/themed_caret.h"

#include "platform/appearance.h"
#include "platform/text.h"
#include "themes/color_arithmetic.h"
#include "themes/hex_color.h"
#include "themes/theme_manager.h"

namespace quorvale {

// Works out the caret colour anew on a repeating timer and hands it to the callback, so a changed
// theme or appearance is picked up at the next tick, 0.15 s apart.
CaretPresenter::CaretPresenter(const ThemeManager& themes, const Appearance& appearance, Scheduler& scheduler,
                               Apply apply)
    : themes_(themes), appearance_(appearance), apply_(std::move(apply)) {
    timer_ = scheduler.scheduleRepeating(fromSeconds(tickSeconds), [this] { applyNow(); });
}

// The timer's callback captures `this`, so it must not outlive the presenter.
CaretPresenter::~CaretPresenter() { timer_.cancel(); }

Color CaretPresenter::caretColor() const {
    const auto& accent = themes_.colors(appearance_.isDark()).accent;
    if (accent && text::lowercased(*accent) != "auto") {
        if (auto parsed = parseHexColor(*accent)) return *parsed;
    }
    return systemAccentColor(appearance_);
}

void CaretPresenter::applyNow() {
    // Calling an empty std::function would throw, so a presenter without a callback just ticks.
    if (apply_) apply_(caretColor());
}

}  // namespace quorvale
