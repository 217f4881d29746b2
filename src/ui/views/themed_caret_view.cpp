// The accent caret bar over the focused text field.
#include "ui/views/themed_caret_view.h"

#include <QLineEdit>
#include <QPainter>

#include "ui/views/styler.h"

namespace quorvale {

namespace {
class CaretBar final : public QWidget {
public:
    explicit CaretBar(QWidget* field) : QWidget(field) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};
}  // namespace

ThemedCaret::ThemedCaret(Styler& styler, const Appearance& appearance, Scheduler& scheduler, QWidget* host)
    : QObject(host),
      host_(host),
      presenter_(styler.themes(), appearance, scheduler, [this](const Color& color) { place(color); }) {
    presenter_.applyNow();
}

ThemedCaret::~ThemedCaret() { delete bar_.data(); }

void ThemedCaret::place(const Color& color) {
    QWidget* window = host_->window();
    auto* field = qobject_cast<QLineEdit*>(window != nullptr ? window->focusWidget() : nullptr);
    if (field == nullptr) {
        if (bar_) bar_->hide();
        return;
    }
    if (!bar_ || bar_->parentWidget() != field) {
        delete bar_.data();
        bar_ = new CaretBar(field);
    }
    auto* bar = static_cast<CaretBar*>(bar_.data());
    bar->color = toQColor(color);
    // The field reports a rectangle a few pixels wider than its caret on either
    // side, centred on it: the bar takes the middle two pixels.
    const QRect around = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int middle = around.left() + around.width() / 2;
    bar->setGeometry(middle - 1, around.top(), 2, around.height());
    bar->show();
    bar->raise();
    bar->update();
}

}  // namespace quorvale
