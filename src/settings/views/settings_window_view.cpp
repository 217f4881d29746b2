// The settings window's layout, its page switch and its title, drawn from what its rules publish.
#include "settings/views/settings_window_view.h"

#include <QEvent>
#include <QResizeEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "settings/views/sidebar.h"
#include "ui/motion.h"
#include "ui/views/lazy_items.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

constexpr const char* notAvailableYet = "This page is not available yet.";

QGraphicsOpacityEffect* fadeOf(QWidget* page, double opacity) {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(opacity);
    page->setGraphicsEffect(effect);
    return effect;
}

}  // namespace

SettingsWindowView::SettingsWindowView(SettingsWindowParts parts, Styler& styler, SettingsPageTable pages,
                                       QWidget* parent)
    : QWidget(parent), styler_(styler), pages_(std::move(pages)), presenter_(std::make_unique<SettingsWindow>(parts)) {
    setFixedSize(windowWidth, windowHeight);
    setWindowTitle(qText(*presenter_->title));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new SettingsSidebar(styler_, [this](const std::string& id) { presenter_->selectTab(id); }, this);
    row->addWidget(sidebar_);
    detail_ = new QWidget(this);
    detail_->setAutoFillBackground(true);
    // Its height follows the window's, which a short screen lowers.
    detail_->setFixedWidth(windowWidth - SettingsSidebar::sidebarWidth);
    row->addWidget(detail_);
    // The sidebar lies above the pages, whose arrival moves them.
    sidebar_->raise();

    sidebar_->setPages(presenter_->tabs(), *presenter_->selectedTab);
    showPage(*presenter_->selectedTab, false);

    selectionChanges_ = presenter_->selectedTab.subscribe([this](const std::string& id) {
        const bool animated = presenter_->lastChangeAnimated();
        sidebar_->setSelected(id, animated);
        showPage(id, animated);
    });
    listChanges_ = presenter_->windowManagementEnabled.subscribe(
        [this](const bool&) { sidebar_->setPages(presenter_->tabs(), *presenter_->selectedTab); });
    titleChanges_ = presenter_->title.subscribe([this](const std::string& title) { setWindowTitle(qText(title)); });
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
    restyle();
}

SettingsWindowView::~SettingsWindowView() {
    // The pages and animations go with the widget; the presenter's
    // subscribers must not outlive what they draw into.
    selectionChanges_.reset();
    listChanges_.reset();
    titleChanges_.reset();
    restyled_.reset();
}

void SettingsWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    presenter_->handleAppear();
}

void SettingsWindowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange || !isVisible()) return;
    if (windowTitle() == qText(*presenter_->title)) return;
    // Titled from outside as it is shown again: it appears anew, after the
    // showing that is under way.
    QMetaObject::invokeMethod(this, [this] { presenter_->handleAppear(); }, Qt::QueuedConnection);
}

void SettingsWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* page : {page_.data(), leaving_.data()}) {
        if (page) page->resize(detail_->width(), height());
    }
}

QWidget* SettingsWindowView::buildPage(const std::string& id) {
    const std::optional<SettingsPage> listed = presenter_->page(id);
    // Unknown: an empty pane, on the detail area's background.
    if (!listed) return new QWidget(detail_);
    const auto entry = pages_.find(id);
    if (entry != pages_.end() && entry->second) {
        if (QWidget* page = entry->second(detail_)) return page;
    }
    auto* notYet = new ContentUnavailableView(styler_, listed->title, listed->icon, std::string(notAvailableYet), detail_);
    paintAsSettingsPage(styler_, notYet);
    return notYet;
}

void SettingsWindowView::showPage(const std::string& id, bool animated) {
    // A switch still running ends where it was going before this one starts.
    if (transition_) transition_->stop();
    retire(leaving_.data());

    QWidget* page = buildPage(id);
    page->setAccessibleName(qText(presenter_->currentTabTitle()));
    // The window's height: the detail area takes it once the window is laid out.
    page->setGeometry(0, 0, detail_->width(), height());
    page->show();
    QWidget* previous = page_.data();
    page_ = page;
    if (previous == nullptr) return;
    if (!animated || !isVisible()) {
        retire(previous);
        return;
    }

    leaving_ = previous;
    previous->setAttribute(Qt::WA_TransparentForMouseEvents);
    QGraphicsOpacityEffect* leavingFade = fadeOf(previous, 1);
    QGraphicsOpacityEffect* arrivingFade = fadeOf(page, 0);
    // Under reduce motion the pages only cross-fade.
    const double drift = styler_.reduceMotion() ? 0 : presenter_->tabDrift();
    const int driftPixels = static_cast<int>(drift);
    page->move(0, driftPixels);
    QVariantAnimation* motion = springTo(
        this, QuorvaleMotion::pageChange, 0.0, 1.0,
        [page, previous, leavingFade, arrivingFade, drift](const QVariant& value) {
            const double progress = value.toDouble();
            leavingFade->setOpacity(1 - progress);
            arrivingFade->setOpacity(std::clamp(progress, 0.0, 1.0));
            page->move(0, static_cast<int>(std::lround(drift * (1 - progress))));
            previous->move(0, static_cast<int>(std::lround(-drift * progress)));
        });
    connect(motion, &QVariantAnimation::finished, this, [this, arriving = QPointer<QWidget>(page)] {
        retire(leaving_.data());
        if (arriving) {
            arriving->setGraphicsEffect(nullptr);
            arriving->move(0, 0);
            // A plain widget search: the list has no meta-object of its own.
            for (QWidget* child : arriving->findChildren<QWidget*>()) {
                if (auto* list = dynamic_cast<LazyItems*>(child)) list->resume();
            }
        }
    });
    transition_ = motion;
}

void SettingsWindowView::retire(QWidget* page) {
    if (page == nullptr) return;
    page->hide();
    // Later: the page's own control may be what is being used right now.
    page->deleteLater();
}

void SettingsWindowView::restyle() {
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::Window, styler_.color(KitToken::backgroundWindow));
    detail_->setPalette(palette);
    update();
}

}  // namespace quorvale
