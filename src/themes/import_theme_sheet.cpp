// The import sheet's derived values, the prompt copy and saving through the store.
#include "themes/import_theme_sheet.h"

#include <memory>
#include <system_error>
#include <utility>

#include "platform/appearance.h"
#include "platform/text.h"
#include "themes/custom_theme_import.h"
#include "themes/theme_design_prompt.h"
#include "themes/theme_manager.h"

namespace quorvale {

ImportThemeSheet::ImportThemeSheet(ImportThemeSheetParts parts, std::optional<ThemeDefinition> editing)
    : jsonText(editing ? prefillJSON(*editing) : std::string()), parts_(std::move(parts)),
      editing_(std::move(editing)), reading_(std::make_shared<Reading>(Reading{this})) {
    textWatch_ = jsonText.subscribe([this](const std::string&) { readAfterPause(); });
    // Nobody is typing yet: the theme being edited is shown as soon as it is read.
    if (!jsonText->empty()) readInBackground(++reading_->latest);
}

ImportThemeSheet::~ImportThemeSheet() { pause_.cancel(); }

std::string ImportThemeSheet::windowTitle() const { return editing_ ? editTitle : importTitle; }

std::string ImportThemeSheet::saveTitle() const { return editing_ ? saveButtonTitle : importButtonTitle; }

bool ImportThemeSheet::isSaveDisabled() const {
    // Asked at every keystroke, of up to a megabyte: text that starts, after
    // ASCII blanks, with a visible ASCII character is answered without
    // reading the rest.
    const std::string& typed = *jsonText;
    const auto first = typed.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string::npos) return true;
    if (static_cast<unsigned char>(typed[first]) < 0x80) return false;
    return text::trimmed(typed).empty();
}

std::string ImportThemeSheet::copyButtonTitle() const { return *didCopyPrompt ? copiedTitle : copyPromptTitle; }

std::optional<std::string> ImportThemeSheet::unshownNotice() const {
    if (jsonText->size() <= shownTextLimit) return std::nullopt;
    return byteSizeText(jsonText->size()) + " of text, too long to show here. " + saveTitle() +
           " reads it as it stands; Cancel to start again.";
}

std::optional<ThemeDefinition> ImportThemeSheet::readPreviewTheme(const std::string& typed) {
    if (!text::isValidUTF8(typed)) return std::nullopt;
    const std::string trimmed = text::trimmed(typed);
    if (trimmed.empty()) return std::nullopt;
    std::optional<CustomThemeImport> decoded = CustomThemeImport::decode(trimmed);
    if (!decoded || (!decoded->light && !decoded->dark)) return std::nullopt;
    ThemeDefinition theme;
    theme.schemaVersion = 1;
    theme.id = previewThemeID;
    theme.name = std::move(decoded->name);
    theme.source = ThemeSource::imported;
    theme.useVibrancy = true;
    theme.light = std::move(decoded->light);
    theme.dark = std::move(decoded->dark);
    return theme;
}

std::optional<std::string> ImportThemeSheet::problemOf(const std::string& text) {
    if (!text::isValidUTF8(text)) return std::string(notTextMessage);
    try {
        CustomThemeImport::makeTheme(text);
    } catch (const ThemeImportError& error) {
        return error.localizedDescription();
    }
    return std::nullopt;
}

void ImportThemeSheet::readAfterPause() {
    // The text as it stands has not been read; whatever reading is under
    // way is of older text.
    ++reading_->latest;
    pause_.cancel();
    pause_ = parts_.scheduler.postAfter(previewPause, [this] { readInBackground(reading_->latest); });
}

void ImportThemeSheet::readInBackground(std::uint64_t generation) {
    Scheduler& scheduler = parts_.scheduler;
    scheduler.runInBackground(
        [&scheduler, text = *jsonText, generation, reading = std::weak_ptr<Reading>(reading_)] {
            auto theme = std::make_shared<std::optional<ThemeDefinition>>(readPreviewTheme(text));
            std::optional<std::string> problem = problemOf(text);
            scheduler.post([reading, generation, theme, problem = std::move(problem)] {
                const std::shared_ptr<Reading> current = reading.lock();
                if (!current || current->latest != generation) return;
                ImportThemeSheet& sheet = *current->sheet;
                sheet.previewedTheme.set(std::move(*theme));
                // An error said of older text would stand against text that
                // may import now; none is shown before a save asked.
                if (sheet.errorMessage->has_value() && *sheet.errorMessage != problem) sheet.errorMessage.set(problem);
            });
        },
        "theme preview reading");
}

ImportThemePreview ImportThemeSheet::preview() const {
    ImportThemePreview shown{*previewedTheme, noThemeCaption};
    if (!shown.theme) return shown;
    std::string name = text::trimmed(shown.theme->name);
    if (name.empty()) name = untitledCaption;
    // The desktop calls its light and dark looks styles.
    const std::optional<std::string> needed = neededModeName(*shown.theme);
    shown.caption = needed ? name + " (needs " + *needed + " style)" : std::move(name);
    return shown;
}

std::optional<std::string> ImportThemeSheet::neededModeName(const ThemeDefinition& theme) const {
    if (theme.hasVariant(parts_.appearance.isDark())) return std::nullopt;
    return theme.dark ? "Dark" : "Light";
}

void ImportThemeSheet::refusePaste(const std::string& why) { errorMessage.set(why); }

bool ImportThemeSheet::admitsText(std::size_t bytes) {
    if (textLimit.admits(bytes)) return true;
    errorMessage.set(textLimit.refusal(bytes));
    return false;
}

void ImportThemeSheet::copyPrompt() {
    if (parts_.writeClipboard) parts_.writeClipboard(builtInThemeDesignPrompt());
    didCopyPrompt.set(true);
}

void ImportThemeSheet::save() {
    errorMessage.set(std::nullopt);
    const std::string typed = *jsonText;
    if (!text::isValidUTF8(typed)) {
        errorMessage.set(std::string(notTextMessage));
        return;
    }
    try {
        if (editing_) {
            parts_.themes.updateImportedTheme(*editing_, typed);
        } else {
            parts_.themes.importTheme(typed);
        }
    } catch (const ThemeImportError& error) {
        errorMessage.set(error.localizedDescription());
        return;
    } catch (const std::system_error& error) {
        // The themes folder or the file could not be written.
        errorMessage.set(std::string(error.what()));
        return;
    }
    dismiss();
}

void ImportThemeSheet::cancel() { dismiss(); }

void ImportThemeSheet::dismiss() {
    if (dismiss_) dismiss_();
}

std::string ImportThemeSheet::prefillJSON(const ThemeDefinition& theme) {
    const CustomThemeImport import{theme.name, theme.light, theme.dark};
    try {
        // nlohmann keeps object keys sorted.
        return Json(import).dump(2);
    } catch (const nlohmann::json::type_error&) {
        // A name or colour that is not UTF-8 has no JSON text.
        return {};
    }
}

}  // namespace quorvale
