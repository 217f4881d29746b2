// The settings window: the sidebar of pages beside the selected page, its animated page switch and its title.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/published.h"
#include "settings/settings_window.h"
#include "ui/views/lazy_items.h"

namespace quorvale {

class SettingsPageSwitchCover;
class SettingsSidebar;
class Styler;

// Builds one page of the window into `parent`.
using SettingsPageFactory = std::function<QWidget*(QWidget* parent)>;
// The pages the program has, by page id. A listed page without an entry
// shows that it is not available yet.
using SettingsPageTable = std::map<std::string, SettingsPageFactory>;

// 800 × 550, fixed: the 180-wide sidebar (see SettingsSidebar) and the
// detail pane, on the theme's window background, showing the selected
// page. A page is built anew through the table each time it is selected,
// so each visit starts afresh. A switch down the list brings the new page
// up from 10 below while the old one rises 10 and fades; a switch up the
// list goes the other way; both with the page-change spring, as a plain
// cross-fade under reduce motion, and at once while the window is hidden.
// A selection that names no listed page shows an empty pane.
//
// The title follows the selected page. Each showing runs the window's
// appearance (window management read again, the selection made valid,
// the title set), and so does a title set from outside while it shows (the
// window manager titles it "Settings" before each showing).
//
// Main thread only; the defaults, notification centre and styler must
// outlive it.
class SettingsWindowView final : public QWidget {
public:
    static constexpr int windowWidth = 800;
    static constexpr int windowHeight = 550;

    SettingsWindowView(SettingsWindowParts parts, Styler& styler, SettingsPageTable pages, QWidget* parent = nullptr);
    ~SettingsWindowView() override;

    SettingsWindow& presenter() { return *presenter_; }
    SettingsSidebar* sidebar() const { return sidebar_; }
    // The page shown (the page arriving, during a switch).
    QWidget* currentPage() const { return page_.data(); }
    // The running page switch, or null.
    QVariantAnimation* pageTransition() const { return transition_.data(); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(const std::string& id, bool animated);
    // Gives the keyboard focus to the shown page's first Tab stop.
    void focusPageStart();
    QWidget* buildPage(const std::string& id);
    void retire(QWidget* page);
    // Ends a switch: the old page goes, and the pictures drawn over the
    // new one with it.
    void endSwitch();
    void restyle();

    Styler& styler_;
    SettingsPageTable pages_;
    std::unique_ptr<SettingsWindow> presenter_;
    SettingsSidebar* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QWidget> leaving_;
    QPointer<SettingsPageSwitchCover> cover_;
    double switchProgress_ = 0;
    QPointer<QVariantAnimation> transition_;
    // The arriving page's rows, held from the click's turn until the
    // leaving page's picture is taken.
    std::unique_ptr<LazyItems::Hold> rowsHeld_;
    Subscription selectionChanges_;
    Subscription listChanges_;
    Subscription titleChanges_;
    Subscription restyled_;
};

}  // namespace quorvale
