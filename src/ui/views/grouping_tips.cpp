// The grouping tips' selection hint.
#include "ui/views/grouping_tips.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/views/key_tag.h"

namespace quorvale {

QWidget* groupingTipsSelectionHint(Styler& styler, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new KeyTag(styler, "Ctrl", row), 0, Qt::AlignVCenter);
    auto* text = new QLabel(QStringLiteral("Click to select \u00b7 name your selection to create a group"), row);
    text->setTextFormat(Qt::PlainText);
    line->addWidget(text, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

}  // namespace quorvale
