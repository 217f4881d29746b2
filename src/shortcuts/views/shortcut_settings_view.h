// The Snaps settings page: its rows and cards of window shortcuts, the filter, list or grid, Clear All, Reset to Defaults and the notice of shortcuts it cannot hold.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/published.h"
#include "shortcuts/chordwell/views/chordwell_view.h"
#include "shortcuts/shortcut_settings_page.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvale {

class KitBanner;
class PlayCircleButton;
class QuorvaleChordwell;
class SettingsSearchBar;
class Styler;
class ThemeColorService;
class UnavailableShortcutMark;

// What a card shows above its title: the picture of where the action puts
// the window, 140 px high.
QWidget* makeShortcutPreview(ThemeColorService& colors, const std::string& action, QWidget* parent);

// One list row: the key-combination tile, the title, the recorder and the
// try-it button. A row whose combination another program holds, or the
// keyboard cannot type, shows a faded tile and title and says why in its
// tooltip.
class ShortcutSettingsRowView final : public QWidget {
public:
    static constexpr int recorderWidth = 150;

    ShortcutSettingsRowView(Styler& styler, ThemeColorService& colors, const chordwell::ChordwellServices& recorders,
                            const ShortcutSettingsPage& page, const ShortcutSettingsEntry& entry,
                            QWidget* parent = nullptr);
    ~ShortcutSettingsRowView() override;

    QuorvaleChordwell* recorder() const { return recorder_; }
    PlayCircleButton* tryItButton() const { return tryIt_; }
    bool showsUnavailable() const { return unavailable_; }

private:
    QuorvaleChordwell* recorder_;
    PlayCircleButton* tryIt_;
    bool unavailable_ = false;
    std::unique_ptr<UnavailableShortcutMark> mark_;
};

// One grid card: the preview, the title, a divider, the recorder and the
// try-it button. Recording on a card binds every shortcut afresh.
class ShortcutSettingsCardView final : public QWidget {
public:
    static constexpr int previewHeight = 140;

    ShortcutSettingsCardView(Styler& styler, ThemeColorService& colors, const chordwell::ChordwellServices& recorders,
                             const ShortcutSettingsPage& page, const ShortcutSettingsEntry& entry,
                             std::function<void()> onChange, QWidget* parent = nullptr);
    ~ShortcutSettingsCardView() override;

    QuorvaleChordwell* recorder() const { return recorder_; }
    PlayCircleButton* tryItButton() const { return tryIt_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Styler& styler_;
    QuorvaleChordwell* recorder_;
    PlayCircleButton* tryIt_;
    Subscription restyled_;
};

// The page: the "Snaps" header with the list/grid switch, the filter, the
// notice, the groups (or "No Results"), and Clear All and Reset to Defaults
// in the footer. The groups are built again when the filter or the style
// changes.
class ShortcutSettingsView final : public QWidget {
public:
    static constexpr int footerHeight = 60;

    ShortcutSettingsView(Styler& styler, ThemeColorService& colors, ShortcutSettingsPageParts parts,
                         const chordwell::ChordwellServices& recorders, QWidget* parent = nullptr);
    ~ShortcutSettingsView() override;

    ShortcutSettingsPage& page() { return *page_; }
    QToolButton* styleButton() const { return styleButton_; }
    SettingsSearchBar* searchBar() const { return searchBar_; }
    KitBanner* notice() const { return notice_; }
    QLabel* noticeText() const { return noticeText_; }
    QPushButton* clearAllButton() const { return clearAll_; }
    QPushButton* resetButton() const { return reset_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // For tests: what the content shows now.
    const std::vector<ShortcutSettingsRowView*>& rows() const { return rows_; }
    const std::vector<ShortcutSettingsCardView*>& cards() const { return cards_; }
    const std::vector<QString>& groupTitles() const { return groupTitles_; }

private:
    void rebuildGroups();
    void showStyleButton();
    void showNotice();

    Styler& styler_;
    ThemeColorService& colors_;
    chordwell::ChordwellServices recorders_;
    std::function<void()> reloadShortcuts_;
    std::unique_ptr<ShortcutSettingsPage> page_;
    QScrollArea* scroll_ = nullptr;
    QToolButton* styleButton_ = nullptr;
    SettingsSearchBar* searchBar_ = nullptr;
    KitBanner* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QWidget* groups_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::vector<ShortcutSettingsRowView*> rows_;
    std::vector<ShortcutSettingsCardView*> cards_;
    std::vector<QString> groupTitles_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
