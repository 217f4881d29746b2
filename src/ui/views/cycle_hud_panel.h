// The floating strip of a cycle display: tiles with their halo, name and icons, monogram or image, and the panel the display's controller shows and hides.
#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/published.h"
#include "ui/cycle_hud.h"
#include "ui/views/window_motion.h"

class QPainter;

namespace quorvale {

class ApplicationIcons;
class Screens;
class Styler;

// The strip as a window of its own: the panel background clipped to a
// rounded rectangle (radius 23) with a 1 px borderPanel border, and one
// 128-wide cell per item, centred; a row longer than the strip scrolls with
// the selection (see cycleHUDCellX). It never takes the focus.
//
// Cells are drawn from the list last given to setCells; application icons
// are read through the shared icon cache at every paint. When a cell's
// selection changes, its halo and name fade with the hover spring (at once
// under reduce motion). Main thread only.
class CycleHUDStrip final : public QWidget {
public:
    // `size` is the strip's (see cycleHUDStripSize); it stays that size.
    CycleHUDStrip(Styler& styler, ApplicationIcons& icons, Size size, std::function<bool()> reduceMotion = {});
    ~CycleHUDStrip() override;

    void setCells(std::vector<CycleHUDItemCell> cells);
    std::size_t cellCount() const { return shown_.size(); }
    const CycleHUDItemCell& cell(std::size_t index) const { return shown_.at(index).cell; }
    // How much of the selection shows on a cell, 0 to 1: the halo's and the
    // name label's opacity as shares of their full values.
    double selectionLevel(std::size_t index) const;
    // The cell's frame and its name label's frame, widget coordinates.
    QRectF cellRect(std::size_t index) const;
    QRectF labelRect(std::size_t index) const;
    // The name as drawn: elided in the middle within the label's width.
    QString labelText(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Selection;
    struct Shown {
        CycleHUDItemCell cell;
        std::shared_ptr<Selection> selection;
    };

    void animate(const std::shared_ptr<Selection>& selection, double target);
    void paintCell(QPainter& painter, std::size_t index);
    void paintIcons(QPainter& painter, const QRectF& tile, const CycleHUDItemCell& cell,
                    const std::vector<QIcon>& icons);

    Styler& styler_;
    ApplicationIcons& icons_;
    std::function<bool()> reduceMotion_;
    std::vector<Shown> shown_;
    // The first selected cell of shown_, which the row keeps in view.
    std::optional<std::size_t> selected_;
    Subscription restyled_;
};

// What every cycle display's panel needs from the program.
struct CycleHUDPanelContext {
    Styler& styler;
    // The process-wide icon cache.
    ApplicationIcons& icons;
    const Screens& screens;
    std::function<bool()> reduceMotion;
};

// A strip window as the controller's panel: placed in screen space, popped
// in and out with the kit's pop. Letting go of it deletes the window (later,
// so that it may happen inside the window's own animation).
class QtCycleHUDPanel final : public CycleHUDPanel {
public:
    QtCycleHUDPanel(CycleHUDStrip* strip, const Screens& screens, std::function<bool()> reduceMotion);
    ~QtCycleHUDPanel() override;
    QtCycleHUDPanel(const QtCycleHUDPanel&) = delete;
    QtCycleHUDPanel& operator=(const QtCycleHUDPanel&) = delete;

    // None once the window is gone.
    CycleHUDStrip* strip() const { return strip_.data(); }

    void placeAt(Point screenSpaceOrigin) override;
    void centerOnItsOwn() override;
    void popIn() override;
    void popOut(std::function<void()> completion) override;
    void orderOut() override;

private:
    QPointer<CycleHUDStrip> strip_;
    const Screens& screens_;
    WindowMotion motion_;
};

// A panel with an empty strip of `size`; the display's view fills it.
std::shared_ptr<QtCycleHUDPanel> makeCycleHUDPanel(const CycleHUDPanelContext& context, Size size);

}  // namespace quorvale
