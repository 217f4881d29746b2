// The tip and notice banner as a widget: style icon, the caller's content and,
// for a banner with a dismissal key, a close button.
#pragma once

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QPointer>
#include <QFrame>

#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "ui/kit_banner.h"

class QLabel;

namespace quorvale {

class Styler;
class UserDefaults;

// The small round close button of banners and the bulk bar: an "x" drawn on
// a faint circle, with the pointing hand over it.
class KitCloseButton final : public QAbstractButton {
public:
    explicit KitCloseButton(Styler& styler, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Opacities of the mark and the circle, plain and hovered.
    void setOpacities(double mark, double markHovered, double circle, double circleHovered);
    // A fixed colour for mark and circle instead of the text tokens.
    void setTint(std::optional<QColor> mark, std::optional<QColor> circle);
    void setGlyphPixelSize(int size) { glyphSize_ = size; updateGeometry(); }
    void setPadding(int padding) { padding_ = padding; updateGeometry(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Styler& styler_;
    double mark_ = 0.55, markHovered_ = 0.9, circle_ = 0.07, circleHovered_ = 0.13;
    std::optional<QColor> markTint_, circleTint_;
    int glyphSize_ = 8;
    int padding_ = 4;
    bool hovered_ = false;
};

class KitBanner final : public QFrame {
public:
    // `content` becomes the banner's child.
    KitBanner(Styler& styler, UserDefaults& defaults, BannerStyle style, std::optional<std::string> dismissKey,
              QWidget* content, QWidget* parent = nullptr);
    ~KitBanner() override;

    BannerPresenter& presenter() { return presenter_; }
    // The fade that takes a dismissed banner away while it runs, else null.
    QAbstractAnimation* dismissal() const { return dismissal_; }
    // Null for a banner without a dismissal key.
    KitCloseButton* closeButton() const { return closeButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    Styler& styler_;
    BannerPresenter presenter_;
    QLabel* icon_;
    KitCloseButton* closeButton_ = nullptr;
    Subscription dismissed_;
    Subscription restyled_;
    QPointer<QAbstractAnimation> dismissal_;
};

}  // namespace quorvale
