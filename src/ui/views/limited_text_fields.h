// Text fields that refuse, whole, a paste, drop or key that would take them past their limit.
#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/text_limit.h"

class QLineEdit;

namespace quorvale {

// The length `text` has in `unit`.
std::size_t textSize(const QString& text, TextLimit::Unit unit);

// A plain text editor that measures what a paste or drop would make of its
// text before taking it. `admits` is asked with that length; when it says
// no, the editor is left exactly as it was (no part of the text goes in, so
// nothing large is ever laid out) and the one who answered shows why.
// Main thread only.
class LimitedPlainTextEdit final : public QPlainTextEdit {
public:
    LimitedPlainTextEdit(TextLimit::Unit unit, std::function<bool(std::size_t)> admits, QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    TextLimit::Unit unit_;
    std::function<bool(std::size_t)> admits_;
};

// Makes a line field refuse any edit that would take it past `limit`: the
// field keeps its text and shows limit.refusal() in a tip just below
// itself. Edits within the limit pass as before. Main thread only.
void limitLineField(QLineEdit* field, TextLimit limit);

}  // namespace quorvale
