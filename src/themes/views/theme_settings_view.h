// The Themes settings page: the header with the arrangement switch and Import Theme…, the filter, and the theme cards.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/published.h"
#include "settings/themes_settings_page.h"

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quorvale {

class ContentUnavailableView;
class SettingsSearchBar;
class Styler;
class ThemeCard;

// Cards in as many columns as the width holds at their smallest, each
// column widened up to its largest, with fixed gaps; the cards are centred
// in their columns. Its height follows its width.
class AdaptiveCardGrid final : public QWidget {
public:
    AdaptiveCardGrid(int minimumColumn, int maximumColumn, int spacing, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    // How many columns a width holds; at least one.
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    // The rows' height at `width`; `place`, when given, gets each card with
    // its rectangle there.
    int walkRows(int width, const std::function<void(QWidget*, const QRect&)>& place) const;

    int minimumColumn_;
    int maximumColumn_;
    int spacing_;
    std::vector<QWidget*> cards_;
};

// Builds the cards again whenever the store's themes or applied theme, the
// appearance, the filter or the arrangement changes. The delete confirmation
// is a window-modal dialog over the settings window.
class ThemesSettingsView final : public QWidget {
public:
    ThemesSettingsView(Styler& styler, ThemesSettingsPageParts parts, QWidget* parent = nullptr);
    ~ThemesSettingsView() override;

    ThemesSettingsPage& page() { return *page_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QToolButton* styleButton() const { return styleButton_; }
    QPushButton* importButton() const { return import_; }
    SettingsSearchBar* searchBar() const { return searchBar_; }
    // Null while cards are shown.
    ContentUnavailableView* noResults() const { return noResults_; }
    AdaptiveCardGrid* grid() const { return grid_; }
    const std::vector<ThemeCard*>& cards() const { return cards_; }
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }

private:
    void rebuild();
    void showStyleButton();
    void showDeleteConfirmation();

    Styler& styler_;
    std::unique_ptr<ThemesSettingsPage> page_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QToolButton* styleButton_ = nullptr;
    QPushButton* import_ = nullptr;
    SettingsSearchBar* searchBar_ = nullptr;
    QWidget* content_ = nullptr;
    ContentUnavailableView* noResults_ = nullptr;
    AdaptiveCardGrid* grid_ = nullptr;
    std::vector<ThemeCard*> cards_;
    QPointer<QMessageBox> deleteConfirmation_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace quorvale
