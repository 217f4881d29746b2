// The item forms' opening section, drawn from the styler.
#include "shortcuts/views/name_recorder_section.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

#include "shortcuts/views/recorder_views.h"
#include "ui/kit_banner.h"
#include "ui/views/kit_group_box.h"
#include "ui/views/limited_text_fields.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Builds its widgets once in the constructor, then keeps them current through subscriptions to the
// form's published fields and the styler. Typing goes the other way, from the line edit into the
// published name. An event filter on the first block decides between one line and two whenever
// that block is resized or asks for a new layout. The hint is worked out afresh from the current
// error, notice and caption, both when a source changes and after a restyle. The subscriptions
// come last in the constructor, since their handlers use the widgets made before them.
constexpr int sectionSpacing = 15;
constexpr int headerSpacing = 6;
constexpr int nameRowSpacing = 15;
constexpr int blockSpacing = 4;
constexpr int requiredMarkTop = 8;
// The name keeps room for a few words however long the combination: with
// less beside the recorder it takes a line of its own.
constexpr int nameFieldMinimumWidth = 180;

}  // namespace

// `fields` is moved into fields_ before the body runs, so the body must read fields_ and not the
// parameter.
NameRecorderSection::NameRecorderSection(Styler& styler, const QString& title, const QString& nameAccessibleName,
                                         const chordwell::ChordwellServices& recorders, NameRecorderFields fields,
                                         std::optional<int> errorWidth, QWidget* parent)
    : QWidget(parent), styler_(styler), fields_(std::move(fields)), errorWidth_(errorWidth) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    auto* titleLabel = plainLabel(title, this);
    styler_.apply(titleLabel, KitStyle::sectionTitle);
    titleLabel->setAccessibleName(title);
    header->addWidget(titleLabel);
    requiredMark_ = plainLabel(QStringLiteral("*"), this);
    requiredMark_->setFont(Styler::font(15, kit::mediumWeight));
    requiredMark_->setContentsMargins(0, requiredMarkTop, 0, 0);
    requiredMark_->setAccessibleName(tr("Required"));
    header->addWidget(requiredMark_);
    header->addStretch(1);
    column->addLayout(header);

    box_ = new KitGroupBox(styler_, this);
    auto* block = new QWidget(box_);
    styler_.apply(block, KitStyle::row);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setSpacing(blockSpacing);
    nameRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    QBoxLayout* nameRow = nameRow_;
    nameRow->setSpacing(nameRowSpacing);
    nameField_ = new QLineEdit(block);
    limitLineField(nameField_, lineFieldLimit);
    nameField_->setPlaceholderText(tr("Enter name"));
    nameField_->setAccessibleName(nameAccessibleName);
    nameField_->setText(qText(*fields_.name));
    // textEdited comes only from the user's editing, not from setText(), so a name set by the form
    // is not written back to it.
    connect(nameField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { fields_.name.set(text.toStdString()); });
    nameRow->addWidget(nameField_, 1);
    recorder_ = new QuorvaleChordwell(recorders, fields_.recorder, block);
    nameRow->addWidget(recorder_, 1, Qt::AlignRight);
    blockColumn->addLayout(nameRow);
    hint_ = plainLabel({}, block);
    hint_->setWordWrap(true);
    hint_->setAccessibleName(tr("Hint"));
    // Beside a stretch, so that the line is laid out at the width it wraps
    // within and is as tall as its lines.
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(0);
    hintRow->addWidget(hint_, 1);
    hintRow->addStretch(0);
    blockColumn->addLayout(hintRow);
    box_->column()->addWidget(block);
    column->addWidget(box_);
    nameBlock_ = block;
    // Comes after nameBlock_, nameRow_ and recorder_ are set: eventFilter() compares against the
    // first, and the placement reads all three.
    block->installEventFilter(this);

    // Tab goes to the view inside the wrapper, because the wrapper itself hands on no focus.
    setTabOrder(nameField_, recorder_->recorder());
    // Setting the text puts the cursor at the end. Without the comparison, a letter typed in the
    // middle of the name would come back through this handler and throw the cursor out of place.
    subscriptions_.push_back(fields_.name.subscribe([this](const std::string& name) {
        if (nameField_->text() != qText(name)) nameField_->setText(qText(name));
    }));
    // The value handed over is ignored: error and notice share one line, so showHint() reads both
    // again.
    subscriptions_.push_back(fields_.nameError.subscribe([this](const auto&) { showHint(); }));
    subscriptions_.push_back(fields_.notice.subscribe([this](const auto&) { showHint(); }));
    subscriptions_.push_back(fields_.nameFocusRequests.subscribe([this](std::uint64_t) { takeNameFocus(); }));
    subscriptions_.push_back(styler_.subscribeRestyle([this] { restyle(); }));
    // Gives the mark its colour and the hint its first text without waiting for a change.
    restyle();
}

NameRecorderSection::~NameRecorderSection() = default;

// Only watches: the event goes on to the base class, so the block still handles its own resizes
// and layout requests.
bool NameRecorderSection::eventFilter(QObject* watched, QEvent* event) {
    // A resize, or a recording that changed the combination's width.
    if (watched == nameBlock_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placeNameAndRecorder();
    }
    return QWidget::eventFilter(watched, event);
}

void NameRecorderSection::placeNameAndRecorder() {
    // The row has no valid rectangle before its first layout or just after it was invalidated; the
    // block's width stands in then.
    const int room = nameRow_->contentsRect().isValid() ? nameRow_->contentsRect().width()
                                                        : nameBlock_->contentsRect().width();
    // With a recorder 150 wide the limit is 180 + 15 + 150 = 345: at 345 the two share a line, at
    // 344 the recorder goes under the name.
    const bool sideBySide = room >= nameFieldMinimumWidth + nameRowSpacing + recorder_->sizeHint().width();
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Changing the direction asks for a layout again, which comes back here through the event
    // filter. Leaving when nothing changes ends that round.
    if (nameRow_->direction() == direction) return;
    nameRow_->setDirection(direction);
    // Under the name it starts where the name does.
    nameRow_->setAlignment(recorder_, sideBySide ? Qt::AlignRight : Qt::AlignLeft);
}

void NameRecorderSection::takeNameFocus() {
    // A refusal sends the user back to the name whatever has the keyboard.
    // The opening request comes a moment after the window showed: a control
    // the user went to meanwhile keeps the keyboard.
    const bool refused = fields_.nameError->has_value() || fields_.notice->has_value();
    // The window's own record of its focused child, which holds even while another window is the
    // active one.
    QWidget* focused = window()->focusWidget();
    // With no error or notice, a request made while the recorder has the focus does nothing; with
    // either one set, the same request moves the focus to the name.
    if (!refused && focused != nullptr && focused != nameField_) return;
    nameField_->setFocus(Qt::OtherFocusReason);
}

void NameRecorderSection::showHint() {
    const NameRecorderHint hint = nameRecorderHint(*fields_.nameError, *fields_.notice, fields_.caption);
    hint_->setText(qText(hint.text));
    // An earlier caption may have left its style on the label. It is taken off first, so that a
    // restyle does not lay the caption style over an error; the caption branch applies it again.
    hint_->setProperty(Styler::stylePropertyName, QVariant());
    if (hint.isError) {
        hint_->setFont(Styler::font(11, kit::regularWeight));
        // Without an errorWidth the limit is Qt's largest widget size, which is no limit at all.
        hint_->setMaximumWidth(errorWidth_.value_or(QWIDGETSIZE_MAX));
        setTextColor(hint_, toQColor(systemHueColor(SystemHue::red, styler_.isDark())));
    } else {
        styler_.apply(hint_, KitStyle::caption);
    }
}

void NameRecorderSection::restyle() {
    // The colour is worked out for light or dark at the moment of the call, so it has to be set
    // again at each restyle.
    setTextColor(requiredMark_, toQColor(systemHueColor(SystemHue::red, styler_.isDark())));
    // A restyle gives the caption style back to whatever carries it.
    showHint();
}

// Each call appends another divider and block below what the box already holds. The menu comes
// back empty and belongs to the block, so the caller must not delete it.
QComboBox* NameRecorderSection::addSpaceBlock(const QString& caption) {
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(12, 0, 12, 0);
    dividerRow->addWidget(makeDivider(box_));
    box_->column()->addLayout(dividerRow);

    auto* block = new QWidget(box_);
    styler_.apply(block, KitStyle::row);
    auto* column = new QVBoxLayout(block);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(tr("Space"), block));
    row->addStretch(1);
    auto* menu = new QComboBox(block);
    menu->setAccessibleName(tr("Space"));
    // The caller fills the menu after this returns, so its width has to follow the entries and not
    // be settled at the first show.
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(menu);
    column->addLayout(row);
    addWrappingCaption(styler_, caption, column, block);
    box_->column()->addWidget(block);
    return menu;
}

}  // namespace quorvale
