// The settings window's sidebar: one entry per page with its icon and title, the sliding selection highlight and the hover fill.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "settings/settings_window.h"
#include "ui/views/window_motion.h"

class QVBoxLayout;

namespace quorvale {

class Styler;

// One page's entry: its icon (18 × 18) and title, 12 apart, inset 12 left
// and right and 8 above and below; the whole rectangle takes clicks. The
// selected entry's icon and title take the accent's foreground colour, its
// title semibold, over the highlight the sidebar draws; an unselected one
// under the pointer shows a 6 % fill of the primary text colour, fading in
// and out with the hover spring. Tab reaches it, Up and Down go on to the
// entry above or below, and Space or Return selects it.
class SidebarButton final : public QAbstractButton {
public:
    static constexpr int iconSide = 18;
    static constexpr int cornerRadius = 8;

    SidebarButton(Styler& styler, SettingsPage page, QWidget* parent = nullptr);

    const SettingsPage& page() const { return page_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // How far the hover fill has come, 0 to 1.
    double hoverShare() const { return hover_.share(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The icon in `color`, tinted once for as long as its colour, size and
    // pixel ratio stay and no restyle comes: every frame of the highlight's
    // slide paints each entry again.
    const QPixmap& tintedIcon(QSize size, const QColor& color, qreal ratio);
    // The title where drawText would put it in `box` with the painter's
    // font, from a layout kept while the text, the font and the direction
    // stay: shaping it again at each frame was most of an entry's painting.
    void drawTitle(QPainter& painter, const QRect& box);

    Styler& styler_;
    SettingsPage page_;
    bool selected_ = false;
    // The ring shows only for focus that came by keyboard, not for the
    // focus a window gives its first control when it opens.
    bool keyboardFocus_ = false;
    HoverMotion hover_;
    QPixmap icon_;
    QColor iconColor_;
    QSize iconSize_;
    qreal iconRatio_ = 0;
    QTextLayout title_;
    bool titleLaidOut_ = false;
    Subscription restyled_;
};

// The column of entries, 180 wide, on the theme's card colour (the panel
// material where the theme and a compositing manager allow it) with a line
// on its right edge. One highlight, in the accent colour, lies under the
// selected entry and slides to the next one with the page-change spring,
// also under reduce motion; there is none while the selection names no
// listed page.
class SettingsSidebar final : public QWidget {
public:
    static constexpr int sidebarWidth = 180;
    static constexpr int topInset = 24;
    static constexpr int sideInset = 8;
    static constexpr int entrySpacing = 4;

    // `select` runs with a page's id when its entry is clicked.
    SettingsSidebar(Styler& styler, std::function<void(const std::string&)> select, QWidget* parent = nullptr);

    // Builds the entries anew for `pages`; the same entries again keep their
    // buttons and only take the selection.
    void setPages(const std::vector<SettingsPage>& pages, const std::string& selected);
    // Marks the entry of `id` and moves the highlight to it.
    void setSelected(const std::string& id, bool animated);

    SidebarButton* button(const std::string& id) const;
    const std::vector<SidebarButton*>& buttons() const { return buttons_; }
    // Where the highlight is drawn now; empty when there is none.
    QRectF highlightRect() const;
    // The running slide, or null.
    QVariantAnimation* highlightMotion() const { return slide_.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Under the selected entry, wherever the layout put it.
    QRectF targetRect() const;

    Styler& styler_;
    std::function<void(const std::string&)> select_;
    QVBoxLayout* column_;
    std::vector<SidebarButton*> buttons_;
    std::string selected_;
    // Where the slide has come to, while it runs.
    QRectF highlight_;
    QPointer<QVariantAnimation> slide_;
    Subscription restyled_;
};

}  // namespace quorvale
