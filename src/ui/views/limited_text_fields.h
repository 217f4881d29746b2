// Text fields that refuse, whole, a paste, drop or key that would take them past their limit.
#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/clipboard_reader.h"
#include "platform/text_limit.h"

class QLineEdit;

namespace quorvale {

// The length `text` has in `unit`.
std::size_t textSize(const QString& text, TextLimit::Unit unit);

// A plain text editor that measures what a paste or drop would make of its
// text before taking it. `admits` is asked with that length; when it says
// no, the editor is left exactly as it was (no part of the text goes in, so
// nothing large is ever laid out) and the one who answered shows why.
//
// Qt lays out a whole paragraph at every change, in time that grows with
// the square of a long line's length (a megabyte of JSON on one line took
// 44 s): text longer than `shownLimit` is handed whole to `holdUnshown`
// instead of going in, for its owner to keep and stand for.
//
// A paste (the paste keys, the context menu's Paste, a middle click) asks
// `clipboard` for at most `pasteByteLimit` bytes instead of reading Qt's
// clipboard, which would take all of a holder's megabytes on the main
// thread; the field takes the answer when it comes, as a paste of it, or
// refuses it as above. A clipboard that could not be read, or held text
// known only to be longer than `pasteByteLimit`, is refused too, and
// `refuse` is told why in words; an empty clipboard pastes nothing, as in
// any field. While one paste is in flight a second is ignored. Drops still
// come through Qt. Main thread only.
class LimitedPlainTextEdit final : public QPlainTextEdit {
public:
    struct Rules {
        TextLimit::Unit unit = TextLimit::Unit::bytes;
        std::function<bool(std::size_t)> admits;
        std::size_t shownLimit = 0;
        // The editor's text as the paste or drop would have made it.
        std::function<void(const QString&)> holdUnshown;
        // Must outlive the editor.
        ClipboardReader* clipboard = nullptr;
        // More than this could never be admitted, however little the
        // editor holds.
        std::size_t pasteByteLimit = 0;
        // Shows why a paste went nowhere, where `admits` shows its refusals.
        std::function<void(const std::string&)> refuse;
    };

    explicit LimitedPlainTextEdit(Rules rules, QWidget* parent = nullptr);

    // Pastes `source`'s text at the cursor once the clipboard answers.
    void pasteFrom(ClipboardReader::Source source);
    // Whether a paste waits for the clipboard's answer.
    bool isPasting() const { return pasting_; }

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void take(const ClipboardRead& read);
    // The editor's size with the selection given way to `incoming` more.
    std::size_t sizeWith(std::size_t incoming) const;

    Rules rules_;
    bool pasting_ = false;
};

// Makes a line field refuse any edit that would take it past `limit`: the
// field keeps its text and shows limit.refusal() in a tip just below
// itself. Edits within the limit pass as before. Main thread only.
void limitLineField(QLineEdit* field, TextLimit limit);

}  // namespace quorvale
