// The import preview sheet's widgets, rebuilt whole at every restyle (it shows one value that never changes).
#include "settings/general/views/import_preview_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "platform/shown_name.h"
#include "ui/kit_banner.h"
#include "ui/views/icon_loader.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/lazy_items.h"
#include "ui/views/qt_text.h"
#include "ui/views/screen_placement.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// A rounded square with an icon centred on it.
class Badge final : public QWidget {
public:
    // The fill is a brush so that a badge can take a plain colour or a gradient. A gradient's
    // points are in the badge's own coordinates, from its top left corner.
    Badge(int side, int radius, QBrush fill, QPixmap icon, QWidget* parent)
        : QWidget(parent), radius_(radius), fill_(std::move(fill)), icon_(std::move(icon)) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
        // A pixmap's size is in device pixels while the painter works in logical ones. A 48 pixel
        // icon at a ratio of 2 is 24 wide here, and in a badge of 52 it starts at (52 - 24) / 2 =
        // 14. Without the division it would sit off centre on a high density screen.
        const QSizeF iconSize = QSizeF(icon_.size()) / icon_.devicePixelRatio();
        painter.drawPixmap(QPointF((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), icon_);
    }

private:
    int radius_;
    QBrush fill_;
    QPixmap icon_;
};

QString colorRule(const QColor& color) { return "color: " + Styler::cssColor(color) + ";"; }

// The colour is written into the label's style sheet when it is made and does not follow the
// appearance afterwards. That is why build() makes the labels anew at a restyle.
QLabel* label(const QString& text, int size, KitWeight weight, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Styler::font(size, weight));
    l->setStyleSheet(colorRule(color));
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(Styler::dividerObjectName);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

// The platform's group box: the card colour with its border.
QFrame* groupBox(Styler& styler, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName("importPreviewGroup");
    // The rule names this one frame because QLabel is itself a QFrame: a rule for plain QFrame
    // would draw the card's border round the labels inside it as well.
    box->setStyleSheet("QFrame#importPreviewGroup { background: " +
                       Styler::cssColor(styler.color(KitToken::backgroundCard)) + "; border: 1px solid " +
                       Styler::cssColor(styler.color(KitToken::borderCard)) + "; border-radius: 8px; }");
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    return box;
}

// A header and a box of rows, dividers only between rows.
QVBoxLayout* section(Styler& styler, const char* header, QVBoxLayout* into, QWidget* parent) {
    // Adds the header and an empty box to the given layout and returns the box's own layout, which
    // the caller fills with addRow. The cast at the end relies on groupBox giving its frame a
    // QVBoxLayout.
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    column->addWidget(label(qText(header), 10, KitWeight::semibold, styler.color(KitToken::textSecondary), parent));
    QFrame* box = groupBox(styler, parent);
    column->addWidget(box);
    into->addLayout(column);
    return static_cast<QVBoxLayout*>(box->layout());
}

// The divider goes in before a row, and not before the first, so no line is left over at the
// bottom. Three rows make five items: row, line, row, line, row.
void addRow(QVBoxLayout* rows, QWidget* row, QWidget* parent) {
    if (rows->count() > 0) rows->addWidget(divider(parent));
    rows->addWidget(row);
}

// Callers cast this widget's layout back to QHBoxLayout to fill it, so the kind of layout must not
// change here alone.
QWidget* rowWidget(QWidget* parent, int spacing) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(spacing);
    return row;
}

}  // namespace

// The sheet reports the answer through the callbacks and does not close itself: whoever opened it
// takes it away. Either callback may be empty, and its button then does nothing.
ImportPreviewSheet::ImportPreviewSheet(Styler& styler, const ResolvedImport& resolved,
                                       Published<bool>& importCommands, std::function<void()> onImport,
                                       std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent),
      styler_(styler),
      preview_(resolved),
      importCommands_(importCommands),
      onImport_(std::move(onImport)),
      onCancel_(std::move(onCancel)) {
    setWindowTitle(qText(preview_.title()));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(ImportPreview::sheetWidth);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog's size to what the layout asks for, so it grows or shrinks by itself when
    // build() puts in a body of another height.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // The outer layout has to be in place first, since build() adds its body to layout().
    build();
    restyled_ = styler_.subscribeRestyle([this] { build(); });
}

ImportPreviewSheet::~ImportPreviewSheet() = default;

// Escape and the window's close button come here too, through QDialog, so every way of dismissing
// the sheet counts as a cancel. QDialog::reject() is not called, so the sheet stays open until its
// owner hides it.
void ImportPreviewSheet::reject() {
    if (onCancel_) onCancel_();
}

// Makes the whole content from preview_ with the colours of the moment, in the constructor and
// again at each restyle. The widgets of the previous run are gone afterwards, so a pointer to a
// button or the switch must not be kept across a restyle.
void ImportPreviewSheet::build() {
    if (body_) {
        // body_ is either the content or the scroll area that holds it, so deleting it takes the
        // old rows, buttons and their connections along in both cases. content_ then dangles until
        // it is set again below.
        layout()->removeWidget(body_);
        delete body_;
    }
    // The dialog fills its background from the palette's Window colour, so the colour has to be
    // renewed at each restyle as well.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, styler_.color(KitToken::backgroundWindow));
    setPalette(palette);

    const QColor accent = styler_.color(KitToken::accent);
    const QColor primary = styler_.color(KitToken::textPrimary);
    const QColor secondary = styler_.color(KitToken::textSecondary);
    const QColor orange = toQColor(systemHueColor(SystemHue::orange, styler_.isDark()));

    content_ = new QWidget(this);
    content_->setFixedWidth(ImportPreview::sheetWidth);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QVBoxLayout();
    header->setContentsMargins(24, 28, 24, 20);
    header->setSpacing(6);
    QBrush badgeFill;
    if (preview_.hasItems()) {
        // Runs from the top left corner to the bottom right of the 52 pixel badge made below. The
        // two sizes belong together: on a larger badge the end colour would be reached before the
        // corner.
        QLinearGradient gradient(0, 0, 52, 52);
        gradient.setColorAt(0, accent);
        gradient.setColorAt(1, withOpacity(accent, 0.7));
        badgeFill = QBrush(gradient);
    } else {
        // With nothing to import the badge is a faint grey instead of the accent, matching the
        // disabled Import button in the footer.
        badgeFill = QBrush(withOpacity(secondary, 0.12));
    }
    auto* badge = new Badge(52, 12, badgeFill,
                            IconLoader::tinted(IconLoader::icon(preview_.badgeIcon()), QSize(24, 24), Qt::white),
                            content_);
    header->addWidget(badge, 0, Qt::AlignHCenter);
    header->addSpacing(4);
    header->addWidget(label(qText(preview_.title()), 15, KitWeight::semibold, primary, content_), 0,
                      Qt::AlignHCenter);
    QLabel* caption = label(qText(preview_.caption()), 12, KitWeight::regular, secondary, content_);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setWordWrap(true);
    header->addWidget(caption);
    column->addLayout(header);

    // Details.
    auto* details = new QVBoxLayout();
    details->setContentsMargins(20, 0, 20, 0);
    details->setSpacing(14);
    if (preview_.hasItems()) {
        QVBoxLayout* rows = section(styler_, ImportPreview::itemsHeader, details, content_);
        for (const ImportPreview::ItemRow& item : preview_.itemRows()) {
            QWidget* row = rowWidget(content_, 8);
            auto* line = static_cast<QHBoxLayout*>(row->layout());
            line->addWidget(new Badge(28, 6, withOpacity(accent, 0.15),
                                      IconLoader::tinted(IconLoader::icon(item.icon), QSize(14, 14), accent), row));
            // A row without a count is taken for the settings row. It gets the shortcut lines
            // under its title if there are some, and otherwise looks like the counted rows but for
            // its check mark. The test is whether a count is present, not what it is, so a count
            // of 0 would still be shown as a number.
            if (item.count || preview_.shortcutLines().empty()) {
                line->addWidget(label(qText(item.title), 13, KitWeight::regular, primary, row));
            } else {
                // The settings row: which shortcuts the import changes, below its title.
                auto* texts = new QVBoxLayout();
                texts->setSpacing(1);
                texts->addWidget(label(qText(item.title), 13, KitWeight::regular, primary, row));
                for (const std::string& text : preview_.shortcutLines()) {
                    QLabel* shown = label(qText(text), 11, KitWeight::regular, secondary, row);
                    shown->setWordWrap(true);
                    texts->addWidget(shown);
                }
                line->addLayout(texts, 1);
            }
            line->addStretch();
            if (item.count) {
                QLabel* count = label(QString::number(*item.count), 11, KitWeight::semibold, Qt::white, row);
                // A capsule: the ends are half the height round.
                count->setFixedHeight(18);
                // Replaces the style sheet that label() set, so the text colour has to be given
                // again here. The radius of 9 goes with the fixed height of 18; change one with
                // the other.
                count->setStyleSheet("color: white; background: " + Styler::cssColor(accent) +
                                     "; border-radius: 9px; padding: 0px 7px;");
                // Read out alone the number would not say what it counts, so the row's title goes
                // before it.
                count->setAccessibleName(qText(item.title) + " " + QString::number(*item.count));
                line->addWidget(count);
            } else {
                auto* check = new QLabel(row);
                check->setPixmap(
                    IconLoader::tinted(IconLoader::icon("CheckmarkCircleFilled"), QSize(15, 15), accent));
                check->setAccessibleName(qText(item.title));
                line->addWidget(check);
            }
            addRow(rows, row, content_);
        }
    }
    // Laid out like the items above but in orange and with nothing to count or tick: these rows
    // inform and take no input.
    if (preview_.hasReviewItems()) {
        QVBoxLayout* rows = section(styler_, ImportPreview::reviewHeader, details, content_);
        for (const ImportPreview::ReviewRow& review : preview_.reviewRows()) {
            QWidget* row = rowWidget(content_, 10);
            auto* line = static_cast<QHBoxLayout*>(row->layout());
            line->addWidget(new Badge(28, 6, withOpacity(orange, 0.15),
                                      IconLoader::tinted(IconLoader::icon(review.icon), QSize(14, 14), orange), row));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(1);
            texts->addWidget(label(qText(review.title), 13, KitWeight::regular, primary, row));
            texts->addWidget(label(qText(review.subtitle), 11, KitWeight::regular, secondary, row));
            line->addLayout(texts);
            line->addStretch();
            addRow(rows, row, content_);
        }
    }
    // The old switch and list were deleted with the previous body. Both pointers stay null when
    // the import brings no terminal commands.
    commandsSwitch_ = nullptr;
    commands_ = nullptr;
    if (!preview_.terminalCommands().empty()) {
        QVBoxLayout* rows = section(styler_, ImportPreview::commandsHeader, details, content_);
        commands_ = new LazyItems({1, 0, 0}, content_);
        // Makes the row for one command on request. The colours are captured by value because the
        // function can be called after build() has returned; the commands are read through this,
        // from preview_.
        commands_->reset(preview_.terminalCommands().size(), [this, primary, secondary](std::size_t index,
                                                                                         QWidget* parent) {
            const ImportedCommand& command = preview_.terminalCommands()[index];
            QWidget* row = rowWidget(parent, 2);
            auto* line = static_cast<QHBoxLayout*>(row->layout());
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            // Neither the file's name nor its command can turn or hide what
            // the user is asked to let run: no direction control or markup
            // in them acts.
            QLabel* name = label(qText(spelledOutName(command.workspaceName)), 11, KitWeight::medium, secondary, row);
            // Left to itself a QLabel guesses the format and renders text that looks like rich
            // text, so a tag in the name would vanish instead of being shown.
            name->setTextFormat(Qt::PlainText);
            texts->addWidget(name);
            QLabel* text = label(qText(shownCommand(command.command)), 12, KitWeight::regular, primary, row);
            text->setTextFormat(Qt::PlainText);
            // Takes the place of the proportional font that label() set, at the same size.
            text->setFont(Styler::monospaceFont(12, KitWeight::regular));
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(text);
            line->addLayout(texts, 1);
            // These rows are children of the lazy list and not of the box's layout, so addRow
            // cannot put the dividers between them. underDivider is told which row comes first
            // instead.
            return underDivider(row, index == 0, parent);
        });
        // A long list gets a scroll area of fixed height inside the box, so the switch below it
        // stays in reach. A shorter one goes straight into the box. Either way the box then holds
        // exactly one item.
        if (preview_.commandsScroll()) {
            QScrollArea* scroll = makeListScrollArea(ImportPreview::scrollingCommandsHeight, content_);
            // Its bar clear of the box's rounded corner and border.
            scroll->setContentsMargins(0, 4, 4, 0);
            auto* list = new QWidget(scroll);
            auto* stack = new QVBoxLayout(list);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->addWidget(commands_);
            // Takes up the height left over when the rows are shorter than the scroll area, so
            // they stay at the top instead of being spread out.
            stack->addStretch(1);
            scroll->setWidget(list);
            // The box's colour behind the rows: the scroll area fills it in.
            list->setAutoFillBackground(false);
            rows->addWidget(scroll);
        } else {
            rows->addWidget(commands_);
        }
        QWidget* row = rowWidget(content_, 0);
        // Bound to importCommands_, which belongs to the caller and outlasts this row. After a
        // restyle the new switch is bound to the same flag.
        auto* toggle = new ToggleRow(styler_, ImportPreview::commandsSwitchTitle, ImportPreview::commandsSwitchCaption,
                                     importCommands_, false, row);
        row->layout()->addWidget(toggle);
        commandsSwitch_ = toggle->toggle();
        // The list is already in the box, so the count is 1 and addRow draws a divider above the
        // switch.
        addRow(rows, row, content_);
    }
    column->addLayout(details);

    // Conflict note.
    if (preview_.hasItems()) {
        // Made without a parent because it is handed to the banner below as its content.
        auto* note = new QWidget();
        auto* texts = new QVBoxLayout(note);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        QLabel* title = new QLabel(qText(ImportPreview::conflictTitle), note);
        title->setFont(Styler::font(11, KitWeight::medium));
        texts->addWidget(title);
        QLabel* text = label(qText(ImportPreview::conflictText), 11, KitWeight::regular, secondary, note);
        text->setWordWrap(true);
        texts->addWidget(text);
        auto* banner = new KitBanner(styler_, noDismissals_, BannerStyle::info, std::nullopt, note, content_);
        auto* padded = new QVBoxLayout();
        padded->setContentsMargins(20, 12, 20, 0);
        padded->addWidget(banner);
        column->addLayout(padded);
    }
    column->addSpacing(16);
    column->addWidget(divider(content_));

    // Footer.
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(20, 14, 20, 14);
    footer->setSpacing(8);
    footer->addStretch();
    cancel_ = new QPushButton(qText(ImportPreview::cancelTitle), content_);
    // Push buttons in a dialog are auto-default, so Cancel would take over the Return key when it
    // gets the focus. Turned off, Return stays with Import.
    cancel_->setAutoDefault(false);
    import_ = new QPushButton(qText(ImportPreview::importTitle), content_);
    import_->setDefault(true);
    // The click handler below tests hasItems() again, so onImport_ does not run for an empty
    // preview whatever the button's state.
    import_->setEnabled(preview_.hasItems());
    // Disabled, it keeps the platform's plain look, so that it reads as off.
    if (preview_.hasItems()) applyAccentProminentStyle(styler_, import_);
    footer->addWidget(cancel_);
    footer->addWidget(import_);
    column->addLayout(footer);
    // Goes through reject() so that the button and the Escape key take the same path.
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(import_, &QPushButton::clicked, this, [this] {
        if (preview_.hasItems() && onImport_) onImport_();
    });

    // A scale factor can leave a monitor shorter than a long preview: it
    // then scrolls whole, footer included, rather than reach off the screen.
    body_ = content_;
    // The room can be measured only over a parent; without one the content is used at its full
    // height. With 600 pixels of room, content that asks for 750 goes into a scroll area 600 high,
    // while content of exactly 600 is left as it is.
    if (parentWidget() != nullptr) {
        const int room = dialogRoomOver(*parentWidget()).height();
        if (content_->sizeHint().height() > room) {
            auto* scroll = makeListScrollArea(room, this);
            // The scroll area becomes the owner of the content, so deleting body_ at the next
            // build() still removes both.
            scroll->setWidget(content_);
            scroll->setFixedWidth(ImportPreview::sheetWidth);
            body_ = scroll;
        }
    }
    layout()->addWidget(body_);
    styler_.styleWindow(this);
}

}  // namespace quorvale
