// The General page of the settings window: eight titled sections in a scrolling column over the
// "Reset to Defaults" footer.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/published.h"
#include "settings/general/general_settings.h"
#include "shortcuts/chordwell/views/chordwell_view.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace quorvale {

class Styler;
class ToggleRow;
class UserDefaults;
class UnavailableShortcutMark;

// What other parts of the settings window put on this page.
struct GeneralPageHooks {
    // The Import & Export section's content, made once with the page.
    std::function<QWidget*(QWidget* parent)> makeImportExportSection;
    // Opens the excluded-apps sheet over `parent`.
    std::function<void(QWidget* parent)> showExcludedApps;
    // Opens the feedback mail.
    std::function<void()> sendFeedback;
};

// The General page: Application, Appearance, Excluded Apps, Drag to Snap,
// Layouts, Keyboard Shortcuts, Import & Export and Support, each a section
// title over a rounded group box, in a vertical scroll area, with "Reset to
// Defaults" in the footer below it. Every control hands its change to the
// page's presenter at once; the controls follow the presenter, so a reset
// or an import shows without rebuilding the page. Each time the page comes
// on screen the presenter loads what is stored.
class GeneralPage final : public QWidget {
public:
    static constexpr int footerHeight = 60;
    static constexpr int recorderWidth = 150;

    GeneralPage(Styler& styler, GeneralSettingsParts parts, const chordwell::ChordwellServices& recorders,
                GeneralPageHooks hooks, QWidget* parent = nullptr);
    ~GeneralPage() override;

    GeneralSettings& settings() { return *settings_; }

    // For tests: the switch row titled `title`, or null.
    ToggleRow* toggleRow(const std::string& title) const;
    QScrollArea* scrollArea() const { return scroll_; }
    QSlider* translucencySlider() const { return translucency_; }
    QLabel* translucencyLabel() const { return translucencyLabel_; }
    QSlider* spacingSlider() const { return spacing_; }
    QLabel* spacingLabel() const { return spacingLabel_; }
    QComboBox* modifierPicker() const { return modifierPicker_; }
    QWidget* layoutLockDetails() const { return layoutLockDetails_; }
    QPushButton* manageButton() const { return manage_; }
    QPushButton* contactButton() const { return contact_; }
    QPushButton* showAgainButton() const { return showAgain_; }
    QPushButton* resetButton() const { return reset_; }
    // The line under "Start at login" that says why it went back; shown
    // only then.
    QWidget* startAtLoginBanner() const { return startAtLoginBanner_; }
    QLabel* startAtLoginProblem() const { return startAtLoginProblem_; }
    // For tests: the title of the shortcut row titled `title`, or null.
    QLabel* shortcutTitle(const std::string& title) const;
    // The section titles, in order.
    std::vector<QString> sectionTitles() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* section(QVBoxLayout* column, const QString& title);
    ToggleRow* addToggle(QVBoxLayout* box, const std::string& title, std::optional<std::string> caption,
                         Published<bool>& flag);
    QWidget* buildApplication(QWidget* box);
    QWidget* buildAppearance(QWidget* box);
    QWidget* buildExcludedApps(QWidget* box);
    QWidget* buildDragToSnap(QWidget* box);
    QWidget* buildLayouts(QWidget* box);
    QWidget* buildShortcuts(QWidget* box, const chordwell::ChordwellServices& recorders);
    QWidget* buildSupport(QWidget* box);
    // Marks each shortcut row whose combination does not work, as it is now.
    void markShortcuts();
    void showStartAtLoginProblem(const std::string& text);
    void showTranslucency(double value);
    void showSpacing(double value);
    void restyleLabels();

    Styler& styler_;
    UserDefaults& defaults_;
    std::unique_ptr<GeneralSettings> settings_;
    GeneralPageHooks hooks_;
    QScrollArea* scroll_ = nullptr;
    std::vector<ToggleRow*> toggles_;
    std::vector<QLabel*> sectionTitles_;
    std::vector<QLabel*> secondaryLabels_;
    QSlider* translucency_ = nullptr;
    QLabel* translucencyLabel_ = nullptr;
    QSlider* spacing_ = nullptr;
    QLabel* spacingLabel_ = nullptr;
    QComboBox* modifierPicker_ = nullptr;
    QWidget* layoutLockDetails_ = nullptr;
    ToggleRow* showWindowMenu_ = nullptr;
    QWidget* startAtLoginBanner_ = nullptr;
    QLabel* startAtLoginProblem_ = nullptr;
    QPushButton* manage_ = nullptr;
    QPushButton* contact_ = nullptr;
    QPushButton* showAgain_ = nullptr;
    QPushButton* reset_ = nullptr;
    struct ShortcutRowMark {
        const GeneralShortcutRow* row;
        QLabel* title;
        std::unique_ptr<UnavailableShortcutMark> mark;
    };
    std::vector<ShortcutRowMark> shortcutMarks_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
