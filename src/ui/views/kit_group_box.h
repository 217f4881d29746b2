// The settings' group box: a rounded card with a thin border, holding a column of rows.
#pragma once

#include <QWidget>

#include "platform/published.h"

class QVBoxLayout;

namespace quorvale {

class Styler;

// A group box without a label: the card colour inside a thin border, with a
// column (no spacing, 1 px inside the border) for its rows.
class KitGroupBox final : public QWidget {
public:
    static constexpr int cornerRadius = 8;

    KitGroupBox(Styler& styler, QWidget* parent);
    ~KitGroupBox() override;
    QVBoxLayout* column() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    Subscription restyled_;
};

}  // namespace quorvale
