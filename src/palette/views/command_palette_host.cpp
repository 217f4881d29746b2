// The command palette's window: building it over the services, placing it under the pointer, hiding it on focus loss and dropping it.
#include "palette/views/command_palette_host.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "logging/logging_service.h"
#include "palette/views/command_palette_view.h"
#include "platform/notification_names.h"

namespace quorvale {

namespace {
constexpr const char* serviceName = "WindowManager";
}

// The window: it owns the presenter, which outlives the view inside it.
class CommandPaletteHost::Panel final : public QWidget {
public:
    Panel(std::unique_ptr<CommandPalette> palette, Styler& styler, ThemeColorService& colors,
          NotificationCenter& notifications, std::function<void()> onDeactivate)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          palette_(std::move(palette)),
          onDeactivate_(std::move(onDeactivate)) {
        setAttribute(Qt::WA_TranslucentBackground);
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
    CommandPalette& palette() { return *palette_; }
    CommandPaletteView* view() const { return view_; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate && isVisible() && view_ != nullptr &&
            view_->deleteAlert() == nullptr) {
            onDeactivate_();
        }
        return QWidget::event(event);
    }

private:
    std::unique_ptr<CommandPalette> palette_;
    std::function<void()> onDeactivate_;
    CommandPaletteView* view_ = nullptr;
};

CommandPaletteHost::CommandPaletteHost(CommandPaletteHostParts parts) : parts_(std::move(parts)) {}

CommandPaletteHost::~CommandPaletteHost() { delete panel_.data(); }

QWidget* CommandPaletteHost::window() const { return panel_.data(); }
CommandPalette* CommandPaletteHost::palette() const { return panel_ ? &panel_->palette() : nullptr; }
bool CommandPaletteHost::isVisible() const { return panel_ && panel_->isVisible(); }

void CommandPaletteHost::showCommandPalette() {
    parts_.logger.info("Command palette: show requested", serviceName);
    if (panel_ && panel_->isVisible()) {
        parts_.logger.info("Command palette: already visible — toggling closed", serviceName);
        closeCommandPalette(true);
        return;
    }
    if (panel_) {
        parts_.logger.info("Command palette: re-showing preserved window", serviceName);
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
        return;
    }
    build();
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
                       [this] { closeCommandPalette(false); });
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        panel_->move(area.center().x() - CommandPaletteView::panelWidth / 2,
                     area.center().y() - CommandPaletteView::panelHeight / 2);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    parts_.logger.info(std::string("Command palette: window shown (isKey=") +
                           (panel_->isActiveWindow() ? "true" : "false") + ")",
                       serviceName);
    panel_->palette().onAppear();
}

void CommandPaletteHost::closeCommandPalette(bool resetState) {
    parts_.logger.info(std::string("Command palette: closing (resetState=") + (resetState ? "true" : "false") + ")",
                       serviceName);
    if (!panel_) return;
    panel_->hide();
    if (resetState) {
        // The request may come from inside the panel's own event handling.
        Panel* gone = panel_.data();
        panel_.clear();
        gone->deleteLater();
    }
}

}  // namespace quorvale
