// The mark of a row whose shortcut does nothing when pressed: another program holds it, the keyboard lacks it, or another shortcut keeps it.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "platform/published.h"

class QLabel;
class QWidget;

namespace quorvale {

class Styler;

// Marks a row that shows a shortcut, as every page that lists shortcuts
// marks one that does not work here: its title in the secondary text
// colour, and why in the row's tooltip and accessible description, which a
// screen reader reads with the row. Restyles with the styler. The row and
// the title must outlive it.
class UnavailableShortcutMark {
public:
    UnavailableShortcutMark(Styler& styler, QWidget* row, QLabel* title);

    // `why` shows; nothing: the row looks as any other.
    void show(const std::optional<std::string>& why);
    bool isShown() const { return why_.has_value(); }

private:
    void paint();

    Styler& styler_;
    QWidget* row_;
    QLabel* title_;
    std::optional<std::string> why_;
    bool painted_ = false;
    Subscription restyled_;
};

}  // namespace quorvale
