// The opening section of the item forms: its title with the required mark, and a group box holding the name field and the shortcut recorder side by side with the hint line below them.
#pragma once

#include <QWidget>

#include <string>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "shortcuts/shortcut_name.h"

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
// for `recorderName` (at the trailing edge), and under them the hint line:
// a caption, or an error in red at 11 pt within `errorWidth` points. A form
// may add blocks of its own to box(). Colours follow the styler's restyles.
class NameRecorderSection final : public QWidget {
public:
    static constexpr int errorWidth = 350;

    NameRecorderSection(Styler& styler, const QString& title, const QString& nameAccessibleName,
                        const chordwell::ChordwellServices& recorders, ShortcutName recorderName,
                        chordwell::ShortcutRecordingController::ChangeHandler onChange, QWidget* parent = nullptr);
    ~NameRecorderSection() override;

    QLineEdit* nameField() const { return nameField_; }
    QuorvaleChordwell* recorder() const { return recorder_; }
    QLabel* hintLabel() const { return hint_; }
    KitGroupBox* box() const { return box_; }

    void showHint(const std::string& text, bool isError);

private:
    void restyle();

    Styler& styler_;
    KitGroupBox* box_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QuorvaleChordwell* recorder_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* requiredMark_ = nullptr;
    bool hintIsError_ = false;
    Subscription restyled_;
};

}  // namespace quorvale
