// The grouping tips' content and selection hint.
#include "ui/views/grouping_tips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/published.h"
#include "ui/views/key_tag.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// The lines take font and colour from one style sheet here, not each from
// its own, so that nothing inside (the key tag above all, which is no label)
// is restyled behind its back. A style sheet, because under the program's
// style sheet a child no longer inherits its parent's font.
class GroupingTips final : public QWidget {
public:
    GroupingTips(Styler& styler, const std::string& titleText, bool selectionHint,
                 const std::vector<std::string>& lines, int spacing, QWidget* parent)
        : QWidget(parent), styler_(styler) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(spacing);
        auto* title = plainLabel(titleText, this);
        title->setObjectName(QLatin1String(titleName));
        column->addWidget(title);
        if (selectionHint) column->addWidget(groupingTipsSelectionHint(styler_, this));
        for (const std::string& line : lines) column->addWidget(plainLabel(line, this));
        restyled_ = styler_.subscribeRestyle([this] { restyle(); });
        restyle();
    }

private:
    static constexpr const char* titleName = "groupingTipsTitle";

    void restyle() {
        setStyleSheet(QStringLiteral("QLabel { font-size: 11px; font-weight: %1; color: %2; }\n"
                                     "QLabel#%3 { font-weight: %4; color: %5; }")
                          .arg(static_cast<int>(KitWeight::regular))
                          .arg(Styler::cssColor(styler_.color(KitToken::textSecondary)))
                          .arg(QLatin1String(titleName))
                          .arg(static_cast<int>(KitWeight::medium))
                          .arg(Styler::cssColor(styler_.color(KitToken::textPrimary))));
    }

    Styler& styler_;
    Subscription restyled_;
};

}  // namespace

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

QWidget* groupingTipsContent(Styler& styler, QWidget* parent) {
    return tipBannerContent(styler, "Organize with groups", true,
                            {"Drag into a group to move \u00b7 double-click a title to rename"}, 4, parent);
}

QWidget* tipBannerContent(Styler& styler, const std::string& title, bool selectionHint,
                          const std::vector<std::string>& lines, int spacing, QWidget* parent) {
    return new GroupingTips(styler, title, selectionHint, lines, spacing, parent);
}

}  // namespace quorvale
