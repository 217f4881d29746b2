// The keyboard focus ring of a widget that does not paint one itself, drawn over it and its children.
#pragma once

#include <QWidget>

namespace quorvale {

class Styler;

// Shows the styler's focus ring `inset` inside the edge of `target`, its
// corners rounded by `cornerRadius` less the inset, while `target` itself
// has the keyboard focus, over everything inside it; clicks go through. A
// child of `target`, which it follows in size and keeps on top of children
// made later.
class FocusRingOverlay final : public QWidget {
public:
    FocusRingOverlay(Styler& styler, QWidget* target, double cornerRadius, double inset = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    Styler& styler_;
    QWidget* target_;
    double cornerRadius_;
    double inset_;
};

}  // namespace quorvale
