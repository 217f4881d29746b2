// Driving a top-level widget for the window manager: placement in screen space, entrances and exits, and its closings.
#include "shell/views/widget_secondary_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMargins>
#include <QMetaObject>
#include <QWindow>

#include <algorithm>

#include <utility>

#include "ui/views/screen_placement.h"

namespace quorvale {

namespace {

// Points the banner rises into place, and sinks on its way out.
constexpr int riseDistance = 16;
constexpr int sinkDistance = 12;

}  // namespace

// Tells the window of its widget's showings and closings.
class WidgetSecondaryWindow::Watcher final : public QObject {
public:
    explicit Watcher(WidgetSecondaryWindow& owner) : owner_(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != owner_.window_.data()) {
            // The native window's first exposure comes once the window
            // manager has framed and mapped it. It may bring no move nor
            // resize: a window asked to stand where it already stands is
            // told nothing new. Its frame is looked at on the next turn,
            // outside the exposure's handling.
            if (event->type() == QEvent::Expose && owner_.awaitsFrame_) lookAtFrameNextTurn();
            return false;
        }
        if (event->type() == QEvent::Close && !asking_) {
            // Qt lets a closed window's native window go, and a new one, with
            // a new id, comes at the next showing. The window is kept for its
            // next showing instead: the widget is asked as a close would ask
            // it, and hidden when it agrees.
            auto* widget = static_cast<QWidget*>(watched);
            QCloseEvent ask;
            asking_ = true;
            QCoreApplication::sendEvent(widget, &ask);
            asking_ = false;
            event->ignore();
            if (ask.isAccepted()) widget->hide();
            return true;
        }
        if (owner_.awaitsFrame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            lookAtFrameNextTurn();
        }
        if (event->type() == QEvent::Show) {
            owner_.open_ = true;
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            owner_.awaitsFrame_ = false;
            // A window the desktop minimised hides spontaneously; closing,
            // from wherever it came, hides it through the widget itself.
            owner_.hidden();
        }
        return false;
    }

private:
    // After the events read with this one: a move by another hand that came
    // in the same reading is known by then.
    void lookAtFrameNextTurn() {
        if (lookPosted_) return;
        lookPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                lookPosted_ = false;
                if (owner_.awaitsFrame_) owner_.framed();
            },
            Qt::QueuedConnection);
    }

    WidgetSecondaryWindow& owner_;
    bool lookPosted_ = false;
    bool asking_ = false;
};

WidgetSecondaryWindow::WidgetSecondaryWindow(QWidget* window, const Screens& screens, WidgetWindowOptions options)
    : window_(window), screens_(screens), options_(std::move(options)), naturalSize_(window->size()),
      watcher_(new Watcher(*this)) {
    if (!options_.takesFocus) window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (window->minimumSize() == window->maximumSize() && window->windowType() == Qt::Window) {
        // A window of one size is not maximised: its size hints say it is
        // fixed, and its decorations offer no maximise button. Minimising
        // stays: a window naming no button at all leaves every one to the
        // window manager.
        const Qt::WindowFlags flags =
            (window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint) &
            ~Qt::WindowMaximizeButtonHint;
        // Not on screen yet, the flags are only noted for its making:
        // setWindowFlags would take the widget through a change of parent,
        // which polishes a whole page of controls anew (13 ms for the
        // settings window, in the turn that opens it).
        if (window->testAttribute(Qt::WA_WState_Created)) {
            window->setWindowFlags(flags);
        } else {
            window->overrideWindowFlags(flags);
        }
    }
    window->installEventFilter(watcher_);
    open_ = window->isVisible();
}

WidgetSecondaryWindow::~WidgetSecondaryWindow() {
    if (window_) {
        window_->removeEventFilter(watcher_);
        window_->deleteLater();
    }
    delete watcher_;
}

void WidgetSecondaryWindow::hidden() {
    if (!open_) return;
    open_ = false;
    reportClosed();
}

WindowMotion WidgetSecondaryWindow::motion() const { return WindowMotion(options_.reduceMotion, options_.desktops); }

bool WidgetSecondaryWindow::isVisible() const { return window_ && window_->isVisible(); }

bool WidgetSecondaryWindow::isKey() const { return window_ && window_->isActiveWindow(); }

Size WidgetSecondaryWindow::size() const {
    if (!window_) return {};
    const QSize decorations = window_->frameGeometry().size() - window_->size();
    return toScreenSpace(naturalSize_ + decorations, screens_);
}

void WidgetSecondaryWindow::showTransparent(bool makeKey, std::optional<Rect> frame) {
    if (!window_) return;
    // Moved once shown, a window shows first wherever it stood, and a
    // window manager that frames it then may leave it there: it is put in
    // place before it is shown.
    if (frame && !window_->isVisible()) window_->move(placeAt(*frame));
    window_->setWindowOpacity(0);
    bringToUser(*window_, makeKey && options_.takesFocus, options_.desktops);
}

void WidgetSecondaryWindow::present(std::optional<Rect> frame, WindowEntrance entrance) {
    QWidget* window = window_;
    if (!window) return;
    const QPoint origin = frame ? placeAt(*frame) : window->pos();
    switch (entrance) {
        case WindowEntrance::popInAsKey:
        case WindowEntrance::popIn:
            if (frame) window->move(origin);
            motion().popIn(window, entrance == WindowEntrance::popInAsKey && options_.takesFocus);
            if (QWindow* native = window->windowHandle(); native != nullptr && awaitsFrame_) {
                native->installEventFilter(watcher_);
            }
            return;
        case WindowEntrance::slideIn:
            if (!window->isVisible()) {
                // In place before it shows; it is still transparent when the
                // rise takes it a little lower to start from.
                window->move(origin);
                showTransparent(false, std::nullopt);
            }
            motion().slideIn(window, origin, riseDistance);
            return;
    }
}

QPoint WidgetSecondaryWindow::placeAt(const Rect& frame) {
    QWidget* window = window_;
    target_ = toQtGlobal(frame, screens_);
    usableArea_ = usableAreaAround(frame, screens_);
    fitClient(target_.size());
    placedSize_ = window->size();
    // Before its first showing the window manager has not framed it yet, and
    // its title bar could still push it past the screen's edge.
    awaitsFrame_ = decorationsOf(*window).isNull();
    return target_.topLeft();
}

QMargins WidgetSecondaryWindow::decorationsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void WidgetSecondaryWindow::fitClient(QSize frameRoom) {
    QWidget* window = window_;
    const QSize fitting = frameRoom.shrunkBy(decorationsOf(*window)).boundedTo(naturalSize_);
    // A window never opens larger than the screen's usable area: one built
    // for more (a fixed size, its layout's least) gives in.
    const QSize least = window->minimumSize().boundedTo(fitting);
    if (least != window->minimumSize()) window->setMinimumSize(least);
    if (fitting != window->size()) window->resize(fitting);
}

void WidgetSecondaryWindow::framed() {
    QWidget* window = window_;
    if (!window) return;
    const QMargins decorations = decorationsOf(*window);
    if (decorations.isNull()) return;
    awaitsFrame_ = false;
    // Framed where it was put, its frame's corner there or its client's, as
    // the window manager keeps one of them. Anywhere else, another hand has
    // moved it meanwhile (a user dragging it away as it shows, on a busy
    // machine before the program heard of its frame): it stays there.
    if (window->frameGeometry().topLeft() != target_.topLeft() && window->geometry().topLeft() != target_.topLeft()) {
        return;
    }
    // Where its entrance ends: the size it was given, at the middle of its
    // target, now with its title bar and borders. Core centred a frame
    // without them, as it centres every framed window, so the middle is
    // where a later opening, its decorations known, lands too.
    QRect frame(QPoint(), placedSize_.grownBy(decorations));
    frame.moveCenter(target_.center());
    const bool fits = usableArea_.contains(frame);
    if (fits && frame.topLeft() == window->frameGeometry().topLeft()) return;
    // The entrance only fades and draws: it goes on while the window is
    // fitted and moved.
    if (!fits) {
        fitClient(usableArea_.size());
        frame.setSize(window->size().grownBy(decorations));
        frame.moveCenter(target_.center());
        frame.moveTo(std::clamp(frame.left(), usableArea_.left(), usableArea_.right() + 1 - frame.width()),
                     std::clamp(frame.top(), usableArea_.top(), usableArea_.bottom() + 1 - frame.height()));
    }
    window->move(frame.topLeft());
}

void WidgetSecondaryWindow::bringToFront() {
    QWidget* window = window_;
    if (!window) return;
    window->setWindowOpacity(1);
    bringToUser(*window, options_.takesFocus, options_.desktops);
}

void WidgetSecondaryWindow::close() {
    if (window_) window_->close();
}

void WidgetSecondaryWindow::setTitle(const std::string& title) {
    if (window_) window_->setWindowTitle(QString::fromStdString(title));
}

void WidgetSecondaryWindow::slideOutAndClose() {
    QPointer<QWidget> window = window_;
    if (!window) return;
    motion().slideOut(window, sinkDistance, [window] {
        if (window) window->close();
    });
}

bool WidgetSecondaryWindow::wantsEscape() const {
    if (!window_) return false;
    QWidget* focus = window_->focusWidget();
    if (!focus) return false;
    QKeyEvent probe(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    return probe.isAccepted();
}

}  // namespace quorvale
