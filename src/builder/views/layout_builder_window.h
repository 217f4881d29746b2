// The layout builder window: the form's two columns of sections, the canvas and the Cancel and save footer.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "builder/layout_builder_form.h"
#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvale {

class KitBanner;
class LayoutBuilderCanvasView;
class ModalFooter;
class NameRecorderSection;
class QuorvaleChordwell;
class Styler;
class ThemeColorService;
class ToggleRow;
class WindowDismissalManager;

// The builder window's content, 920 × 560: on the left "Layout
// Information" (name, shortcut recorder, hint line, space picker) and
// "Apply Settings"; on the right "Layout Builder" with the usage tip, the
// canvas over the form's panes, "Add Pane" and the pane count; below them
// the footer, where Escape cancels and Return saves while the name allows
// it. Every control writes the form at once and follows it. Colours come
// from the styler, whose palette carries the theme's accent, so a theme
// change retints it at once. Saving or cancelling closes the window this
// widget is in; the window's own clean-up runs after any close.
class LayoutBuilderWindow final : public QWidget {
public:
    static constexpr int contentWidth = 920;
    static constexpr int contentHeight = 560;
    static constexpr int leftColumnWidth = 340;
    static constexpr int minimumCanvasHeight = 220;

    LayoutBuilderWindow(Styler& styler, ThemeColorService& colors, std::shared_ptr<LayoutBuilderForm> form,
                        const chordwell::ChordwellServices& recorders, QWidget* parent = nullptr);
    ~LayoutBuilderWindow() override;

    LayoutBuilderForm& form() { return *form_; }
    QLineEdit* nameField() const { return nameField_; }
    QuorvaleChordwell* recorder() const { return recorder_; }
    QLabel* hintLabel() const;
    QComboBox* spacePicker() const { return spacePicker_; }
    ToggleRow* applyToAllDisplaysRow() const { return applyRow_; }
    KitBanner* usageTip() const { return usageTip_; }
    LayoutBuilderCanvasView* canvas() const { return canvas_; }
    QPushButton* addPaneButton() const { return addPane_; }
    QLabel* paneCountLabel() const { return paneCount_; }
    QPushButton* cancelButton() const;
    QPushButton* saveButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLeftColumn(const chordwell::ChordwellServices& recorders);
    QWidget* buildInformationSection(QWidget* parent, const chordwell::ChordwellServices& recorders);
    QWidget* buildApplySection(QWidget* parent);
    QWidget* buildUsageTip(QWidget* parent);
    void fillSpacePicker();
    void showSelectedSpace();
    void showPanes();
    void restyle();

    Styler& styler_;
    std::shared_ptr<LayoutBuilderForm> form_;
    std::unique_ptr<WindowDismissalManager> dismissal_;
    NameRecorderSection* information_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QuorvaleChordwell* recorder_ = nullptr;
    QComboBox* spacePicker_ = nullptr;
    ToggleRow* applyRow_ = nullptr;
    QFrame* columnDivider_ = nullptr;
    KitBanner* usageTip_ = nullptr;
    QLabel* tipTitle_ = nullptr;
    std::vector<QLabel*> tipLines_;
    LayoutBuilderCanvasView* canvas_ = nullptr;
    QPushButton* addPane_ = nullptr;
    QLabel* paneCount_ = nullptr;
    ModalFooter* footer_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
