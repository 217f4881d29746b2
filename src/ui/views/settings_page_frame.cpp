// A settings page's layout and its colours, kept in step with the styler.
#include "ui/views/settings_page_frame.h"

#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Owned by the page: gives it the styler's palette for as long as it lives.
class PageColours final : public QObject {
public:
    PageColours(Styler& styler, QWidget* page) : QObject(page), styler_(styler), page_(page) {
        restyled_ = styler_.subscribeRestyle([this] { paint(); });
        page->installEventFilter(this);
        paint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Shown, the page and everything made in it are polished: the style
        // sheet's polish has handed them the desktop's palette, which the
        // page's own now replaces again, all the way down.
        if (watched == page_ && event->type() == QEvent::Show) paint();
        return false;
    }

private:
    void paint() {
        if (!page_) return;
        page_->ensurePolished();
        // Unset first: the same palette set again would not reach the
        // children.
        page_->setPalette(QPalette());
        page_->setPalette(styler_.palette());
        page_->update();
    }

    Styler& styler_;
    QPointer<QWidget> page_;
    Subscription restyled_;
};

}  // namespace

void paintAsSettingsPage(Styler& styler, QWidget* page) {
    page->setAutoFillBackground(true);
    new PageColours(styler, page);
}

SettingsPageFrame makeSettingsPageFrame(Styler& styler, QWidget* page, const char* title) {
    paintAsSettingsPage(styler, page);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const SettingsPageColumn column = makeSettingsPageColumn(page);
    outer->addWidget(column.scroll, 1);
    SettingsPageHeader header{nullptr, nullptr};
    if (title != nullptr) {
        header = makeSettingsPageHeader(styler, title, column.content);
        column.column->addWidget(header.widget);
    }
    return {outer, column.scroll, column.content, column.column, header};
}

}  // namespace quorvale
