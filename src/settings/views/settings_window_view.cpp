// The settings window's layout, its page switch and its title, drawn from what its rules publish.
#include "settings/views/settings_window_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "settings/views/sidebar.h"
#include "ui/motion.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

constexpr const char* notAvailableYet = "This page is not available yet.";

// Runs `call` on a later turn of the loop, after every call of normal
// priority posted by then or meanwhile (the hot keys' actions among them),
// unless `context` goes first.
class LaterCall final : public QObject {
public:
    static void post(QObject* context, std::function<void()> call) {
        QCoreApplication::postEvent(new LaterCall(context, std::move(call)), new QEvent(QEvent::User),
                                    Qt::LowEventPriority);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        const std::function<void()> call = std::move(call_);
        // Gone before the call: the call may end its context, and this with it.
        delete this;
        call();
        return true;
    }

private:
    LaterCall(QObject* context, std::function<void()> call) : QObject(context), call_(std::move(call)) {}
    std::function<void()> call_;
};

// The page as it draws itself, children included, on a transparent ground
// (what it leaves unpainted shows the detail area's background).
QPixmap pictureOf(QWidget* page) {
    const qreal ratio = page->devicePixelRatioF();
    QPixmap picture(page->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

}  // namespace

// Lies over both pages while one takes the other's place, and draws them
// from pictures taken once: each frame of the switch only moves and fades
// two pictures. Drawn live through opacity effects, the arriving page, rows
// and all, was rendered again at every frame, holding the main thread (and
// the snap keys it answers) for most of each frame. Opaque, so nothing of
// the live pages beneath it is drawn meanwhile; clicks pass through to the
// arriving page, as they did while it moved.
class SettingsPageSwitchCover final : public QWidget {
public:
    SettingsPageSwitchCover(QPixmap leaving, QColor background, QWidget* parent)
        : QWidget(parent), leaving_(std::move(leaving)), background_(background) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setArriving(QPixmap arriving) {
        arriving_ = std::move(arriving);
        update();
    }
    void moveTo(double progress, double drift) {
        progress_ = progress;
        drift_ = drift;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        painter.setOpacity(std::clamp(1 - progress_, 0.0, 1.0));
        painter.drawPixmap(QPointF(0, std::lround(-drift_ * progress_)), leaving_);
        if (arriving_.isNull()) return;
        painter.setOpacity(std::clamp(progress_, 0.0, 1.0));
        painter.drawPixmap(QPointF(0, std::lround(drift_ * (1 - progress_))), arriving_);
    }

private:
    QPixmap leaving_;
    QPixmap arriving_;
    QColor background_;
    double progress_ = 0;
    double drift_ = 0;
};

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
    // A page going with the window makes no rows on its way out.
    if (rowsHeld_ && page_) page_->hide();
    rowsHeld_.reset();
}

void SettingsWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    presenter_->handleAppear();
    // Each opening starts on the page: keys typed at once go to its first
    // control, not to the sidebar entry that leads the window's Tab order.
    if (!event->spontaneous()) focusPageStart();
}

void SettingsWindowView::focusPageStart() {
    if (!page_) return;
    for (QWidget* at = nextInFocusChain(); at != this; at = at->nextInFocusChain()) {
        if (page_->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisibleTo(this)) {
            // Not yet active, the window gives it the focus when it is.
            at->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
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
    for (QWidget* page : {page_.data(), static_cast<QWidget*>(cover_.data())}) {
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
    endSwitch();

    QWidget* previous = page_.data();
    const bool switching = previous != nullptr && animated && isVisible();
    // The click's turn builds the page and shows it beneath the old one;
    // its rows, which cost most, come once the old page's picture is taken.
    if (switching) rowsHeld_ = std::make_unique<LazyItems::Hold>();
    QWidget* page = buildPage(id);
    page->setAccessibleName(qText(presenter_->currentTabTitle()));
    // The window's height: the detail area takes it once the window is laid out.
    page->setGeometry(0, 0, detail_->width(), height());
    page->show();
    page_ = page;
    if (!switching) {
        retire(previous);
        return;
    }

    // Until the pictures are taken the old page stays shown over the new
    // one, which being beneath an opaque page is not drawn; clicks reach
    // the new one. It goes once the switch ends: a page of many rows takes
    // long to delete, and would take it from the switch's first turns.
    leaving_ = previous;
    previous->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nor does Tab reach it: from the sidebar the keys go on to the arriving
    // page, which comes after the leaving one in the window's Tab order.
    for (QWidget* control : previous->findChildren<QWidget*>()) control->setFocusPolicy(Qt::NoFocus);
    previous->raise();
    // Under reduce motion the pages only cross-fade.
    const double drift = styler_.reduceMotion() ? 0 : presenter_->tabDrift();
    switchProgress_ = 0;
    QVariantAnimation* motion =
        springTo(this, QuorvaleMotion::pageChange, 0.0, 1.0, [this, drift](const QVariant& value) {
            switchProgress_ = value.toDouble();
            if (cover_) cover_->moveTo(switchProgress_, drift);
        });
    connect(motion, &QVariantAnimation::finished, this, [this] { endSwitch(); });
    transition_ = motion;
    // Each picture on a turn of its own after the one that built the page,
    // and the arriving page's rows on one between them, each behind what
    // else waits then: a key pressed meanwhile is answered first.
    LaterCall::post(
        motion,
        [this, drift] {
            if (!leaving_) {
                rowsHeld_.reset();
                return;
            }
            auto* cover =
                new SettingsPageSwitchCover(pictureOf(leaving_), styler_.color(KitToken::backgroundWindow), detail_);
            cover->setGeometry(0, 0, detail_->width(), height());
            cover->moveTo(switchProgress_, drift);
            cover->show();
            cover->raise();
            cover_ = cover;
            LaterCall::post(cover, [this, cover, arriving = page_] {
                rowsHeld_.reset();
                LaterCall::post(cover, [cover, arriving] {
                    if (arriving) cover->setArriving(pictureOf(arriving));
                });
            });
        });
}

void SettingsWindowView::endSwitch() {
    rowsHeld_.reset();
    retire(leaving_.data());
    leaving_ = nullptr;
    if (cover_ == nullptr) return;
    cover_->hide();
    cover_->deleteLater();
    cover_ = nullptr;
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
