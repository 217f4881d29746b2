// The About window's content, drawn from the styler's colours.
#include "settings/views/about_view.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "shell/views/status_item_images.h"
#include "ui/views/qt_text.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Builds a fixed-size column of icon, name, version and two links once in the constructor, and
// leaves the colours to restyle(). That method runs once at the end of construction and again
// through the styler's subscription, so it must be able to find the labels and buttons already
// made. The links pass a path to the callback given by the caller and do nothing else.
constexpr int aboutIconSide = 120;

QPushButton* linkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    return button;
}

}  // namespace

AboutView::AboutView(Styler& styler, std::string versionLine, std::function<void(std::string path)> openPage,
                     QWidget* parent)
    : QWidget(parent), styler_(styler) {
    setWindowTitle(tr("About Quorvale"));
    setFixedSize(viewWidth, viewHeight);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 44, 0, 0);
    column->setSpacing(0);

    auto* icon = new QLabel(this);
    icon->setFixedSize(aboutIconSide, aboutIconSide);
    // The side is in logical pixels: at a device pixel ratio of 2, 120 covers 240 physical ones.
    // The ratio is read once, at construction.
    icon->setPixmap(programIconPixmap(aboutIconSide, devicePixelRatioF()));
    icon->setAccessibleName(tr("Quorvale"));
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    // An alpha of 26 out of 255 is about 10 percent black. The label owns the effect once it is
    // set.
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    icon->setGraphicsEffect(shadow);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    name_ = new QLabel(tr("Quorvale"), this);
    name_->setFont(Styler::font(20, KitWeight::semibold));
    name_->setAlignment(Qt::AlignCenter);
    column->addWidget(name_);
    column->addSpacing(6);

    version_ = new QLabel(qText(versionLine), this);
    version_->setFont(Styler::font(13, KitWeight::regular));
    version_->setAlignment(Qt::AlignCenter);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(version_);
    column->addSpacing(28);

    auto* links = new QHBoxLayout();
    links->setSpacing(16);
    // Equal stretches before and after the two links keep the pair centred.
    links->addStretch();
    terms_ = linkButton(tr("Terms"), this);
    privacy_ = linkButton(tr("Privacy Policy"), this);
    links->addWidget(terms_);
    links->addWidget(privacy_);
    links->addStretch();
    column->addLayout(links);
    column->addSpacing(16);
    // Takes up the height left over, so the content stays at the top instead of spreading out.
    column->addStretch();

    // The view does not wait for the page to open: the opener logs a failure.
    connect(terms_, &QPushButton::clicked, this, [openPage] { openPage("/terms"); });
    // Moves the callback, so this must stay after the Terms connection, which copies it.
    connect(privacy_, &QPushButton::clicked, this, [openPage = std::move(openPage)] { openPage("/privacy"); });

    restyle();
    restyled_ = styler_.subscribeRestyle([this] { restyle(); });
}

void AboutView::restyle() {
    // Works on a copy of the palette and changes only the window role, which autoFillBackground
    // paints behind the content.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, styler_.color(KitToken::backgroundWindow));
    setPalette(palette);
    name_->setStyleSheet("color: " + Styler::cssColor(styler_.color(KitToken::textPrimary)) + ";");
    version_->setStyleSheet("color: " + Styler::cssColor(styler_.color(KitToken::textSecondary)) + ";");
    // The border is removed in every state, so the underline is what shows which link has the
    // keyboard focus.
    const QString link = "QPushButton { color: " + Styler::cssColor(styler_.color(KitToken::accent)) +
                         "; background: transparent; border: none; padding: 2px; }"
                         "QPushButton:focus { text-decoration: underline; }";
    terms_->setStyleSheet(link);
    privacy_->setStyleSheet(link);
    update();
}

}  // namespace quorvale
