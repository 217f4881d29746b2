// The small indeterminate progress indicator of toasts and busy rows.
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace quorvale {

// Eight spokes turning once a second while it is shown; nothing runs while
// it is hidden. Square, `size` logical pixels.
class KitSpinner final : public QWidget {
public:
    KitSpinner(int size, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    double angle() const { return angle_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* turn_;
    double angle_ = 0;
    QColor color_ = Qt::gray;
};

}  // namespace quorvale
