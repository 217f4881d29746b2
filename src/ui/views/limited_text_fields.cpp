// The editor's measured paste and the line field's limit, kept by a validator that turns an edit past it away.
#include "ui/views/limited_text_fields.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QValidator>

#include <limits>
#include <utility>

#include "ui/views/qt_text.h"

namespace quorvale {

std::size_t textSize(const QString& text, TextLimit::Unit unit) {
    if (unit == TextLimit::Unit::characters) return static_cast<std::size_t>(text.size());
    // UTF-8's length, counted without making a copy of a pasted megabyte.
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unitHere = text.at(i).unicode();
        if (unitHere < 0x80) {
            bytes += 1;
        } else if (unitHere < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unitHere) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

LimitedPlainTextEdit::LimitedPlainTextEdit(Rules rules, QWidget* parent)
    : QPlainTextEdit(parent), rules_(std::move(rules)) {}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) return;
    const QString incoming = source->text();
    const QString whole = toPlainText();
    // What is selected gives way to what comes in.
    const QTextCursor cursor = textCursor();
    const QString selected = cursor.selection().toPlainText();
    const std::size_t after =
        textSize(whole, rules_.unit) - textSize(selected, rules_.unit) + textSize(incoming, rules_.unit);
    if (rules_.admits && !rules_.admits(after)) return;
    if (after > rules_.shownLimit && rules_.holdUnshown) {
        const qsizetype start = cursor.selectionStart();
        const qsizetype end = cursor.selectionEnd();
        rules_.holdUnshown(whole.left(start) + incoming + whole.mid(end));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

namespace {

// Turns away any edit past the limit. Qt undoes a user's edit that its
// validator finds invalid, before the text is laid out, so the field keeps
// the text it had.
class LimitValidator final : public QValidator {
public:
    LimitValidator(TextLimit limit, QLineEdit* field) : QValidator(field), limit_(limit), field_(field) {}

    State validate(QString& input, int&) const override {
        const std::size_t size = textSize(input, limit_.unit);
        if (limit_.admits(size)) return Acceptable;
        if (field_) {
            QToolTip::showText(field_->mapToGlobal(QPoint(0, field_->height())), qText(limit_.refusal(size)), field_);
        }
        return Invalid;
    }

private:
    TextLimit limit_;
    QPointer<QLineEdit> field_;
};

}  // namespace

void limitLineField(QLineEdit* field, TextLimit limit) {
    // The field's own maximum would cut a longer paste short before the
    // validator saw it, and the refusal would misstate its length.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setValidator(new LimitValidator(limit, field));
}

}  // namespace quorvale
