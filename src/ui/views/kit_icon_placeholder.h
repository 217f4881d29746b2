#pragma once

// PLACEHOLDER until the shared icon loader lands: a kit widget's icon by name,
// drawn in one colour. Replace kitIconPixmap's body with
// IconLoader::tinted(IconLoader::icon(name), size, color) and drop this file.

#include <QColor>
#include <QPixmap>
#include <QSize>

#include <string_view>

namespace quorvale {

QPixmap kitIconPixmap(std::string_view name, QSize size, const QColor& color);

}  // namespace quorvale
