// One layout of the Layouts page as a grid card: its miniature, name and controls.
#pragma once

#include "builder/views/layout_row.h"

namespace quorvale {

class LayoutRectPreview;

// The preview (140 high) with the global badge at its top-left corner and,
// while selected, the accent check at its top-right; the name below, wrapping;
// a divider; the recorder at its own width, Apply and the menu. Padded 12 on
// the card colour, corner 8, an accent line inside the edge while selected.
class LayoutCardView final : public LayoutItemView {
public:
    static constexpr int previewHeight = 140;

    LayoutCardView(Styler& styler, ThemeColorService& colors, const chordwell::ChordwellServices& recorders,
                   LayoutsSettingsPage& page, const Uuid& id, bool selected, QWidget* parent = nullptr);
    ~LayoutCardView() override;

    void setSelected(bool selected) override;
    LayoutRectPreview* preview() const { return preview_; }
    // Shown only while selected.
    QWidget* selectionMark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutRectPreview* preview_;
    QWidget* mark_;
};

}  // namespace quorvale
