// The program's recorder views: the themed recorder, a labelled recorder, a recorder row with a reset menu, and a read-only combination.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "shortcuts/shortcut.h"
#include "shortcuts/shortcut_name.h"

class QLabel;
class QMenu;
class QToolButton;

namespace quorvale {

class RecorderConflictGuard;
class Styler;

// The recorder in the current theme's colours: placed wherever a global
// shortcut is recorded. It stores what it records itself; `onChange` hears
// of every combination stored or cleared through it and kept.
class QuorvaleChordwell final : public QWidget {
public:
    using ChangeHandler = chordwell::ShortcutRecordingController::ChangeHandler;
    static constexpr const char* placeholderText = "Record Shortcut";

    // The recorder of a name of its own: with the services' conflict
    // lookup, a combination another shortcut uses is refused as the forms
    // refuse it (RecorderConflictGuard), the one before is kept, the pill
    // names the owner, and `onChange` hears nothing of it. The query leaves
    // out the name itself, and whatever else the caller's item is.
    QuorvaleChordwell(const chordwell::ChordwellServices& services, ShortcutName name, ChangeHandler onChange = {},
                      QWidget* parent = nullptr);
    QuorvaleChordwell(const chordwell::ChordwellServices& services, ShortcutName name, ShortcutConflictQuery query,
                      ChangeHandler onChange, QWidget* parent = nullptr);
    // The recorder of an item's own shortcut, for the guard's name: the
    // guard hears each recording start and each combination stored or
    // cleared. The guard must outlive it.
    QuorvaleChordwell(const chordwell::ChordwellServices& services, RecorderConflictGuard& guard,
                      QWidget* parent = nullptr);
    ~QuorvaleChordwell() override;

    chordwell::ChordwellView* recorder() const { return recorder_; }
    // What it records, for assistive technologies ("Left Half").
    void setSubject(const std::string& subject);

    // Held to one width (the rows hold it at 150), it asks for the height
    // its refusal needs at that width: a column's layout would ask its
    // height for the column's whole width.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;

private:
    QuorvaleChordwell(const chordwell::ChordwellServices& services, const ShortcutName& name, QWidget* parent);
    void hearRecordingStarts(RecorderConflictGuard& guard);
    void guardOwnName(const chordwell::ChordwellServices& services, const ShortcutName& name,
                      ShortcutConflictQuery query);

    chordwell::ChordwellView* recorder_;
    ChangeHandler onChange_;
    // Built for a name of its own when the services can look conflicts up.
    std::unique_ptr<RecorderConflictGuard> ownGuard_;
    std::string refusalDetail_;
    Subscription recordingStarts_;
};

// The theme's look for the recorder, for the appearance drawn in now.
chordwell::ChordwellStyle quorvaleChordwellStyle(const Styler& styler);

// A recorder with an optional leading label, reporting the program's own
// value.
class Chordwell final : public QWidget {
public:
    using ChangeHandler = std::function<void(const std::optional<Shortcut>&)>;

    Chordwell(const chordwell::ChordwellServices& services, ShortcutName name, std::optional<std::string> label,
              ChangeHandler onChange = {}, QWidget* parent = nullptr);
    ~Chordwell() override;

    QLabel* label() const { return label_; }
    QuorvaleChordwell* recorder() const { return recorder_; }

private:
    QLabel* label_ = nullptr;
    QuorvaleChordwell* recorder_;
};

// A titled row: the recorder and a "⋮" menu to reset the shortcut to its
// default or let go of its hot key.
class ChordwellRow final : public QWidget {
public:
    ChordwellRow(const chordwell::ChordwellServices& services, std::string title, ShortcutName action,
                 std::function<void()> onReset = {}, QWidget* parent = nullptr);
    ~ChordwellRow() override;

    QuorvaleChordwell* recorder() const { return recorder_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }

private:
    QuorvaleChordwell* recorder_;
    QToolButton* menuButton_;
    QMenu* menu_;
    Subscription restyled_;
};

// A combination's text in a small rounded box; the placeholder when there
// is none.
class ShortcutDisplay final : public QWidget {
public:
    static constexpr int minimumWidth = 72;

    ShortcutDisplay(Styler& styler, std::optional<Shortcut> shortcut, std::string placeholder,
                    QWidget* parent = nullptr);
    ~ShortcutDisplay() override;

    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    QString text_;
    Subscription restyled_;
};

}  // namespace quorvale
