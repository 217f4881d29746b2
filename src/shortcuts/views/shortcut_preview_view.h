// A card's picture of what its window action does, painted in the theme's hotkey colour.
#pragma once

#include <QWidget>

#include "platform/published.h"
#include "shortcuts/shortcut_preview.h"

namespace quorvale {

class ThemeColorService;

// Fills whatever size its container gives it (the shortcuts page's cards:
// their inner width, 140 high) with the preview's drawing, every layer in
// `theme`'s hotkey colour at the layer's opacity. Repaints whenever the
// token is published again, so a theme or appearance change recolours it.
// Holds `theme` by reference: it must outlive the view.
class ShortcutPreviewView final : public QWidget {
public:
    ShortcutPreviewView(ShortcutPreview preview, ThemeColorService& theme, QWidget* parent = nullptr);
    ~ShortcutPreviewView() override;

    const ShortcutPreview& preview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutPreview preview_;
    ThemeColorService& theme_;
    Subscription colorChanges_;
};

}  // namespace quorvale
