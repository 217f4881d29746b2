// The opening section of the item forms: its title with the required mark, and a group box holding the name field and the shortcut recorder side by side with the hint line below them.
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "shortcuts/name_recorder_fields.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quorvale {

class KitGroupBox;
class QuorvaleChordwell;
class Styler;

// The section a form window opens with (the space form's "Space
// Information", the layout builder's "Layout Information"): the section
// title and a red "*", then a group box whose first block holds the name
// field (placeholder "Enter name", taking the free width) and the recorder
// (at the trailing edge, as wide as its combination; under the name, at its
// leading edge, when the name would keep less than a few words' room beside
// it), and under them the hint line: the caption, or an
// error in red at 11 pt, within `errorWidth` points when given. A form may
// add blocks of its own to box(). Bound to the form's `fields`: the name
// field writes the name at each keystroke and follows it, the hint line
// follows its sources, and the recorder reports to the form's guard. The
// field takes the focus at each request while the hint shows a refusal;
// otherwise (the request made a moment after the form showed) only while
// the focus is still on the field or on nothing in the window, so that a
// control the user already went to keeps the keyboard. Colours follow the styler's
// restyles.
class NameRecorderSection final : public QWidget {
public:
    NameRecorderSection(Styler& styler, const QString& title, const QString& nameAccessibleName,
                        const chordwell::ChordwellServices& recorders, NameRecorderFields fields,
                        std::optional<int> errorWidth, QWidget* parent = nullptr);
    ~NameRecorderSection() override;

    QLineEdit* nameField() const { return nameField_; }
    QuorvaleChordwell* recorder() const { return recorder_; }
    QLabel* hintLabel() const { return hint_; }
    KitGroupBox* box() const { return box_; }
    // Adds the block a form chooses its item's space in, under a divider:
    // "Space" with the menu at the trailing edge, `caption` below. The
    // caller fills the menu and follows its choices.
    QComboBox* addSpaceBlock(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeNameAndRecorder();
    void takeNameFocus();
    void showHint();
    void restyle();

    Styler& styler_;
    KitGroupBox* box_ = nullptr;
    QWidget* nameBlock_ = nullptr;
    QBoxLayout* nameRow_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QuorvaleChordwell* recorder_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* requiredMark_ = nullptr;
    NameRecorderFields fields_;
    std::optional<int> errorWidth_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
