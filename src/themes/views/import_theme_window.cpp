// The import window's sections drawn from the styler and bound to the sheet, and the controller that keeps the window.
#include "themes/views/import_theme_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "platform/screens.h"
#include "themes/theme_manager.h"
#include "themes/theme_preview_palette.h"
#include "themes/views/theme_mockup_preview.h"
#include "shell/views/widget_secondary_window.h"
#include "shell/window_manager.h"
#include "ui/kit_banner.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/limited_text_fields.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

constexpr int bodyPadding = 24;
constexpr int bodySpacing = 14;
constexpr int columnSpacing = 20;
constexpr int titleSpacing = 10;
constexpr int bannerSpacing = 12;
constexpr int minimumEditorHeight = 120;
constexpr int editorPadding = 6;
constexpr int previewPadding = 10;
constexpr int previewSpacing = 12;
constexpr int boxCornerRadius = 6;
// The mock-up is drawn at 170 × 96 and shown 1.3 times as large.
constexpr double mockupScale = 1.3;
constexpr QSize mockupSize(170, 96);

// A box with the 1-point card border in a rounded rectangle.
class BorderedBox final : public QWidget {
public:
    BorderedBox(Styler& styler, QWidget* parent) : QWidget(parent), styler_(styler) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(styler_.color(KitToken::borderCard), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so a 1-point line needs the path half a point inside the
        // edge; on the edge itself its outer half would be cut off by the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxCornerRadius, boxCornerRadius);
    }

private:
    Styler& styler_;
};

std::string stdText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The length is passed along so that a NUL character inside the text does not end the string
    // early.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Adds the label to `titles` as well as returning it: restyle() colours the column titles through
// that list, and a title left out would keep its old colour after a theme change.
QLabel* columnTitle(const char* text, QWidget* parent, std::vector<QLabel*>& titles) {
    auto* title = plainLabel(QObject::tr(text), parent);
    title->setFont(Styler::font(13, kit::mediumWeight));
    title->setAccessibleName(title->text());
    titles.push_back(title);
    return title;
}

}  // namespace

// The miniature window at its shown size: drawn at 170 × 96 and scaled
// 1.3 times, clipped and bordered in a rounded rectangle, grey and half
// transparent while there is no theme to show.
class ImportThemeSheetView::Mockup final : public QWidget {
public:
    Mockup(Styler& styler, const Appearance& appearance, QWidget* parent)
        : QWidget(parent), styler_(styler), appearance_(appearance) {
        // Adding 0.5 before the cast rounds to the nearest whole size: 170 × 1.3 gives 221, and 96
        // × 1.3 = 124.8 gives 125 where a bare cast would give 124.
        setFixedSize(static_cast<int>(mockupSize.width() * mockupScale + 0.5),
                     static_cast<int>(mockupSize.height() * mockupScale + 0.5));
        setAccessibleName(tr("Theme preview"));
    }

    // The appearance and accent are read now: a change of either re-renders the sheet.
    void setTheme(const ThemeDefinition& theme, bool grey) {
        palette_ = ThemePreviewPalette::make(theme, appearance_);
        grey_ = grey;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        // Drawn into an image first, so that greying and half opacity work on the finished picture
        // and not on each shape, where overlapping shapes would show through one another. The
        // image is in device pixels: 221 × 125 at a ratio of 2 makes 442 × 250.
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The block ends this painter before the image is read or converted below.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // From here on coordinates are those of the 170 × 96 drawing; the border's width and
            // corner radius grow by 1.3 with the rest.
            painter.scale(mockupScale, mockupScale);
            const QRectF area(QPointF(0, 0), QSizeF(mockupSize));
            QPainterPath shape;
            shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), boxCornerRadius, boxCornerRadius);
            painter.save();
            painter.setClipPath(shape);
            ThemeMockupPreview::paint(painter, area, palette_);
            // Lifts the clip before the border is drawn. The border runs along the clip's own
            // edge, so the outer half of its stroke would otherwise be lost.
            painter.restore();
            painter.setPen(QPen(styler_.color(KitToken::borderCard), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
        }
        if (grey_) image = greyed(image);
        QPainter painter(this);
        painter.setOpacity(grey_ ? 0.5 : 1.0);
        painter.drawImage(QPointF(0, 0), image);
    }

private:
    // Every pixel at its own lightness, alpha kept.
    static QImage greyed(const QImage& image) {
        // Without premultiplied alpha a pixel's channels hold its full colour, so the grey level
        // does not depend on its transparency: half-transparent white gives 255 here, while
        // premultiplied it would give about 128.
        QImage grey = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < grey.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                // qGray weighs the channels 11, 16 and 5 out of 32, so pure red (255, 0, 0)
                // becomes 2805 / 32 = 87.
                const int level = qGray(line[x]);
                line[x] = qRgba(level, level, level, qAlpha(line[x]));
            }
        }
        return grey;
    }

    Styler& styler_;
    const Appearance& appearance_;
    // Fixed at the last setTheme(); a repaint alone reads the border colour anew from the styler
    // but keeps these colours.
    ThemePreviewPalette palette_;
    bool grey_ = true;
};

ImportThemeSheetView::ImportThemeSheetView(Styler& styler, UserDefaults& defaults, ClipboardReader& clipboard,
                                           std::unique_ptr<ImportThemeSheet> sheet, QWidget* parent)
    : QWidget(parent), styler_(styler), defaults_(defaults), clipboard_(clipboard), sheet_(std::move(sheet)) {
    setAccessibleName(qText(sheet_->windowTitle()));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFixedSize(contentWidth, contentHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    body->setSpacing(bodySpacing);
    body->addWidget(buildBanners());
    auto* columns = new QHBoxLayout;
    columns->setSpacing(columnSpacing);
    // The editor's column takes what the fixed preview column leaves: 680 less 48 of padding, 20
    // of spacing and 260 of preview is 352 wide.
    columns->addWidget(buildEditorColumn(), 1);
    columns->addWidget(buildPreviewColumn());
    body->addLayout(columns, 1);
    outer->addLayout(body, 1);

    footer_ = new ModalFooter(
        styler_, sheet_->saveTitle(), sheet_->isSaveDisabled(), [this] { sheet_->cancel(); },
        [this] { sheet_->save(); }, this);
    outer->addWidget(footer_);

    // Subscribed after the widgets are built, since the callbacks use them without a null check;
    // showText() reaches as far as the footer. The list is the class's last member, so it is
    // destroyed before the sheet it listens to.
    subscriptions_.push_back(sheet_->jsonText.subscribe([this](const std::string&) { showText(); }));
    subscriptions_.push_back(sheet_->errorMessage.subscribe([this](const auto&) { showError(); }));
    subscriptions_.push_back(sheet_->previewedTheme.subscribe([this](const auto&) { showPreview(); }));
    // The button's title is asked of the sheet, and the published flag serves as a signal alone.
    subscriptions_.push_back(sheet_->didCopyPrompt.subscribe([this](bool) { copy_->setText(qText(sheet_->copyButtonTitle())); }));
    // A light/dark change may change what the caption says a theme needs.
    subscriptions_.push_back(sheet_->parts().themes.subscribeChanges([this] { showPreview(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { restyle(); }));

    // One run of each updater by hand brings the new widgets in line with the sheet's present
    // state, through the same code that later changes take.
    showText();
    showError();
    showPreview();
    restyle();
    editor_->setFocus(Qt::OtherFocusReason);
}

// Defined here because the header only declares Mockup, and turning its pointer into a QWidget
// pointer needs the full class. The footer's two accessors below need ModalFooter's definition for
// the same reason.
QWidget* ImportThemeSheetView::mockup() const { return mockup_; }

QPushButton* ImportThemeSheetView::cancelButton() const { return footer_->cancelButton(); }

QPushButton* ImportThemeSheetView::saveButton() const { return footer_->saveButton(); }

// Both banners sit in one column without spacing, and showError() lets at most one of them be
// visible, so the error appears where the usage text was.
QWidget* ImportThemeSheetView::buildBanners() {
    auto* slot = new QWidget(this);
    auto* column = new QVBoxLayout(slot);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* usageContent = new QWidget;
    auto* row = new QHBoxLayout(usageContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(bannerSpacing);
    usageText_ = plainLabel(tr(ImportThemeSheet::usageText), usageContent);
    usageText_->setFont(Styler::font(11, kit::regularWeight));
    usageText_->setWordWrap(true);
    row->addWidget(usageText_, 1, Qt::AlignTop);
    copy_ = new QPushButton(qText(sheet_->copyButtonTitle()), usageContent);
    // A fixed name, though the visible title changes through the `didCopyPrompt` subscription.
    copy_->setAccessibleName(tr(ImportThemeSheet::copyPromptTitle));
    // Tab reaches it; a click leaves the focus in the editor.
    copy_->setFocusPolicy(Qt::TabFocus);
    connect(copy_, &QPushButton::clicked, this, [this] { sheet_->copyPrompt(); });
    row->addWidget(copy_, 0, Qt::AlignTop);
    usage_ = new KitBanner(styler_, defaults_, BannerStyle::info, std::string(bannerKeys::importThemeUsage),
                           usageContent, slot);
    column->addWidget(usage_);

    errorText_ = plainLabel(QString(), nullptr);
    errorText_->setFont(Styler::font(11, kit::regularWeight));
    errorText_->setWordWrap(true);
    // Named by its text, which a name of its own would hide from assistive
    // technologies; what kind of line it is goes in the description.
    errorText_->setAccessibleDescription(tr("Error"));
    error_ = new KitBanner(styler_, defaults_, BannerStyle::error, std::nullopt, errorText_, slot);
    column->addWidget(error_);
    return slot;
}

// Text reaches the sheet from here by two ways: textChanged passes on what the editor shows, and
// `holdUnshown` passes on a whole text too long to show. Both set `jsonText`, whose subscription
// runs showText(), so the editor and the Save button are brought up to date from one place.
QWidget* ImportThemeSheetView::buildEditorColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(titleSpacing);
    layout->addWidget(columnTitle(ImportThemeSheet::editorTitle, column, titles_));
    editorBox_ = new BorderedBox(styler_, column);
    editorBox_->setMinimumHeight(minimumEditorHeight);
    auto* boxLayout = new QVBoxLayout(editorBox_);
    // One point on each side keeps the editor off the border that the box paints along its edge.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    editor_ = new LimitedPlainTextEdit(
        LimitedPlainTextEdit::Rules{
            .unit = ImportThemeSheet::textLimit.unit,
            .admits = [this](std::size_t size) { return sheet_->admitsText(size); },
            .shownLimit = ImportThemeSheet::shownTextLimit,
            .holdUnshown = [this](const QString& whole) { sheet_->jsonText.set(stdText(whole)); },
            .clipboard = &clipboard_,
            .pasteByteLimit = ImportThemeSheet::textLimit.maximum,
            .refuse = [this](const std::string& why) { sheet_->refusePaste(why); },
        },
        editorBox_);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setAccessibleName(tr(ImportThemeSheet::editorTitle));
    editor_->setPlaceholderText(tr(ImportThemeSheet::editorPlaceholder));
    editor_->setFont(Styler::monospaceFont(11, kit::regularWeight));
    // Tab moves on to the next control and does not type a tab character, so the keyboard can
    // leave the editor.
    editor_->setTabChangesFocus(true);
    editor_->document()->setDocumentMargin(editorPadding);
    // The window's colour shows through, under the placeholder too.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        // The notice standing for unshown text is not the text.
        if (editor_->isReadOnly()) return;
        sheet_->jsonText.set(stdText(editor_->toPlainText()));
    });
    boxLayout->addWidget(editor_);
    layout->addWidget(editorBox_, 1);
    return column;
}

QWidget* ImportThemeSheetView::buildPreviewColumn() {
    auto* column = new QWidget(this);
    column->setFixedWidth(previewColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(titleSpacing);
    layout->addWidget(columnTitle(ImportThemeSheet::previewTitle, column, titles_));
    previewBox_ = new BorderedBox(styler_, column);
    auto* box = new QVBoxLayout(previewBox_);
    box->setContentsMargins(previewPadding, previewPadding, previewPadding, previewPadding);
    box->setSpacing(previewSpacing);
    box->addStretch(1);
    // Takes the sheet's own appearance object by reference, so the mock-up resolves colours for
    // the same appearance the sheet was built over.
    mockup_ = new Mockup(styler_, sheet_->parts().appearance, previewBox_);
    box->addWidget(mockup_, 0, Qt::AlignHCenter);
    caption_ = plainLabel(QString(), previewBox_);
    caption_->setFont(Styler::font(11, kit::regularWeight));
    caption_->setAlignment(Qt::AlignHCenter);
    caption_->setAccessibleName(tr("Preview caption"));
    box->addWidget(caption_);
    box->addStretch(1);
    layout->addWidget(previewBox_, 1);
    return column;
}

// Brings the editor and the Save button in line with the sheet. It runs at each change of
// `jsonText`, including those the editor itself has just made, so it must settle and not set off
// another round.
void ImportThemeSheetView::showText() {
    if (const std::optional<std::string> notice = sheet_->unshownNotice()) {
        // Must come before setPlainText(), which emits textChanged: the handler ignores changes
        // while the editor is read-only. In the other order the notice would be written to the
        // sheet over the text it is holding.
        editor_->setReadOnly(true);
        editor_->setPlainText(qText(*notice));
    } else {
        const QString text = qText(*sheet_->jsonText);
        // Read before read-only is cleared, as that flag is what tells a notice from real text.
        const bool wasNotice = editor_->isReadOnly();
        editor_->setReadOnly(false);
        // setPlainText() resets the cursor and the undo history, so it is skipped when the editor
        // already holds the text, as after a keystroke. When it does run, textChanged sends the
        // text to the sheet and may lead back here; by then the two agree and the round ends.
        if (wasNotice || editor_->toPlainText() != text) editor_->setPlainText(text);
    }
    footer_->setSaveDisabled(sheet_->isSaveDisabled());
}

void ImportThemeSheetView::showError() {
    const std::optional<std::string>& message = *sheet_->errorMessage;
    // Cleared along with the message, so the hidden label does not keep an old error.
    errorText_->setText(message ? qText(*message) : QString());
    error_->setVisible(message.has_value());
    // A dismissed usage banner stays away, and Copy Prompt with it.
    usage_->setVisible(!message && !*usage_->presenter().dismissed);
}

void ImportThemeSheetView::showPreview() {
    const ImportThemePreview preview = sheet_->preview();
    mockup_->setTheme(preview.mockupTheme(), preview.isGrey());
    const QString caption = qText(preview.caption);
    // The column's width less the box's padding on both sides: 260 − 2 × 10 = 240.
    const int room = previewColumnWidth - 2 * previewPadding;
    caption_->setText(caption_->fontMetrics().elidedText(caption, Qt::ElideRight, room));
    // elidedText() returns a caption that fits unchanged, so a difference means it was cut, and
    // the tooltip then carries it whole.
    caption_->setToolTip(caption_->text() == caption ? QString() : caption);
}

// Labels and the editor hold their colours in palettes and must be given new ones. The boxes and
// the mock-up's border ask the styler while painting, so a repaint is enough for them.
void ImportThemeSheetView::restyle() {
    for (QLabel* title : titles_) setTextColor(title, styler_.color(KitToken::textPrimary));
    setTextColor(usageText_, styler_.color(KitToken::textPrimary));
    setTextColor(errorText_, styler_.color(KitToken::textPrimary));
    setTextColor(caption_, styler_.color(KitToken::textSecondary));
    // Starts from the editor's present palette so that the roles not set here keep their colours.
    QPalette editorPalette = editor_->palette();
    editorPalette.setColor(QPalette::Text, styler_.color(KitToken::textPrimary));
    editorPalette.setColor(QPalette::PlaceholderText, styler_.color(KitToken::textSecondary));
    editor_->setPalette(editorPalette);
    editorBox_->update();
    previewBox_->update();
    mockup_->update();
}

ImportThemeWindowController::ImportThemeWindowController(ImportThemeWindowParts parts) : parts_(std::move(parts)) {}

// `sheet_` is a QPointer: if the frame has already taken the sheet down with it, the pointer is
// null and the delete does nothing.
ImportThemeWindowController::~ImportThemeWindowController() {
    // The window lets its widget go on a later turn; the sheet in it must
    // not outlive what it was built over until then.
    delete sheet_;
}

// The frame and its window are made once and kept, which is what preserves the window's place; the
// sheet inside is replaced at each call. The new sheet model is complete before the old view goes.
void ImportThemeWindowController::show(std::optional<ThemeDefinition> editing) {
    const bool made = window_ == nullptr;
    if (made) {
        frame_ = new QWidget;
        frame_->setFixedSize(ImportThemeSheetView::contentWidth, ImportThemeSheetView::contentHeight);
        auto* layout = new QVBoxLayout(frame_);
        layout->setContentsMargins(0, 0, 0, 0);
        window_ = parts_.makeWindow(frame_);
    }

    auto sheet = std::make_unique<ImportThemeSheet>(
        ImportThemeSheetParts{parts_.themes, parts_.appearance, parts_.writeClipboard, parts_.scheduler}, std::move(editing));
    // Captures a copy of the QPointer and not the controller, so a dismissal after the frame is
    // gone finds null and does nothing.
    sheet->setDismiss([window = frame_] {
        if (window) window->close();
    });
    // The title is read here because the sheet is moved into its view further down.
    frame_->setWindowTitle(qText(sheet->windowTitle()));
    frame_->setAccessibleName(frame_->windowTitle());
    // A fresh sheet at every show. The last one goes at once, with its hold
    // on the store and the styler: nothing in it calls show().
    delete sheet_;
    sheet_ = new ImportThemeSheetView(parts_.styler, parts_.defaults, parts_.readClipboard, std::move(sheet), frame_);
    frame_->layout()->addWidget(sheet_);
    // Built into a window shown before, it would take the application's
    // palette, not the window's (Qt's grey under the theme's text).
    adoptParentPalette(sheet_);

    // A window made earlier skips this, so it comes forward where the user left it and is not
    // centred again.
    if (made) {
        const std::optional<ScreenInfo> screen = screenForWindow(parts_.screens, true);
        // Centred as it stands before it shows, then as it stands once shown,
        // its decorations known where the desktop draws them at once.
        const auto centred = [&]() -> std::optional<Rect> {
            // With no screen to centre on, no frame is given. The window's size is read at each
            // call, so the second call sees a size that showing the window may have changed.
            return screen ? std::optional(centredFrame(*screen, window_->size())) : std::nullopt;
        };
        window_->showTransparent(true, centred());
        window_->present(centred(), WindowEntrance::popInAsKey);
    } else {
        window_->bringToFront();
    }
    // Last, for both paths: the window has been brought up by now, and the focus goes to the new
    // sheet's editor, since the old one is gone.
    sheet_->editor()->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace quorvale
