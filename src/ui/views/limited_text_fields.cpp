// The editor's measured paste, read from the platform's clipboard, and the line field's limit, kept by a validator.
#include "ui/views/limited_text_fields.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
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

std::size_t LimitedPlainTextEdit::sizeWith(std::size_t incoming) const {
    // What is selected gives way to what comes in.
    return textSize(toPlainText(), rules_.unit) - textSize(textCursor().selection().toPlainText(), rules_.unit) +
           incoming;
}

void LimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) return;
    const QString incoming = source->text();
    const std::size_t after = sizeWith(textSize(incoming, rules_.unit));
    if (rules_.admits && !rules_.admits(after)) return;
    if (after > rules_.shownLimit && rules_.holdUnshown) {
        const QTextCursor cursor = textCursor();
        const QString whole = toPlainText();
        rules_.holdUnshown(whole.left(cursor.selectionStart()) + incoming + whole.mid(cursor.selectionEnd()));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void LimitedPlainTextEdit::pasteFrom(ClipboardReader::Source source) {
    if (pasting_ || isReadOnly() || rules_.clipboard == nullptr) return;
    pasting_ = true;
    rules_.clipboard->readText(source, rules_.pasteByteLimit, [editor = QPointer(this)](ClipboardRead read) {
        if (!editor) return;
        editor->pasting_ = false;
        editor->take(read);
    });
}

void LimitedPlainTextEdit::take(const ClipboardRead& read) {
    if (isReadOnly()) return;
    switch (read.outcome) {
    case ClipboardRead::Outcome::empty:
        return;
    case ClipboardRead::Outcome::failed:
        if (rules_.refuse) rules_.refuse(ClipboardRead::unreadableMessage);
        return;
    case ClipboardRead::Outcome::tooLarge:
        // Said in bytes, which is what the clipboard counted: a field
        // counting characters holds no more of them than bytes.
        if (!read.sizeKnown) {
            if (rules_.refuse) rules_.refuse(TextLimit{rules_.pasteByteLimit, TextLimit::Unit::bytes}.refusalOverLimit());
        } else if (rules_.admits) {
            rules_.admits(sizeWith(read.atLeast));
        }
        return;
    case ClipboardRead::Outcome::text: {
        QMimeData pasted;
        pasted.setText(QString::fromUtf8(read.text.data(), static_cast<qsizetype>(read.text.size())));
        insertFromMimeData(&pasted);
        ensureCursorVisible();
        return;
    }
    }
}

void LimitedPlainTextEdit::keyPressEvent(QKeyEvent* event) {
    if (rules_.clipboard != nullptr && event->matches(QKeySequence::Paste)) {
        pasteFrom(ClipboardReader::Source::clipboard);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedPlainTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (rules_.clipboard == nullptr) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    QMenu* menu = createStandardContextMenu(event->pos());
    // Qt names its menu's Paste: the one entry that would read the
    // clipboard on this thread.
    if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { pasteFrom(ClipboardReader::Source::clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LimitedPlainTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    const QClipboard* desktop = QGuiApplication::clipboard();
    if (rules_.clipboard != nullptr && event->button() == Qt::MiddleButton && desktop != nullptr &&
        desktop->supportsSelection() && !isReadOnly()) {
        setTextCursor(cursorForPosition(event->position().toPoint()));
        pasteFrom(ClipboardReader::Source::selection);
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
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
