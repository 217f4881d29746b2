// Our UTF-8 strings as Qt's text.
#pragma once

#include <QString>
#include <string>

namespace quorvale {

inline QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quorvale
