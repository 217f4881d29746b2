// A row's shortcut that does not work, shown faded with why.
#include "shortcuts/views/unavailable_shortcut_mark.h"

#include <QLabel>
#include <QPalette>

#include "ui/views/qt_text.h"
#include "ui/views/styler.h"

namespace quorvale {

UnavailableShortcutMark::UnavailableShortcutMark(Styler& styler, QWidget* row, QLabel* title)
    : styler_(styler), row_(row), title_(title) {
    restyled_ = styler_.subscribeRestyle([this] { paint(); });
}

void UnavailableShortcutMark::show(const std::optional<std::string>& why) {
    if (why == why_) return;
    why_ = why;
    const QString text = why_ ? qText(*why_) : QString();
    row_->setToolTip(text);
    row_->setAccessibleDescription(text);
    paint();
}

void UnavailableShortcutMark::paint() {
    // A title never marked keeps the colour it inherits.
    if (!why_ && !painted_) return;
    painted_ = true;
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText,
                     styler_.color(why_ ? KitToken::textSecondary : KitToken::textPrimary));
    title_->setPalette(palette);
}

}  // namespace quorvale
