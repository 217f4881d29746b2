// The command palette's window: building it over the services, placing it under the pointer, hiding it when the user goes elsewhere and dropping it.
#include "palette/views/command_palette_host.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "logging/logging_service.h"
#include "palette/views/command_palette_view.h"
#include "platform/notification_names.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"
#include "ui/views/window_shape.h"

namespace quorvale {

namespace {
constexpr const char* serviceName = "WindowManager";
}

// The window: it owns the presenter, which outlives the view inside it.
class CommandPaletteHost::Panel final : public QWidget {
public:
    Panel(std::unique_ptr<CommandPalette> palette, Styler& styler, ThemeColorService& colors,
          NotificationCenter& notifications, std::function<void(Panel*)> onDeactivate)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          palette_(std::move(palette)),
          onDeactivate_(std::move(onDeactivate)),
          translucent_(styler.compositing()) {
        // Only a compositing manager shows the desktop through the rounded
        // corners; without one the window is cut to the panel's outline.
        setAttribute(Qt::WA_TranslucentBackground, translucent_);
        setWindowTitle("Command Palette");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new CommandPaletteView(*palette_, styler, colors, notifications, this);
        layout->addWidget(view_);
        setFixedSize(CommandPaletteView::panelWidth, CommandPaletteView::panelHeight);
    }
    ~Panel() override {
        delete view_;
        view_ = nullptr;
    }
    CommandPalette* palette() const { return palette_.get(); }
    CommandPaletteView* view() const { return view_; }

    // Hidden with its state kept, but still fading out.
    bool closing = false;

    // Whether the user going elsewhere hides it: not while it asks whether
    // to delete, in a window of its own.
    bool hidesWhenLeft() const { return isVisible() && view_ != nullptr && view_->deleteAlert() == nullptr; }

    // Shows a still picture of the window in the view's place, drawn to the
    // window's size: the view keeps its fixed size, so only a picture can
    // shrink with the window as it pops out.
    void holdStill() {
        if (!still_.isNull() || view_ == nullptr) return;
        // The window's picture, not the view's: an opaque window's own
        // background lies under the panel's blended edge.
        still_ = grab();
        // Hiding the view moves the focus out of it; it goes back there.
        focus_ = focusWidget();
        view_->hide();
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        update();
    }
    // The live view again, for a palette shown once more.
    void releaseStill() {
        if (still_.isNull()) return;
        still_ = QPixmap();
        if (view_ != nullptr) view_->show();
        setFixedSize(CommandPaletteView::panelWidth, CommandPaletteView::panelHeight);
        if (focus_) focus_->setFocus();
    }

    // Leaves the still picture for good and lets the presenter go. Until
    // then a closed palette would still answer the key notifications meant
    // for the palette that replaces it. The request may come from inside the
    // view's own event handling, so both go on the next turn of the event
    // loop, the view before its presenter.
    void freeze() {
        holdStill();
        if (view_ == nullptr) return;
        QPointer<CommandPaletteView> view(std::exchange(view_, nullptr));
        std::shared_ptr<CommandPalette> palette(std::move(palette_));
        // Should the window go first, it takes the view along and the
        // dropped call releases the presenter after it.
        QMetaObject::invokeMethod(
            this, [view, palette] { delete view.data(); }, Qt::QueuedConnection);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate && hidesWhenLeft()) onDeactivate_(this);
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Also while the still picture shrinks with the window.
        if (!translucent_) setRoundedMask(*this, QRectF(rect()), Styler::panelCornerRadius);
    }
    void paintEvent(QPaintEvent* event) override {
        if (still_.isNull()) return QWidget::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), still_);
    }

private:
    std::unique_ptr<CommandPalette> palette_;
    std::function<void(Panel*)> onDeactivate_;
    const bool translucent_;
    CommandPaletteView* view_ = nullptr;
    QPixmap still_;
    QPointer<QWidget> focus_;
};

CommandPaletteHost::CommandPaletteHost(CommandPaletteHostParts parts) : parts_(std::move(parts)) {}

CommandPaletteHost::~CommandPaletteHost() {
    *alive_ = false;
    unwatchAttention();
    for (const QPointer<Panel>& panel : fading_) delete panel.data();
    delete panel_.data();
}

QWidget* CommandPaletteHost::window() const { return panel_.data(); }
CommandPalette* CommandPaletteHost::palette() const { return panel_ ? panel_->palette() : nullptr; }
bool CommandPaletteHost::isVisible() const { return panel_ && panel_->isVisible() && !panel_->closing; }

std::vector<QWidget*> CommandPaletteHost::fadingWindows() const {
    std::vector<QWidget*> windows;
    for (const QPointer<Panel>& panel : fading_) {
        if (panel) windows.push_back(panel.data());
    }
    return windows;
}

void CommandPaletteHost::showCommandPalette() {
    parts_.logger.info("Command palette: show requested", serviceName);
    if (isVisible()) {
        parts_.logger.info("Command palette: already visible — toggling closed", serviceName);
        closeCommandPalette(true);
        return;
    }
    if (panel_) {
        // Also while it still fades out after losing the focus: it was
        // hidden, so the request brings it back rather than closing it.
        parts_.logger.info("Command palette: re-showing preserved window", serviceName);
        panel_->closing = false;
        panel_->releaseStill();
        popIn_ = motion().popIn(panel_.data(), true);
        watchAttention();
        return;
    }
    build();
}

WindowMotion CommandPaletteHost::motion() const {
    return WindowMotion([this] { return parts_.styler.reduceMotion(); });
}

void CommandPaletteHost::panelDeactivated(Panel* panel) {
    // A closed palette's window, or one already on its way out, loses the
    // focus as it fades: the close has been done.
    if (panel != panel_.data() || panel->closing) return;
    closeCommandPalette(false);
}

void CommandPaletteHost::watchAttention() {
    unwatchAttention();
    if (parts_.attention == nullptr || !panel_) return;
    Panel* panel = panel_.data();
    attentionWatch_ = parts_.attention->watch(panel->winId(), [this, panel](AttentionDeparture how) {
        // Spent: a watch reports once.
        attentionWatch_.reset();
        // Qt tells of every other way of leaving by the window's
        // deactivation. A click on another window of the program's own (the
        // question whether to delete, which may have been answered and gone
        // by now) is no leaving.
        if (how == AttentionDeparture::clickOutside && panel->hidesWhenLeft() &&
            QApplication::widgetAt(QCursor::pos()) == nullptr) {
            panelDeactivated(panel);
        } else {
            watchAttention();
        }
    });
}

void CommandPaletteHost::unwatchAttention() {
    if (attentionWatch_) parts_.attention->unwatch(*std::exchange(attentionWatch_, std::nullopt));
}

void CommandPaletteHost::build() {
    CommandPaletteServices services = parts_.services();
    std::optional<RunningApplication> previous = services.applications.frontmostApplication();
    if (previous && previous->pid == services.applications.currentProcessId()) previous.reset();
    NotificationCenter& notifications = services.notifications;
    CommandPaletteCallbacks callbacks{
        .onDismiss = [this] { closeCommandPalette(true); },
        .onOpenSettings =
            [this, &notifications] {
                closeCommandPalette(true);
                notifications.post(notification_names::openSettingsTab, std::string("general"));
                if (parts_.showSettings) {
                    parts_.showSettings();
                } else {
                    parts_.logger.info("Settings are not available", serviceName);
                }
            },
        .onExternalAction =
            [this](PaletteExternalAction request) {
                closeCommandPalette(true);
                if (parts_.openEditor) {
                    parts_.openEditor(std::move(request));
                } else {
                    parts_.logger.info("The editors are not available", serviceName);
                }
            },
        .checkForUpdates = parts_.checkForUpdates,
        .quit = parts_.quit,
    };
    auto palette = std::make_unique<CommandPalette>(services, previous, std::move(callbacks));
    panel_ = new Panel(std::move(palette), parts_.styler, parts_.colors, notifications,
                       [this](Panel* panel) { panelDeactivated(panel); });
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        panel_->move(area.center().x() - CommandPaletteView::panelWidth / 2,
                     area.center().y() - CommandPaletteView::panelHeight / 2);
    }
    popIn_ = motion().popIn(panel_.data(), true);
    watchAttention();
    parts_.logger.info(std::string("Command palette: window shown (isKey=") +
                           (panel_->isActiveWindow() ? "true" : "false") + ")",
                       serviceName);
    panel_->palette()->onAppear();
}

void CommandPaletteHost::closeCommandPalette(bool resetState) {
    parts_.logger.info(std::string("Command palette: closing (resetState=") + (resetState ? "true" : "false") + ")",
                       serviceName);
    if (!panel_) return;
    unwatchAttention();
    const QPointer<Panel> panel = panel_;
    std::function<void()> completion;
    if (resetState) {
        // One still fading after losing the focus is hidden at once by the
        // pop-out below, which stops that fade.
        panel_.clear();
        panel->freeze();
        std::erase_if(fading_, [](const QPointer<Panel>& gone) { return gone.isNull(); });
        fading_.push_back(panel);
        // The request may come from inside the panel's own event handling.
        completion = [panel, alive = alive_] {
            if (!*alive || !panel) return;
            panel->hide();
            panel->deleteLater();
        };
    } else {
        panel->closing = true;
        panel->holdStill();
        // A show request during the fade has taken the palette back.
        completion = [panel, alive = alive_] {
            if (!*alive || !panel || !panel->closing) return;
            panel->hide();
            panel->closing = false;
            panel->releaseStill();
        };
    }
    popOut_ = motion().popOut(panel.data(), std::move(completion));
}

}  // namespace quorvale
