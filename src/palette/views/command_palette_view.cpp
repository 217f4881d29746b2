// The command palette's panel: painted rows and tiles, sections, the actions panel, the search row, the footer and the delete alert.
#include "palette/views/command_palette_view.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "platform/notification_names.h"
#include "themes/color_arithmetic.h"
#include "themes/theme_color_service.h"
#include "ui/views/confirmation_dialog.h"
#include "ui/views/icon_loader.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"
#include "ui/views/window_motion.h"

namespace quorvale {

namespace {

// These heights serve painting, hit-testing and the size of the canvases alike, so a change here
// moves them all together. The 26 in the row sum is tileSide, which paintRow centres vertically on
// its own: change one and the 9-pixel gaps change with it.
constexpr int rowHeight = 44;     // 9 + 26 + 9
constexpr int headerHeight = 30;  // 10 + 16 + 4
constexpr int tileSide = 26;

// Draws the widget at `opacity` through an effect of its own, made when it
// has none yet.
void setDrawnOpacity(QWidget& widget, double opacity) {
    // The effect is looked up on the widget instead of being kept in a field, so each frame of a
    // fade reuses the one already there. An effect of another kind fails the cast and is replaced;
    // the widget owns its effect and deletes the old one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Dark grey on a light tile, white on a dark one.
QColor tileImageColor(const QColor& tile) {
    const double lum = luminance(Color::srgb(tile.redF(), tile.greenF(), tile.blueF()));
    return lum > 0.45 ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white);
}

// The four colours of one paint pass, read once from the styler so that the rows drawn in that
// pass agree.
struct RowLook {
    QColor accent;
    QColor accentForeground;
    QColor primary;
    QColor secondary;
};

RowLook lookOf(const Styler& styler) {
    return {styler.color(KitToken::accent), styler.accentForeground(), styler.color(KitToken::textPrimary),
            styler.color(KitToken::textSecondary)};
}

// One row of the list or the actions panel, drawn inside the shared row frame.
void paintRow(QPainter& p, const QRectF& rect, const RowLook& look, const QString& name, const std::string& icon,
              const QColor& tile, bool selected, bool hovered, bool active, bool outline,
              const std::optional<std::string>& chip, bool badge) {
    // Lays the row out from both ends: the tile from the left, the shortcut chip from the right,
    // then the name and badge in what remains. Font, pen and brush are left changed, so a caller
    // that draws between rows must set its own again.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF highlight = rect.adjusted(6, 0, -6, 0);
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(look.accent, 0.85));
        p.drawRoundedRect(highlight, 7, 7);
    } else if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(look.primary, 0.06));
        p.drawRoundedRect(highlight, 7, 7);
    }
    const QRectF tileRect(rect.left() + 20, rect.center().y() - tileSide / 2.0, tileSide, tileSide);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(tileRect, 6, 6);
    const QPixmap image = IconLoader::tinted(IconLoader::icon(icon), QSize(15, 15), tileImageColor(tile));
    p.drawPixmap(QPointF(tileRect.center().x() - 7.5, tileRect.center().y() - 7.5), image);
    // The outline is pulled in by 0.75, half of its 1.5 pen, so that the whole stroke stays inside
    // the tile.
    if (outline && selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(Qt::white, 0.25), 1.5));
        p.drawRoundedRect(tileRect.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
    // The dot straddles the tile's top right corner: of its 5 pixels, 2 stick out to the right and
    // 2 above.
    if (active) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.accent);
        p.drawEllipse(QRectF(tileRect.right() - 3, tileRect.top() - 2, 5, 5));
    }

    // From here on `right` is where the name has to end. In a row 580 wide it starts at 560; a
    // chip whose text measures 30 is 42 wide and begins at 518, which moves `right` to 508. The
    // name starts at 20 + 26 + 10 = 56, leaving it 452.
    double right = rect.right() - 20;
    if (chip) {
        QFont chipFont = Styler::font(11, KitWeight::medium);
        const QString text = QString::fromStdString(*chip);
        const double width = QFontMetricsF(chipFont).horizontalAdvance(text) + 12;
        const QRectF chipRect(right - width, rect.center().y() - 9, width, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(selected ? QColor(Qt::white) : look.secondary, selected ? 0.2 : 0.12));
        p.drawRoundedRect(chipRect, 4, 4);
        p.setFont(chipFont);
        p.setPen(selected ? withAlpha(look.accentForeground, 0.7) : look.secondary);
        p.drawText(chipRect, Qt::AlignCenter, text);
        right = chipRect.left() - 10;
    }
    // The active row has a heavier and therefore wider font, so the metrics below must come from
    // this same font or the elision would be off.
    QFont nameFont = Styler::font(14, active ? KitWeight::semibold : KitWeight::regular);
    p.setFont(nameFont);
    p.setPen(selected ? look.accentForeground : look.primary);
    const double left = tileRect.right() + 10;
    const QFontMetricsF metrics(nameFont);
    double badgeWidth = 0;
    // Reserves the badge's room before the name is elided, so that a long name is shortened and
    // the badge stays. For a word 30 wide, 52 are held back: the name's spare pixel, the gap of 8
    // and a pill of 40 take 49 of them.
    if (badge) badgeWidth = QFontMetricsF(Styler::font(10, KitWeight::semibold)).horizontalAdvance("global") + 22;
    // A very narrow row could make the remaining width negative, hence the floor at zero.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, std::max(0.0, right - left - badgeWidth));
    const QRectF nameRect(left, rect.top(), metrics.horizontalAdvance(shown) + 1, rect.height());
    p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (badge) {
        const QFont badgeFont = Styler::font(10, KitWeight::semibold);
        const double width = badgeWidth - 12;
        // The badge follows the shown text, not the right edge, so it sits right behind a short
        // name.
        const QRectF badgeRect(nameRect.right() + 8, rect.center().y() - 8, width, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(selected ? QColor(Qt::white) : look.accent, selected ? 0.25 : 0.15));
        p.drawRoundedRect(badgeRect, 8, 8);
        p.setFont(badgeFont);
        p.setPen(selected ? look.accentForeground : look.accent);
        p.drawText(badgeRect, Qt::AlignCenter, "global");
    }
}

}  // namespace

// The sections and rows of the result list, painted; a click activates the
// clicked row's own item.
class PaletteListCanvas final : public QWidget {
public:
    PaletteListCanvas(CommandPalette& palette, Styler& styler, ThemeColorService& colors, QWidget* parent)
        : QWidget(parent), palette_(palette), styler_(styler), colors_(colors) {
        setMouseTracking(true);
    }

    // The height is fixed from the content, which gives the scroll area its range. Two sections
    // with three rows and one row make 4 + 2 × 30 + 4 × 44 = 240. Drawing starts at 0 and ends at
    // 236, so the extra 4 are space below the last row.
    void setSections(std::vector<PaletteSectionModel> sections) {
        sections_ = std::move(sections);
        int height = 4;
        for (const auto& section : sections_) height += headerHeight + rowHeight * static_cast<int>(section.rows.size());
        setFixedHeight(height);
        update();
    }
    const std::vector<PaletteSectionModel>& sections() const { return sections_; }

    // The row's rectangle by its position in allItems().
    std::optional<QRect> rowRect(int position) const {
        int y = 0;
        for (const auto& section : sections_) {
            y += headerHeight;
            for (const auto& row : section.rows) {
                if (row.position == position) return QRect(0, y, width(), rowHeight);
                y += rowHeight;
            }
        }
        return std::nullopt;
    }

    void activate(int position) {
        // The item is looked up at the moment of the click, and a position that no longer has one
        // does nothing.
        if (std::optional<PaletteItem> item = palette_.itemAt(position)) palette_.activate(std::move(*item));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const RowLook look = lookOf(styler_);
        // The canvas is as tall as all its rows; only those in view are drawn.
        const QRectF exposed(event->rect());
        int y = 0;
        for (const auto& section : sections_) {
            // Set anew for each section, because paintRow leaves the painter with the font and pen
            // of the last row.
            QFont font = Styler::font(10, KitWeight::semibold);
            font.setBold(true);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            p.setFont(font);
            p.setPen(look.secondary);
            p.drawText(QRect(20, y + 10, width() - 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(section.title).toUpper());
            y += headerHeight;
            for (const auto& row : section.rows) {
                const QRectF rect(0, y, width(), rowHeight);
                if (!rect.intersects(exposed)) {
                    // A skipped row still takes up its height; without this step the rows after it
                    // would be drawn too high.
                    y += rowHeight;
                    continue;
                }
                // Layout rows are the one kind without an outline on the selected tile. The
                // model's badge text only decides, together with the named space, whether a badge
                // shows; the word drawn is paintRow's own.
                paintRow(p, rect, look, QString::fromStdString(row.name), row.icon, tileColor(row.kind),
                         row.isSelected, row.position == hovered_, row.isActive, row.kind != PaletteRowKind::layout,
                         row.shortcutText, row.badgeText && row.isOnNamedSpace);
                y += rowHeight;
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int at = positionAt(event->position().toPoint());
        // Mouse moves come in streams, so a repaint is asked for only when the pointer reaches
        // another row.
        if (at != hovered_) {
            hovered_ = at;
            update();
        }
    }
    void leaveEvent(QEvent*) override {
        hovered_ = -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int at = positionAt(event->position().toPoint());
        if (at >= 0) activate(at);
    }

private:
    // Headers and the space below the last row give -1. The ranges are half open, so neighbours
    // never share a pixel: in the first section y = 29 is still the header, 30 to 73 the first row
    // and 74 the second.
    int positionAt(const QPoint& point) const {
        int y = 0;
        for (const auto& section : sections_) {
            y += headerHeight;
            for (const auto& row : section.rows) {
                if (point.y() >= y && point.y() < y + rowHeight) return row.position;
                y += rowHeight;
            }
        }
        return -1;
    }
    // Reads the colours at each paint, so a changed theme colour needs only a repaint. The switch
    // has no default, which lets a compiler warn when a new kind lacks its colour.
    QColor tileColor(PaletteRowKind kind) const {
        switch (kind) {
            case PaletteRowKind::space: return toQColor(colors_.spaceColor.get());
            case PaletteRowKind::workspace: return toQColor(colors_.workspaceColor.get());
            case PaletteRowKind::layout: return toQColor(colors_.layoutColor.get());
            case PaletteRowKind::windowAction: return toQColor(colors_.hotkeyColor.get());
            case PaletteRowKind::appAction: return toQColor(colors_.appActionColor.get());
        }
        return {};
    }

    CommandPalette& palette_;
    Styler& styler_;
    ThemeColorService& colors_;
    std::vector<PaletteSectionModel> sections_;
    // A row's position across all sections, as rowRect takes it, not an index within one section;
    // -1 means no row is hovered.
    int hovered_ = -1;
};

// The actions panel of the highlighted row: its name over its entries.
class PaletteActionsCanvas final : public QWidget {
public:
    PaletteActionsCanvas(CommandPalette& palette, Styler& styler, QWidget* parent)
        : QWidget(parent), palette_(palette), styler_(styler) {
        setMouseTracking(true);
    }
    // Takes copies of its own, so the panel can go on drawing them while it slides out, after
    // render has stopped filling it.
    void setContent(QString title, std::vector<PaletteItemAction> actions, int selected) {
        title_ = std::move(title);
        actions_ = std::move(actions);
        selected_ = selected;
        update();
    }
    const std::vector<PaletteItemAction>& actions() const { return actions_; }

protected:
    // Where the first entry begins: 14 above the title, 16 for it, 6 below, the divider at y = 36
    // and 4 more make 41. paintEvent and indexAt both count from here.
    static constexpr int top = 14 + 16 + 6 + 1 + 4;
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const RowLook look = lookOf(styler_);
        p.setFont(Styler::font(11, KitWeight::semibold));
        p.setPen(look.secondary);
        p.drawText(QRect(20, 14, width() - 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(title_, Qt::ElideRight, width() - 40));
        p.fillRect(QRect(0, 36, width(), 1), withAlpha(look.secondary, 0.2));
        for (std::size_t i = 0; i < actions_.size(); ++i) {
            const QRectF rect(0, top + static_cast<int>(i) * rowHeight, width(), rowHeight);
            // Destructive entries get a red tile; the rest use the secondary text colour.
            const QColor tint = actions_[i].tint == PaletteItemActionTint::destructive ? QColor(255, 59, 48)
                                                                                        : look.secondary;
            paintRow(p, rect, look, QString::fromStdString(actions_[i].name), actions_[i].icon, tint,
                     static_cast<int>(i) == selected_, static_cast<int>(i) == hovered_, false, false, std::nullopt,
                     false);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const int at = indexAt(event->position().toPoint());
        if (at != hovered_) {
            hovered_ = at;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int at = indexAt(event->position().toPoint());
        if (at >= 0) palette_.activateItemActionAt(at);
    }

private:
    int indexAt(const QPoint& point) const {
        // Needed before the division, which rounds towards zero: a click on the title at y = 20
        // would give -21 / 44 = 0 and so hit the first entry.
        if (point.y() < top) return -1;
        // Entries follow each other without gaps, so y = 84 gives 43 / 44 = 0 and y = 85 gives 44
        // / 44 = 1. Anything past the last entry is turned into -1 below.
        const int index = (point.y() - top) / rowHeight;
        return index < static_cast<int>(actions_.size()) ? index : -1;
    }

    CommandPalette& palette_;
    Styler& styler_;
    QString title_;
    std::vector<PaletteItemAction> actions_;
    int selected_ = 0;
    int hovered_ = -1;
};

// Only names the notification for a key; eventFilter posts it. Nothing returned means the key goes
// on to the widget that has the focus, which is how ordinary typing reaches the search field.
std::optional<const char*> paletteKeyNotification(int qtKey, Qt::KeyboardModifiers modifiers) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return notification_names::paletteConfirm;
        // Taking Tab here also keeps it from moving the focus out of the search field.
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return notification_names::paletteNavigateDown;
        case Qt::Key_Up: return notification_names::paletteNavigateUp;
        case Qt::Key_Escape: return notification_names::paletteEscape;
        // CommandPalette::itemActionsKey, which the footer names.
        case Qt::Key_K:
            if (modifiers.testFlag(Qt::ControlModifier)) return notification_names::paletteOpenItemActions;
            // A plain K is text for the search, so it has to pass.
            return std::nullopt;
        default: return std::nullopt;
    }
}

CommandPaletteView::CommandPaletteView(CommandPalette& palette, Styler& styler, ThemeColorService& colors,
                                       NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent), palette_(palette), styler_(styler), colors_(colors), notifications_(notifications) {
    setFixedSize(panelWidth, panelHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(20, 16, 20, 16);
    searchRow->setSpacing(12);
    searchIcon_ = new QLabel(this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QString::fromUtf8("Search spaces, workspaces, layouts & actions…"));
    search_->setFrame(false);
    search_->setFont(Styler::font(16, KitWeight::regular));
    search_->setAccessibleName("Search");
    search_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    // Lets eventFilter see the keys before the line edit does; otherwise the field would handle
    // some of them itself.
    search_->installEventFilter(this);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setAccessibleName("Clear");
    // The buttons refuse the focus so that a click on them leaves the cursor in the search field
    // and typing can go on.
    clear_->setFocusPolicy(Qt::NoFocus);
    keyCap_ = new QLabel(this);
    searchRow->addWidget(searchIcon_);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    searchRow->addWidget(keyCap_);
    column->addLayout(searchRow);

    auto divider = [this] {
        QFrame* line = makeDivider(this);
        line->setFixedHeight(1);
        return line;
    };
    column->addWidget(divider());

    middleArea_ = new QWidget(this);
    // middle_ and actions_ lie in this area without a layout, so that one can slide over the
    // other. The filter catches the area's resize, upon which placeMiddle sets their geometry.
    middleArea_->installEventFilter(this);
    middle_ = new QStackedWidget(middleArea_);
    scroll_ = new QScrollArea(middle_);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The canvas takes the viewport's width from this, while its height stays the one setSections
    // fixes.
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new PaletteListCanvas(palette_, styler_, colors_, scroll_);
    scroll_->setWidget(list_);
    empty_ = new QLabel(middle_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(20, 36, 20, 36);
    // Made after middle_ and with the same parent, so it is stacked above the list while it slides
    // across it.
    actions_ = new PaletteActionsCanvas(palette_, styler_, middleArea_);
    actions_->hide();
    middle_->addWidget(scroll_);
    middle_->addWidget(empty_);
    column->addWidget(middleArea_, 1);
    column->addWidget(divider());

    footer_ = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(20, 10, 20, 10);
    footerRow->setSpacing(8);
    auto* menuIcon = new QLabel(footer_);
    // renderFooter finds the footer's widgets by these object names, so a name changed here must
    // change there too.
    menuIcon->setObjectName("footerIcon");
    auto* brand = new QLabel("Quorvale", footer_);
    brand->setObjectName("footerBrand");
    auto* bar = new QFrame(footer_);
    bar->setObjectName("footerBar");
    bar->setFixedSize(1, 12);
    hints_ = new QHBoxLayout();
    hints_->setSpacing(10);
    auto* settings = new QToolButton(footer_);
    settings->setObjectName("footerSettings");
    settings->setAutoRaise(true);
    settings->setToolTip("Open Settings");
    settings->setAccessibleName("Open Settings");
    settings->setFocusPolicy(Qt::NoFocus);
    footerRow->addWidget(menuIcon);
    footerRow->addWidget(brand);
    footerRow->addWidget(bar);
    footerRow->addLayout(hints_);
    footerRow->addStretch(1);
    footerRow->addWidget(settings);
    column->addWidget(footer_);

    // textEdited reports typing only, not setText, so the text render writes back into the field
    // does not return to the presenter as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { palette_.setSearchText(text.toStdString()); });
    connect(clear_, &QToolButton::clicked, this, [this] { palette_.clearSearch(); });
    connect(settings, &QToolButton::clicked, this, [this] { palette_.openSettings(); });

    // All three sources lead to the same render, which reads everything afresh; none of them has
    // to say what changed.
    subscriptions_.push_back(palette_.state.subscribe([this](const PaletteState&) { render(); }));
    subscriptions_.push_back(palette_.contentRevision.subscribe([this](std::uint64_t) { render(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { render(); }));
    styler_.styleWindow(this);
    render();
}

CommandPaletteView::~CommandPaletteView() {
    // Before the members its closing would clear.
    delete alert_.data();
}

void CommandPaletteView::render() {
    const PaletteState state = palette_.state.get();
    const RowLook look = lookOf(styler_);
    // Written only when it differs, because setText moves the cursor to the end: while the user
    // types in the middle of a word, the field already holds the same text and the cursor stays.
    if (search_->text().toStdString() != state.searchText) search_->setText(QString::fromStdString(state.searchText));
    if (state.searchFocused && !search_->hasFocus()) search_->setFocus(Qt::OtherFocusReason);
    searchIcon_->setPixmap(IconLoader::tinted(IconLoader::icon("Search"), QSize(16, 16), look.secondary));
    search_->setStyleSheet("QLineEdit { background: transparent; border: none; color: " +
                           Styler::cssColor(look.primary) + "; }");
    clear_->setIcon(QIcon(IconLoader::tinted(IconLoader::icon("XmarkCircleFilled"), QSize(16, 16), look.secondary)));
    clear_->setVisible(!state.searchText.empty());
    // The key cap and the clear button exclude each other: the cap needs an empty search, the
    // button one with text.
    const std::optional<std::string> cap = state.searchText.empty() ? palette_.paletteShortcutText() : std::nullopt;
    keyCap_->setVisible(cap.has_value());
    if (cap) {
        keyCap_->setText(QString::fromStdString(*cap));
        keyCap_->setStyleSheet("QLabel { font-size: 11px; font-weight: 500; padding: 3px 6px; border-radius: 5px; color: " +
                               Styler::cssColor(look.secondary) + "; background: " +
                               Styler::cssColor(withAlpha(look.secondary, 0.15)) + "; }");
    }

    // The list (or the empty text) stays current under the actions panel,
    // ready to show as the panel leaves.
    const std::optional<PaletteItem> selected = palette_.selectedItem();
    // The mode alone is not enough: without a highlighted row there is nothing to show actions
    // for, so the panel goes although the state still asks for it.
    const bool panel = state.showingItemActions && selected;
    if (panel) {
        actions_->setContent(QString::fromStdString(paletteItemTitle(*selected)), palette_.itemActions(*selected),
                             state.itemActionIndex);
    }
    if (const auto text = palette_.emptyText()) {
        empty_->setText(QString::fromStdString(*text));
        empty_->setFont(Styler::font(13, KitWeight::regular));
        empty_->setStyleSheet("color: " + Styler::cssColor(look.secondary) + ";");
        middle_->setCurrentWidget(empty_);
    } else {
        // The sections must be set before scrollToSelection, which asks the canvas for the row's
        // place.
        list_->setSections(palette_.sections());
        middle_->setCurrentWidget(scroll_);
        // Only a moved selection scrolls. A render for a new colour or changed content leaves the
        // list where the user scrolled it.
        if (state.selectedIndex != lastSelected_) scrollToSelection();
    }
    lastSelected_ = state.selectedIndex;
    if (panel != panelTarget_) {
        // Only a change of the mode itself moves: the panel that goes because
        // its row went away (or the search changed) leaves at once.
        movePanel(panel, state.panelChangeAnimated && state.showingItemActions != lastShowingItemActions_);
    }
    // Kept up to date only after the comparison above; set earlier, a change of mode would look
    // like none and the panel would never slide.
    lastShowingItemActions_ = state.showingItemActions;
    renderFooter();
    syncAlert();
    update();
}

void CommandPaletteView::renderFooter() {
    const RowLook look = lookOf(styler_);
    auto* icon = footer_->findChild<QLabel*>("footerIcon");
    icon->setPixmap(IconLoader::tinted(IconLoader::icon("MenuIcon"), QSize(14, 14), withAlpha(look.secondary, 0.4)));
    auto* brand = footer_->findChild<QLabel*>("footerBrand");
    brand->setFont(Styler::font(10, KitWeight::semibold));
    brand->setStyleSheet("color: " + Styler::cssColor(withAlpha(look.secondary, 0.4)) + ";");
    footer_->findChild<QFrame*>("footerBar")
        ->setStyleSheet("background: " + Styler::cssColor(withAlpha(look.secondary, 0.3)) + ";");
    auto* settings = footer_->findChild<QToolButton*>("footerSettings");
    settings->setIcon(QIcon(IconLoader::tinted(IconLoader::icon("Settings"), QSize(14, 14), withAlpha(look.secondary, 0.5))));

    // Hints are rebuilt at each render. Taking an item from the layout leaves its widget alive, so
    // both are deleted; spacers have no widget, and deleting null does nothing.
    while (QLayoutItem* item = hints_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    hints_->setSpacing(4);
    for (const PaletteHint& hint : palette_.footerHints()) {
        auto* key = new QLabel(QString::fromStdString(hint.key), footer_);
        key->setObjectName("hintKey");
        key->setStyleSheet("QLabel { font-size: 11px; font-weight: 500; padding: 2px 5px; border-radius: 4px; color: " +
                           Styler::cssColor(look.secondary) + "; background: " +
                           Styler::cssColor(withAlpha(look.secondary, 0.12)) + "; }");
        auto* label = new QLabel(QString::fromStdString(hint.label), footer_);
        label->setObjectName("hintLabel");
        label->setStyleSheet("QLabel { font-size: 11px; color: " + Styler::cssColor(withAlpha(look.secondary, 0.7)) +
                             "; }");
        // Room for four hints in the desktop's key names, whose words are longer
        // than key glyphs.
        if (hints_->count() > 0) hints_->addSpacing(2);
        hints_->addWidget(key);
        hints_->addWidget(label);
    }
}

// Brings the alert in line with the state. Render comes here on every change, so the check for an
// existing alert keeps a second one from opening over the first. Both answers go to the presenter,
// and the alert is withdrawn whenever no deletion is pending.
void CommandPaletteView::syncAlert() {
    const bool pending = palette_.state->itemPendingDelete.has_value();
    if (pending && alert_ == nullptr) {
        openConfirmation(
            styler_, this, QString::fromStdString(palette_.deleteAlertTitle()),
            QString::fromStdString(palette_.deleteAlertMessage()), tr("Delete"), [this] { palette_.confirmDelete(); },
            [this] { palette_.cancelDelete(); }, alert_);
    } else if (!pending) {
        withdrawConfirmation(alert_);
    }
}

void CommandPaletteView::scrollToSelection() {
    const std::optional<QRect> row = list_->rowRect(palette_.state->selectedIndex);
    if (!row) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Puts the row in the middle of the viewport; the scroll bar limits the value to its range. In
    // a viewport 300 high, a row at y = 192 has its centre at 213 and scrolls to 63, while the
    // first row gives 51 - 150 = -99 and ends at 0.
    bar->setValue(row->center().y() - scroll_->viewport()->height() / 2);
}

void CommandPaletteView::movePanel(bool in, bool animated) {
    // Set before anything moves, so showsItemActions and visibleRowNames answer for the new mode
    // from the start of the slide.
    panelTarget_ = in;
    if (QVariantAnimation* running = panelMotion_.data()) {
        // The pointer is cleared before the stop, so whatever the old motion still signals fails
        // the check in its handlers and cannot move the panel.
        panelMotion_ = nullptr;
        running->stop();
    }
    const double target = in ? 1.0 : 0.0;
    // With no animation wanted, or no one to see it, the end position is set at once, after any
    // running motion has been stopped.
    if (!animated || styler_.reduceMotion() || !isVisible()) {
        setPanelProgress(target);
        return;
    }
    // A reversal mid-way starts from where the panel stands, so it never jumps.
    auto* motion = new QVariantAnimation(this);
    motion->setStartValue(panelProgress_);
    motion->setEndValue(target);
    // The constant is in seconds, the animation counts milliseconds. A reversal takes the full
    // time too, however short its way.
    motion->setDuration(static_cast<int>(std::lround(CommandPalette::panelAnimation * 1000)));
    motion->setEasingCurve(toEasingCurve(TimingCurve::easeOut()));
    connect(motion, &QVariantAnimation::valueChanged, this, [this, motion](const QVariant& value) {
        if (panelMotion_ == motion) setPanelProgress(value.toDouble());
    });
    // A stopped (replaced) motion leaves the panel to the one that replaced it.
    connect(motion, &QAbstractAnimation::finished, this, [this, motion, target] {
        if (panelMotion_ != motion) return;
        panelMotion_ = nullptr;
        setPanelProgress(target);
    });
    // Stored before the start, so that a value reported while starting already passes the
    // handler's check.
    panelMotion_ = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// The one place that turns progress into what shows: 0 is the list alone, 1 the panel alone, and
// in between both are drawn in a cross-fade. At either end the effects are removed, so a resting
// widget paints directly. The bounds are compared exactly, which is why a finished motion sets its
// target once more.
void CommandPaletteView::setPanelProgress(double progress) {
    panelProgress_ = std::clamp(progress, 0.0, 1.0);
    const bool between = panelProgress_ > 0 && panelProgress_ < 1;
    actions_->setVisible(panelProgress_ > 0);
    middle_->setVisible(panelProgress_ < 1);
    if (between) {
        setDrawnOpacity(*actions_, panelProgress_);
        setDrawnOpacity(*middle_, 1 - panelProgress_);
    } else {
        actions_->setGraphicsEffect(nullptr);
        middle_->setGraphicsEffect(nullptr);
    }
    placeMiddle();
}

void CommandPaletteView::placeMiddle() {
    const QRect area = middleArea_->rect();
    middle_->setGeometry(area);
    // The distance still to go. At progress 0.25 in an area 580 wide the panel stands 435 away
    // from its place; at 1 it covers the area. Working from the stored progress keeps a resize in
    // mid-slide right.
    const int away = static_cast<int>(std::lround((1 - panelProgress_) * area.width()));
    // In right-to-left layouts the panel comes in from the left, so the same distance is taken
    // negative.
    const int towardsTrailing = middleArea_->layoutDirection() == Qt::RightToLeft ? -away : away;
    actions_->setGeometry(area.translated(towardsTrailing, 0));
}

void CommandPaletteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the edge on pixel centres, where a line one pixel wide stays sharp
    // under antialiasing.
    styler_.paintPanel(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == middleArea_ && event->type() == QEvent::Resize) placeMiddle();
    // Keys count only while this window is active, unless the flag lifts that condition. A key
    // with a notification ends here and never reaches the field; the others fall through to the
    // base class.
    if (event->type() == QEvent::KeyPress && (filterKeysWhenInactive_ || isActiveWindow())) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const auto name = paletteKeyNotification(key->key(), key->modifiers())) {
            notifications_.post(*name);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Answers for the mode the view is heading to, not for what is drawn: once the panel starts to
// leave, this can be true while the panel is still fading.
bool CommandPaletteView::showsEmptyText() const { return !panelTarget_ && middle_->currentWidget() == empty_; }
QString CommandPaletteView::emptyText() const { return empty_->text(); }
bool CommandPaletteView::showsItemActions() const { return panelTarget_; }

// Uses isHidden because isVisible would be false as long as the window itself is not shown. During
// a slide out this stays true, though showsItemActions is already false.
bool CommandPaletteView::itemActionsOnScreen() const { return !actions_->isHidden(); }

int CommandPaletteView::itemActionsOffset() const {
    // Undoes the sign placeMiddle applies, so the offset runs from the area's width down to 0 in
    // both layout directions.
    return middleArea_->layoutDirection() == Qt::RightToLeft ? -actions_->x() : actions_->x();
}

double CommandPaletteView::itemActionsOpacity() const {
    if (actions_->isHidden()) return 0;
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(actions_->graphicsEffect());
    // No effect on a panel that is not hidden means it is at rest, hence fully opaque.
    return effect != nullptr ? effect->opacity() : 1.0;
}

std::vector<QString> CommandPaletteView::visibleRowNames() const {
    std::vector<QString> out;
    if (panelTarget_) {
        for (const auto& action : actions_->actions()) out.push_back(QString::fromStdString(action.name));
        return out;
    }
    // While the empty text is up the canvas still holds its last sections, so they must not be
    // reported.
    if (middle_->currentWidget() != scroll_) return out;
    for (const auto& section : list_->sections()) {
        for (const auto& row : section.rows) out.push_back(QString::fromStdString(row.name));
    }
    return out;
}

std::vector<QString> CommandPaletteView::footerTexts() const {
    std::vector<QString> out;
    for (int i = 0; i < hints_->count(); ++i) {
        // The spacing items between hints have no widget and drop out here; what remains is key,
        // label, key, label in the order shown.
        if (auto* label = qobject_cast<QLabel*>(hints_->itemAt(i)->widget())) out.push_back(label->text());
    }
    return out;
}

int CommandPaletteView::scrollOffset() const { return scroll_->verticalScrollBar()->value(); }

// Joins the path of a mouse click behind the hit test, so the row need not be scrolled into view.
void CommandPaletteView::clickRow(int position) { list_->activate(position); }

}  // namespace quorvale
