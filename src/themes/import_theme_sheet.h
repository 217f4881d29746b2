// The theme import window's content: the pasted JSON, its live preview and caption, copying the design prompt, and saving through the theme store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/published.h"
#include "platform/scheduler.h"
#include "platform/text_limit.h"
#include "themes/theme_definition.h"
#include "themes/theme_manager.h"

namespace quorvale {

class Appearance;

// What the preview shows for the text as it stands, from one reading of it.
struct ImportThemePreview {
    // The theme the text describes: a name and at least one variant,
    // colours unchecked; none otherwise.
    std::optional<ThemeDefinition> theme;
    // The line under the preview: the theme's name (or "Untitled theme"),
    // with what appearance it needs when it has no variant for the current
    // one; "No theme yet" without a theme.
    std::string caption;

    // Drawn grey and half transparent: there is no theme to show.
    bool isGrey() const { return !theme; }
    // What the mock-up shows: the theme, else the default theme (grey).
    const ThemeDefinition& mockupTheme() const { return theme ? *theme : ThemeDefinition::defaultTheme(); }
};

// What the sheet works over. Every reference must outlive the sheet.
struct ImportThemeSheetParts {
    ThemeManager& themes;
    // Light or dark now: what the caption says a theme needs.
    const Appearance& appearance;
    // Replaces what the clipboard holds with this plain text.
    std::function<void(std::string)> writeClipboard;
    // Where the text is read for the preview: after a pause, off the main thread.
    Scheduler& scheduler;
};

// One showing of the import window, for a new theme or for the edit of an
// imported one. Its state is published for the window, which writes
// `jsonText` at every keystroke. The previewed theme follows the text once
// typing pauses for previewPause (the text it opens with, at once), read on
// a background task, so that a pasted megabyte never holds the main thread;
// a reading of text that has changed since is dropped. Everything else is derived from the text afresh
// on each read. Nothing reaches the store before save().
//
// Main thread only (the reading hands its result back there).
class ImportThemeSheet {
public:
    static constexpr const char* importTitle = "Import Theme";
    static constexpr const char* editTitle = "Edit Theme";
    static constexpr const char* importButtonTitle = "Import";
    static constexpr const char* saveButtonTitle = "Save";
    static constexpr const char* copyPromptTitle = "Copy Prompt";
    static constexpr const char* copiedTitle = "Copied";
    static constexpr const char* usageText =
        "Copy the prompt, give it to an AI assistant, and add a sentence about the look you want.";
    static constexpr const char* editorTitle = "Theme JSON";
    static constexpr const char* editorPlaceholder = "Paste the LLM's response here\u2026";
    static constexpr const char* previewTitle = "Preview";
    static constexpr const char* noThemeCaption = "No theme yet";
    static constexpr const char* untitledCaption = "Untitled theme";
    static constexpr const char* notTextMessage = "Couldn't read that as text.";
    // The id the previewed theme goes by; it is never stored.
    static constexpr const char* previewThemeID = "preview";
    // How long the text must rest before the preview reads it.
    static constexpr Duration previewPause = std::chrono::milliseconds(250);
    // The most the editor holds: what a theme file may hold.
    static constexpr TextLimit textLimit{ThemeManager::maxThemeFileBytes, TextLimit::Unit::bytes};
    // The most the editor shows: text up to it is laid out within a few
    // milliseconds, and a theme takes a few KiB (the prompt asking for one,
    // under 5). Longer text is kept and imported as it stands, unshown.
    static constexpr std::size_t shownTextLimit = 16 * 1024;

    // `editing`: the imported theme to edit, whose JSON fills the editor;
    // none for an import, which starts empty.
    ImportThemeSheet(ImportThemeSheetParts parts, std::optional<ThemeDefinition> editing);
    ~ImportThemeSheet();
    ImportThemeSheet(const ImportThemeSheet&) = delete;
    ImportThemeSheet& operator=(const ImportThemeSheet&) = delete;

    // The editor's text, as typed.
    Published<std::string> jsonText;
    // Why the last save failed. Once shown it follows the text: each
    // reading of changed text says what is wrong with it now, or clears it.
    Published<std::optional<std::string>> errorMessage;
    // The prompt went to the clipboard during this showing.
    Published<bool> didCopyPrompt{false};
    // The theme the text described when it was last read: a name and at
    // least one variant, colours unchecked; none otherwise.
    Published<std::optional<ThemeDefinition>> previewedTheme;

    const std::optional<ThemeDefinition>& editingTheme() const { return editing_; }
    const ImportThemeSheetParts& parts() const { return parts_; }

    // "Import Theme" or "Edit Theme": the window's title.
    std::string windowTitle() const;
    // "Import" or "Save".
    std::string saveTitle() const;
    // The text is blank: nothing but white space and line breaks.
    bool isSaveDisabled() const;
    // "Copy Prompt", or "Copied" once copied.
    std::string copyButtonTitle() const;
    // What the editor shows in place of text longer than shownTextLimit,
    // "1.2 MB of text, too long to show here. Import reads it as it stands;
    // Cancel to start again."; none for text it shows.
    std::optional<std::string> unshownNotice() const;

    // The preview of the text as last read (previewedTheme).
    ImportThemePreview preview() const;
    // "Light" or "Dark" when `theme` has no variant of its own for the
    // current appearance (the one it has); none when it has.
    std::optional<std::string> neededModeName(const ThemeDefinition& theme) const;

    // Whether the editor may take a paste or drop that would leave it
    // `bytes` long; when not, errorMessage says why (textLimit's refusal)
    // and the editor keeps its text.
    bool admitsText(std::size_t bytes);
    // A paste went nowhere, for `why`: errorMessage says so, and the editor
    // keeps its text.
    void refusePaste(const std::string& why);
    // Puts the design prompt over the built-in themes on the clipboard.
    void copyPrompt();
    // Imports the text as a new theme, or replaces the edited one with it
    // (keeping its id); the store selects it and the window closes. A
    // refusal or a failed write keeps the window and the text and shows why.
    void save();
    // Closes the window without saving.
    void cancel();
    // What closes the window; set by whoever shows the sheet.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

    // An imported theme as the editor's text: its name and variants,
    // pretty-printed with sorted keys; empty when it cannot be written.
    static std::string prefillJSON(const ThemeDefinition& theme);

    // The theme `text` describes, as previewedTheme holds it. Any thread.
    static std::optional<ThemeDefinition> readPreviewTheme(const std::string& text);
    // What a save of `text` would say is wrong with it before writing
    // anything; none when it would import. Any thread.
    static std::optional<std::string> problemOf(const std::string& text);

private:
    // What a background reading hands back to: gone with the sheet, and
    // numbering the texts so that only the newest one's reading is shown.
    struct Reading {
        ImportThemeSheet* sheet;
        std::uint64_t latest = 0;
    };

    void readAfterPause();
    void readInBackground(std::uint64_t generation);
    void dismiss();

    ImportThemeSheetParts parts_;
    std::optional<ThemeDefinition> editing_;
    std::function<void()> dismiss_;
    std::shared_ptr<Reading> reading_;
    TimerHandle pause_;
    Subscription textWatch_;
};

}  // namespace quorvale
