// Our UTF-8 strings as Qt's text, and labels that show text as it is.
#pragma once

#include <QLabel>
#include <QString>
#include <string>

namespace quorvale {

inline QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A label that never reads its text as rich text: names typed by the user
// must show as typed, never as markup.
inline QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
inline QLabel* plainLabel(const std::string& text, QWidget* parent) { return plainLabel(qText(text), parent); }
inline QLabel* plainLabel(const char* text, QWidget* parent) { return plainLabel(QString::fromUtf8(text), parent); }

}  // namespace quorvale
