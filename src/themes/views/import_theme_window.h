// The theme import window: its content over the import sheet, and the controller that keeps the program's one import window.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/published.h"
#include "themes/import_theme_sheet.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvale {

class Appearance;
class ClipboardReader;
class KitBanner;
class ModalFooter;
class Scheduler;
class Screens;
class Styler;
class ThemeManager;
class UserDefaults;
class WidgetSecondaryWindow;

// The window's content, 680 × 440: the usage banner with Copy Prompt (or
// the last save's error, or a refused paste's, in its place), the JSON
// editor beside the live preview, and the footer with Cancel and Import or
// Save. The editor writes the sheet at every keystroke and the button
// follows it; the preview and caption follow the sheet's reading of it.
// The editor refuses a paste or drop past the sheet's limit whole; text
// too long to show is kept by the sheet, and the editor, read-only, shows
// the sheet's notice in its place. Its pastes read `clipboard`, which must
// outlive the view.
// Escape cancels wherever the focus is in the window; Return saves unless
// the editor takes it for a new line or a button has the focus, which it
// presses. Colours come from the styler, so a
// theme change restyles it at once.
class ImportThemeSheetView final : public QWidget {
public:
    static constexpr int contentWidth = 680;
    static constexpr int contentHeight = 440;
    static constexpr int previewColumnWidth = 260;

    ImportThemeSheetView(Styler& styler, UserDefaults& defaults, ClipboardReader& clipboard,
                         std::unique_ptr<ImportThemeSheet> sheet, QWidget* parent = nullptr);

    ImportThemeSheet& sheet() { return *sheet_; }
    QPlainTextEdit* editor() const { return editor_; }
    KitBanner* usageBanner() const { return usage_; }
    QPushButton* copyButton() const { return copy_; }
    KitBanner* errorBanner() const { return error_; }
    QLabel* errorLabel() const { return errorText_; }
    QWidget* mockup() const;
    QLabel* caption() const { return caption_; }
    QPushButton* cancelButton() const;
    QPushButton* saveButton() const;

private:
    class Mockup;

    QWidget* buildBanners();
    QWidget* buildEditorColumn();
    QWidget* buildPreviewColumn();
    void showText();
    void showError();
    void showPreview();
    void restyle();

    Styler& styler_;
    UserDefaults& defaults_;
    ClipboardReader& clipboard_;
    std::unique_ptr<ImportThemeSheet> sheet_;
    KitBanner* usage_ = nullptr;
    QLabel* usageText_ = nullptr;
    QPushButton* copy_ = nullptr;
    KitBanner* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    std::vector<QLabel*> titles_;
    QWidget* editorBox_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QWidget* previewBox_ = nullptr;
    Mockup* mockup_ = nullptr;
    QLabel* caption_ = nullptr;
    ModalFooter* footer_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

// What the import window is built over. Every reference must outlive the
// controller.
struct ImportThemeWindowParts {
    Styler& styler;
    ThemeManager& themes;
    Scheduler& scheduler;
    const Appearance& appearance;
    // Where the usage banner's dismissal is kept.
    UserDefaults& defaults;
    // Where the window is centred when it is made.
    const Screens& screens;
    // The program's window chrome around a top-level widget (the window
    // factory's), which keeps its native window between showings.
    std::function<std::shared_ptr<WidgetSecondaryWindow>(QWidget*)> makeWindow;
    // Replaces what the clipboard holds with plain text.
    std::function<void(std::string)> writeClipboard;
    // What the editor's pastes read.
    ClipboardReader& readClipboard;
};

// One import window for the program, shared by the Themes page: made at the
// first show and centred then, kept when closed and reused by every later
// show where it last stood. Main thread only.
class ImportThemeWindowController {
public:
    explicit ImportThemeWindowController(ImportThemeWindowParts parts);
    ~ImportThemeWindowController();
    ImportThemeWindowController(const ImportThemeWindowController&) = delete;
    ImportThemeWindowController& operator=(const ImportThemeWindowController&) = delete;

    // Shows the window, titled "Import Theme" for an import (no theme) or
    // "Edit Theme" for the edit of `editing`, with a fresh sheet: whatever
    // the last one held (unsaved text, an error, "Copied") is gone. Brings
    // the window to the front with the keyboard focus.
    void show(std::optional<ThemeDefinition> editing);

    // The window, none before the first show.
    QWidget* window() const { return frame_; }
    // The sheet shown now, none before the first show.
    ImportThemeSheetView* sheetView() const { return sheet_; }

private:
    ImportThemeWindowParts parts_;
    std::shared_ptr<WidgetSecondaryWindow> window_;
    QPointer<QWidget> frame_;
    QPointer<ImportThemeSheetView> sheet_;
};

}  // namespace quorvale
