// The General page's frame and sections, drawn from the styler and bound to the page's presenter.
#include "settings/general/views/general_page.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "shortcuts/views/recorder_views.h"
#include "shortcuts/views/unavailable_shortcut_mark.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/kit_group_box.h"
#include "ui/views/qt_text.h"
#include "ui/views/settings_controls.h"
#include "ui/views/settings_footers.h"
#include "ui/views/settings_page_frame.h"
#include "ui/views/styler.h"

namespace quorvale {

namespace {

// Builds the page as a column of titled boxes and binds their controls to a GeneralSettings
// presenter. A control passes the user's change to the presenter, and subscriptions bring
// published values back; the sliders and the modifier picker take them with their signals blocked,
// so that an update isn't mistaken for a choice. The build methods also collect labels, toggle
// rows and shortcut marks, which restyling and the lookups use later. Controls hold on to the
// presenter's values, so the destructor removes them while the presenter still lives.
constexpr int valueLabelPixelSize = 13;
// Sliders count in whole numbers, so a translucency from 0 to 1 is held in thousandths: 0.255 is
// position 255.
constexpr int translucencySteps = 1000;
constexpr int sliderWidth = 120;
// Room for the widest value a slider shows ("100%", "20 pt").
constexpr int sliderValueWidth = 44;

// What drag-to-snap's conflict avoidance does on this desktop: the drag
// steps it drops are those rushing at an edge or running along the top,
// where panels and hot corners take the pointer.
constexpr const char* conflictsTitle = "Prevent Desktop Conflicts";
constexpr const char* conflictsCaption =
    "No snapping while a window is flung fast at a screen edge or dragged along the top of the screen, where the "
    "desktop's panels and hot corners react.";

// The cast is unchecked: it holds for boxes made by section(), and any other widget passed here
// would be undefined behaviour.
QVBoxLayout* columnOf(QWidget* box) { return static_cast<KitGroupBox*>(box)->column(); }

QPushButton* borderedButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    return button;
}

// A wrapped caption in a line of its own, so that the layout asks its height
// for the width it really gets (at most the caption's maximum width).
QLabel* addCaption(Styler& styler, QBoxLayout* column, const QString& text, QWidget* parent) {
    auto* caption = plainLabel(text, parent);
    styler.apply(caption, KitStyle::caption);
    auto* line = new QHBoxLayout;
    line->addWidget(caption, 1);
    line->addStretch(0);
    column->addLayout(line);
    return caption;
}

// A row of the kit's row style: a line of controls, and under it a caption
// when there is one. Returns the line to fill.
QHBoxLayout* titledRow(Styler& styler, QVBoxLayout* box, QWidget* parent, const std::optional<QString>& caption) {
    // The row owns the returned line. Controls may be created with the box as their parent: adding
    // them to the line moves them under the row.
    auto* row = new QWidget(parent);
    styler.apply(row, KitStyle::row);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    column->addLayout(line);
    if (caption) addCaption(styler, column, *caption, row);
    box->addWidget(row);
    return line;
}

// Plain pointers for the caller to bind; the widgets belong to their Qt parents.
struct SliderRow {
    QSlider* slider;
    QLabel* value;
};

// A row of its title, then the slider and its value on the right, and the
// caption under them: every slider of the page looks the same.
SliderRow sliderRow(Styler& styler, QVBoxLayout* box, QWidget* parent, const QString& title, const QString& caption) {
    // Leaves range, value and connections to the caller, who should set the range before anything
    // else.
    QHBoxLayout* line = titledRow(styler, box, parent, caption);
    line->addWidget(plainLabel(title, parent));
    line->addStretch(1);
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setFixedWidth(sliderWidth);
    slider->setAccessibleName(title);
    line->addWidget(slider);
    auto* value = plainLabel(QString(), parent);
    // A fixed width keeps the slider from shifting as the text grows, for example from "9 pt" to
    // "10 pt".
    value->setFixedWidth(sliderValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value);
    return {slider, value};
}

}  // namespace

// defaults_ has to be read from parts before settings_ moves parts away. Members are initialised
// in the order they are declared, not the order written here, so the declarations must keep
// defaults_ first.
GeneralPage::GeneralPage(Styler& styler, GeneralSettingsParts parts, const chordwell::ChordwellServices& recorders,
                         GeneralPageHooks hooks, QWidget* parent)
    : QWidget(parent),
      styler_(styler),
      defaults_(parts.defaults),
      settings_(std::make_unique<GeneralSettings>(std::move(parts))),
      hooks_(std::move(hooks)) {
    const SettingsPageFrame page = makeSettingsPageFrame(styler_, this);
    QVBoxLayout* outer = page.outer;
    scroll_ = page.scroll;
    QVBoxLayout* column = page.column;
    // As tall as its sections at the width it has: the captions' minimum
    // heights, each wrapped at its narrowest, would add some 400 px of bare
    // page below the last section.
    page.content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    buildApplication(section(column, tr("Application")));
    buildAppearance(section(column, tr("Appearance")));
    buildExcludedApps(section(column, tr("Excluded Apps")));
    buildDragToSnap(section(column, tr("Drag to Snap")));
    buildLayouts(section(column, tr("Layouts")));
    buildShortcuts(section(column, tr("Keyboard Shortcuts")), recorders);
    QWidget* importExport = section(column, tr("Import & Export"));
    // Without the hook, or when it returns null, the section keeps its heading and an empty box.
    if (hooks_.makeImportExportSection) {
        if (QWidget* made = hooks_.makeImportExportSection(importExport)) {
            // Inset like every other row of a box.
            styler_.apply(made, KitStyle::row);
            columnOf(importExport)->addWidget(made);
        }
    }
    buildSupport(section(column, tr("Support")));
    column->addStretch(1);

    QWidget* buttons = SettingsFooter::buttonRow(
        tr("Reset to Defaults").toStdString(), [this] { settings_->resetToDefaults(); });
    // The footer helper returns the whole row, so the button is looked up by type. findChild gives
    // a single match, so a second push button in that row would make the result ambiguous.
    reset_ = buttons->findChild<QPushButton*>();
    outer->addWidget(new SettingsFooter(footerHeight, buttons, this));

    // Comes after the build methods, since they make the labels it colours and fill
    // secondaryLabels_.
    restyleLabels();
    subscriptions_.push_back(styler_.subscribeRestyle([this] { restyleLabels(); }));
}

GeneralPage::~GeneralPage() {
    // The controls bound to the presenter's values go before it.
    subscriptions_.clear();
    // The marks are owned here but refer to title labels inside the scroll area, so they go before
    // those labels do.
    shortcutMarks_.clear();
    // Left to Qt, the child widgets would be deleted by the QWidget base destructor, after
    // settings_ is gone, while toggle rows still refer to its values.
    delete scroll_;
    scroll_ = nullptr;
}

void GeneralPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the page comes on screen, not when its window is restored.
    if (!event->spontaneous()) settings_->load();
}

// Sections appear in the order of the calls, and sectionTitles() reports them in that order. What
// is returned is the inner KitGroupBox, which columnOf relies on, not the holder that carries the
// heading.
QWidget* GeneralPage::section(QVBoxLayout* column, const QString& title) {
    auto* holder = new QWidget(column->parentWidget());
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    auto* heading = plainLabel(title, holder);
    styler_.apply(heading, KitStyle::sectionTitle);
    heading->setAccessibleName(title);
    sectionTitles_.push_back(heading);
    inner->addWidget(heading);
    auto* box = new KitGroupBox(styler_, holder);
    box->setAccessibleName(title);
    inner->addWidget(box);
    column->addWidget(holder);
    return box;
}

// The row is bound to the flag by reference, so the flag has to outlive it. The row is also noted
// in toggles_, where toggleRow finds it by its title; titles should therefore differ from one
// another.
ToggleRow* GeneralPage::addToggle(QVBoxLayout* box, const std::string& title, std::optional<std::string> caption,
                                  Published<bool>& flag) {
    auto* row = new ToggleRow(styler_, title, std::move(caption), flag, false, box->parentWidget());
    styler_.apply(row, KitStyle::row);
    box->addWidget(row);
    toggles_.push_back(row);
    return row;
}

// Needs an exact match and gives the first one, or null when no row has that title.
ToggleRow* GeneralPage::toggleRow(const std::string& title) const {
    for (ToggleRow* row : toggles_) {
        if (row->presenter().title() == title) return row;
    }
    return nullptr;
}

std::vector<QString> GeneralPage::sectionTitles() const {
    std::vector<QString> titles;
    for (const QLabel* label : sectionTitles_) titles.push_back(label->text());
    return titles;
}

QWidget* GeneralPage::buildApplication(QWidget* box) {
    QVBoxLayout* column = columnOf(box);
    GeneralSettings& s = *settings_;
    addToggle(column, "Start at login", std::nullopt, s.startAtLogin);
    // Why the switch went back, under it, where the click was.
    startAtLoginProblem_ = plainLabel(QString(), box);
    startAtLoginProblem_->setFont(Styler::font(11, kit::regularWeight));
    startAtLoginProblem_->setWordWrap(true);
    // Named by its text; what kind of line it is goes in the description.
    startAtLoginProblem_->setAccessibleDescription(tr("Error"));
    // Inset like a row, the banner's own fill inside the inset.
    startAtLoginBanner_ = new QWidget(box);
    styler_.apply(startAtLoginBanner_, KitStyle::row);
    auto* inset = new QVBoxLayout(startAtLoginBanner_);
    inset->setContentsMargins(0, 0, 0, 0);
    inset->addWidget(new KitBanner(styler_, defaults_, BannerStyle::error, std::nullopt, startAtLoginProblem_,
                                   startAtLoginBanner_));
    column->addWidget(startAtLoginBanner_);
    // Called once by hand so that the banner starts out hidden when there is no problem to show.
    showStartAtLoginProblem(s.startAtLoginProblem.get());
    subscriptions_.push_back(
        s.startAtLoginProblem.subscribe([this](const std::string& text) { showStartAtLoginProblem(text); }));
    column->addWidget(makeDivider(box));
    addToggle(column, "Window Snapping",
              "Snap windows using edges, corners, and shortcuts. Turn off if another program snaps your windows.",
              s.windowManagementEnabled);
    column->addWidget(makeDivider(box));
    showWindowMenu_ = addToggle(column, GeneralSettings::showWindowMenuTitle, GeneralSettings::showWindowMenuCaption,
                                s.showWindowMenu);
    // The switch depends on window snapping. The callback ignores the value it is given and asks
    // the presenter again, so the rule for disabling stays in one place.
    showWindowMenu_->setDisabled(s.showWindowMenuDisabled());
    subscriptions_.push_back(s.windowManagementEnabled.subscribe(
        [this](bool) { showWindowMenu_->setDisabled(settings_->showWindowMenuDisabled()); }));
    column->addWidget(makeDivider(box));
    addToggle(column, "Notifications", "Show brief messages for window actions and workspace restores.",
              s.toastsEnabled);
    column->addWidget(makeDivider(box));
    addToggle(column, "Auto-Restore on Display Changes",
              "Automatically restore your last workspace when the computer wakes, or when a display disconnects or "
              "reconnects.",
              s.autoRestoreOnWake);
    column->addWidget(makeDivider(box));
    addToggle(column, GeneralSettings::showSpaceLabelTitle, GeneralSettings::showSpaceLabelCaption, s.showSpaceLabel);
    column->addWidget(makeDivider(box));
    QHBoxLayout* updates = titledRow(styler_, column, box, std::nullopt);
    auto* line = plainLabel(tr(GeneralSettings::noUpdaterLine), box);
    line->setWordWrap(true);
    secondaryLabels_.push_back(line);
    updates->addWidget(line, 1);
    return box;
}

void GeneralPage::showStartAtLoginProblem(const std::string& text) {
    startAtLoginProblem_->setText(qText(text));
    // Hides the inset holder rather than just the label, so that no empty banner or gap is left in
    // the box.
    startAtLoginBanner_->setVisible(!text.empty());
}

QWidget* GeneralPage::buildAppearance(QWidget* box) {
    const SliderRow row =
        sliderRow(styler_, columnOf(box), box, tr("Background Translucency"),
                  tr("How see-through the command palette, toasts, and the Settings sidebar are."));
    translucency_ = row.slider;
    // The range comes before the value: a new slider runs from 0 to 99 and would cut position 255
    // down to 99.
    translucency_->setRange(0, translucencySteps);
    translucencyLabel_ = row.value;
    secondaryLabels_.push_back(translucencyLabel_);
    showTranslucency(settings_->translucency().get());
    // Position 255 becomes 0.255. The cast matters, since dividing whole numbers would give 0
    // everywhere below the last step.
    connect(translucency_, &QSlider::valueChanged, this,
            [this](int value) { settings_->setTranslucency(static_cast<double>(value) / translucencySteps); });
    subscriptions_.push_back(settings_->subscribeTranslucency([this](double value) { showTranslucency(value); }));
    return box;
}

void GeneralPage::showTranslucency(double value) {
    translucencyLabel_->setText(qText(GeneralSettings::percentageLabel(value)));
    // Infinity and NaN have no slider position, and rounding them to a whole number gives no
    // dependable result. The label has its text by now; the slider stays where it was.
    if (!std::isfinite(value)) return;
    const QSignalBlocker quiet(translucency_);
    // Rounded instead of cut off, so that a product a hair under 255 still gives position 255 and
    // not 254.
    translucency_->setValue(static_cast<int>(std::lround(value * translucencySteps)));
}

QWidget* GeneralPage::buildExcludedApps(QWidget* box) {
    QHBoxLayout* line = titledRow(styler_, columnOf(box), box,
                                  tr("Apps in this list are ignored during workspace capture and restore."));
    line->addWidget(plainLabel(tr("App Exclusions"), box));
    line->addStretch(1);
    manage_ = borderedButton(tr("Manage\u2026"), box);
    connect(manage_, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the button does nothing when no hook was given.
        if (hooks_.showExcludedApps) hooks_.showExcludedApps(this);
    });
    line->addWidget(manage_);
    return box;
}

QWidget* GeneralPage::buildDragToSnap(QWidget* box) {
    QVBoxLayout* column = columnOf(box);
    GeneralSettings& s = *settings_;
    addToggle(column, "Drag to snap", "Snap windows by dragging them to screen edges or corners.", s.dragToSnapEnabled);
    column->addWidget(makeDivider(box));
    QHBoxLayout* line = titledRow(styler_, column, box, tr("Hold this key while dragging to trigger snapping."));
    QLabel* modifierLabel = plainLabel(tr("Modifier key"), box);
    line->addWidget(modifierLabel);
    line->addStretch(1);
    modifierPicker_ = new QComboBox(box);
    // Assistive technologies on Linux name a closed box by its value; the
    // label is what says what it chooses.
    modifierLabel->setBuddy(modifierPicker_);
    modifierPicker_->setFixedWidth(sliderWidth);
    modifierPicker_->setAccessibleName(tr("Modifier key"));
    // Filled before the connection below: the first item added to an empty combo box becomes the
    // current one, and that change would otherwise be applied as the user's selection. An option's
    // place in the list is the index the presenter works with.
    for (const ModifierOption& option : GeneralSettings::modifierOptions()) modifierPicker_->addItem(qText(option.label));
    modifierPicker_->setCurrentIndex(s.selectedModifier().get());
    connect(modifierPicker_, &QComboBox::currentIndexChanged, this,
            [this](int index) { settings_->applyModifierSelection(index); });
    subscriptions_.push_back(s.subscribeSelectedModifier([this](int index) {
        // Showing the presenter's index must not call applyModifierSelection again.
        const QSignalBlocker quiet(modifierPicker_);
        modifierPicker_->setCurrentIndex(index);
    }));
    line->addWidget(modifierPicker_);
    column->addWidget(makeDivider(box));
    addToggle(column, conflictsTitle, conflictsCaption, s.avoidSystemConflicts);
    return box;
}

QWidget* GeneralPage::buildLayouts(QWidget* box) {
    QVBoxLayout* column = columnOf(box);
    GeneralSettings& s = *settings_;
    const SliderRow row = sliderRow(styler_, column, box, tr("Window Spacing"),
                                    tr("Gap between windows when snapping or applying a layout."));
    spacing_ = row.slider;
    // Set before showSpacing, since a value outside the slider's range is clamped to it.
    spacing_->setRange(0, static_cast<int>(GeneralSettings::maximumSpacing));
    spacing_->setSingleStep(1);
    // Qt's default page step is 10, which would jump over many of the whole-number spacings at
    // once.
    spacing_->setPageStep(1);
    spacingLabel_ = row.value;
    secondaryLabels_.push_back(spacingLabel_);
    showSpacing(s.layoutSpacing().get());
    connect(spacing_, &QSlider::valueChanged, this, [this](int value) { settings_->setLayoutSpacing(value); });
    subscriptions_.push_back(
        s.subscribeLayoutSpacing([this](double value) { showSpacing(value); }));

    column->addWidget(makeDivider(box));
    addToggle(column, "Layout Lock",
              "Keep tiled windows from a layout aligned as you resize them, with a one-click way to undo a change.",
              s.layoutLockEnabled);

    // One holder for what depends on Layout Lock, so that a single call shows or hides it all. Its
    // first divider is inside it too; otherwise a line would be left at the bottom of the box
    // while the details are hidden.
    layoutLockDetails_ = new QWidget(box);
    auto* details = new QVBoxLayout(layoutLockDetails_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    details->addWidget(makeDivider(layoutLockDetails_));
    addToggle(details, "Drag the gap between windows",
              "Grab the gap between tiled windows to resize both sides. Turn off to drag a window edge instead. "
              "Applies the next time a layout is applied.",
              s.dividerDragEnabled);
    details->addWidget(makeDivider(layoutLockDetails_));
    QHBoxLayout* learned = titledRow(styler_, details, layoutLockDetails_, std::nullopt);
    auto* learnedText = plainLabel(tr("Window sizes Quorvale has learned for apps that cannot shrink further."),
                                   layoutLockDetails_);
    styler_.apply(learnedText, KitStyle::caption);
    learned->addWidget(learnedText, 1);
    auto* resetLearned = borderedButton(tr("Reset learned sizes"), layoutLockDetails_);
    connect(resetLearned, &QPushButton::clicked, this, [this] { settings_->resetLearnedSizes(); });
    learned->addWidget(resetLearned);
    column->addWidget(layoutLockDetails_);
    // The present value sets the first state; the subscription below follows later changes.
    layoutLockDetails_->setVisible(s.layoutLockEnabled.get());
    subscriptions_.push_back(s.layoutLockEnabled.subscribe([this](bool on) { layoutLockDetails_->setVisible(on); }));
    return box;
}

void GeneralPage::showSpacing(double value) {
    spacingLabel_->setText(qText(GeneralSettings::spacingLabel(value)));
    if (!std::isfinite(value)) return;
    // The slider can't show fractions: 7.6 puts it at 8. With its signals on, that 8 would be sent
    // to setLayoutSpacing and replace the 7.6.
    const QSignalBlocker quiet(spacing_);
    spacing_->setValue(static_cast<int>(std::lround(value)));
}

QWidget* GeneralPage::buildShortcuts(QWidget* box, const chordwell::ChordwellServices& recorders) {
    QVBoxLayout* column = columnOf(box);
    bool first = true;
    for (const GeneralShortcutRow& row : GeneralSettings::shortcutRows()) {
        // Dividers stand between rows, so the first row gets none above it.
        if (!first) column->addWidget(makeDivider(box));
        first = false;
        QHBoxLayout* line = titledRow(styler_, column, box, qText(row.caption));
        QLabel* title = plainLabel(qText(row.title), box);
        line->addWidget(title, 1);
        // Stores the address of the row, so the list from shortcutRows() has to last as long as
        // the page; markShortcuts and shortcutTitle read through this pointer later.
        shortcutMarks_.push_back({&row, title, std::make_unique<UnavailableShortcutMark>(styler_, title, title)});
        auto* recorder = new QuorvaleChordwell(
            recorders, row.name,
            [this, title = row.title](const std::optional<Shortcut>&) { settings_->shortcutChanged(title); },
            box);
        recorder->setFixedWidth(recorderWidth);
        recorder->setSubject(row.title);
        line->addWidget(recorder);
    }
    // Gives the rows their first marks; later ones follow from shortcutsVersion, whose number
    // isn't used, only the fact that it changed.
    markShortcuts();
    subscriptions_.push_back(settings_->shortcutsVersion.subscribe([this](const std::uint64_t&) { markShortcuts(); }));
    return box;
}

void GeneralPage::markShortcuts() {
    // All rows are asked again, because the version doesn't tell which shortcut changed.
    for (ShortcutRowMark& entry : shortcutMarks_) entry.mark->show(settings_->shortcutProblem(*entry.row));
}

// Compares with the title in the row's data, not with the label's text, and gives null when none
// is equal.
QLabel* GeneralPage::shortcutTitle(const std::string& title) const {
    for (const ShortcutRowMark& entry : shortcutMarks_) {
        if (entry.row->title == title) return entry.title;
    }
    return nullptr;
}

QWidget* GeneralPage::buildSupport(QWidget* box) {
    QVBoxLayout* column = columnOf(box);
    QHBoxLayout* feedback = titledRow(styler_, column, box, tr("Open your mail app with a prefilled support message."));
    feedback->addWidget(plainLabel(tr("Send Feedback"), box));
    feedback->addStretch(1);
    contact_ = borderedButton(tr("Contact"), box);
    connect(contact_, &QPushButton::clicked, this, [this] {
        // As with the excluded apps, a hook that isn't set makes the button do nothing.
        if (hooks_.sendFeedback) hooks_.sendFeedback();
    });
    feedback->addWidget(contact_);
    column->addWidget(makeDivider(box));
    QHBoxLayout* tips = titledRow(styler_, column, box, std::nullopt);
    tips->addWidget(plainLabel(tr("Tips & Hints"), box));
    tips->addStretch(1);
    showAgain_ = borderedButton(tr("Show Again"), box);
    connect(showAgain_, &QPushButton::clicked, this, [this] { settings_->showTipsAgain(); });
    tips->addWidget(showAgain_);
    return box;
}

// Runs once after building and again at each restyle. A label has to be in secondaryLabels_ to get
// the secondary colour and the value font; one added after construction would wait for the next
// restyle. The start-at-login text is handled apart, as it takes the primary colour.
void GeneralPage::restyleLabels() {
    setTextColor(startAtLoginProblem_, styler_.color(KitToken::textPrimary));
    const QColor secondary = styler_.color(KitToken::textSecondary);
    for (QLabel* label : secondaryLabels_) {
        label->setFont(Styler::font(valueLabelPixelSize, kit::regularWeight));
        // Changes one colour in a copy of the label's own palette, so its other colours stay as
        // they are.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary);
        label->setPalette(palette);
    }
}

}  // namespace quorvale
