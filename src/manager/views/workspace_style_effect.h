// A workspace drawn in its status style: faded and with its colours drained, or as it is.
#pragma once

#include <QGraphicsEffect>

namespace quorvale {

// Draws a widget at a status style's opacity and colour saturation (1 and
// 1: as it is).
class WorkspaceStyleEffect final : public QGraphicsEffect {
public:
    WorkspaceStyleEffect(double opacity, double saturation, QObject* parent = nullptr);
    double opacity() const { return opacity_; }
    double saturation() const { return saturation_; }

protected:
    void draw(QPainter* painter) override;

private:
    double opacity_;
    double saturation_;
};

}  // namespace quorvale
