// The add-space and edit-space windows' content: the name field, the recorder, the hint line and the Cancel and save footer.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "spaces/space_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvale {

class ModalFooter;
class NameRecorderSection;
class QuorvaleChordwell;
class Styler;
class WindowDismissalManager;

// The space form's window content, 500 × 500: a scrolling "Space
// Information" section (name field and shortcut recorder side by side, the
// hint or error line below) above the footer, where Escape cancels and
// Return saves while the name is not empty. Every control writes the form
// at once and follows it. Colours come from the styler, whose palette
// carries the theme's accent, so a theme change retints it at once. Saving
// or cancelling closes the window this widget is in; the window's own
// clean-up runs after any close.
class SpaceFormWindow final : public QWidget {
public:
    static constexpr int contentWidth = 500;
    static constexpr int contentHeight = 500;
    // The widest an error under the name runs before it wraps, in points.
    static constexpr int errorWidth = 350;

    SpaceFormWindow(Styler& styler, std::shared_ptr<SpaceForm> form, const chordwell::ChordwellServices& recorders,
                    QWidget* parent = nullptr);
    ~SpaceFormWindow() override;

    SpaceForm& form() { return *form_; }
    QLineEdit* nameField() const;
    QuorvaleChordwell* recorder() const;
    QLabel* hintLabel() const;
    QPushButton* cancelButton() const;
    QPushButton* saveButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Styler& styler_;
    std::shared_ptr<SpaceForm> form_;
    std::unique_ptr<WindowDismissalManager> dismissal_;
    NameRecorderSection* section_ = nullptr;
    ModalFooter* footer_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
