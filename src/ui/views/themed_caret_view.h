// Gives the focused text field of a window a caret in the theme's accent: an
// accent bar laid over the field's own caret, moved at every tick.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "ui/themed_caret.h"

namespace quorvale {

class Appearance;
class Styler;

class ThemedCaret final : public QObject {
public:
    // Lives as a child of `host`; its timer stops when `host` goes away.
    ThemedCaret(Styler& styler, const Appearance& appearance, Scheduler& scheduler, QWidget* host);
    ~ThemedCaret() override;
    // The bar over the focused field's caret, or null while none has focus.
    QWidget* bar() const { return bar_; }
    CaretPresenter& presenter() { return presenter_; }

private:
    void place(const Color& color);

    QWidget* host_;
    QPointer<QWidget> bar_;
    CaretPresenter presenter_;
};

}  // namespace quorvale
