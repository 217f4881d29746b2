// One saved window in a workspace preview: its application's colour, icon and name, and a close button on hover.
#pragma once

#include <QWidget>

#include <functional>

#include "manager/workspace_preview.h"

class QToolButton;

namespace quorvale {

class ApplicationIcons;
class Styler;

// Sits at the item's rectangle in the preview. Draws a rounded rectangle in
// the item's colour with a faint dark outline; in its middle the
// application's icon at half the smaller side (a letter tile when the
// application has none). When `onClose` is set it also shows the
// application's name under the icon and, while the pointer is over it, a
// close button 12 points in from its top-left corner that hands the window
// to `onClose`.
class WindowPreviewItemView final : public QWidget {
public:
    WindowPreviewItemView(PreviewWindowItem item, ApplicationIcons& icons, Styler& styler,
                          std::function<void(const WindowInfo&)> onClose, QWidget* parent);

    const PreviewWindowItem& item() const { return item_; }
    // Null without a close handler. Made at the first hover, or when asked
    // for: a preview may show dozens of windows, and each styled button made
    // with the preview held up its window's first showing.
    QToolButton* closeButton();
    // The name under the icon; empty when none is shown.
    QString shownName() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PreviewWindowItem item_;
    ApplicationIcons& icons_;
    Styler& styler_;
    std::function<void(const WindowInfo&)> onClose_;
    QToolButton* close_ = nullptr;
};

}  // namespace quorvale
