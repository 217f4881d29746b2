// The import window's wiring: typing reaches the sheet and the preview follows, a paste reads the platform's
// clipboard and goes in when it answers, one at a time, a paste past the limit is refused whole, Import saves and
// closes, a refusal takes the usage banner's place and names a colour no theme has, Escape closes only the window it
// reaches, and the controller keeps one window, in the styler's colours at every showing.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "shell/views/qt_window_factory.h"
#include "ui/views/kit_banner_view.h"
#include "ui/views/qt_text.h"
#include "views/fixtures/import_theme_samples.h"
#include "views/kit_rig.h"

namespace quorvale::testing {
namespace {

// How many of the widget's pixels, as drawn, are exactly `rgb`.
int pixelsOf(QWidget* widget, QRgb rgb) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFFu) == (rgb & 0xFFFFFFu) ? 1 : 0;
    }
    return count;
}

void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window of the program's own that keeps the keys it is given.
class KeyRecorder final : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST(ImportThemeSheetViewTest, TypedTextReachesTheSheetAndThePreviewCaptionAndButtonFollow) {
    ViewRig rig;
    auto view = makeImportThemeSheetView(rig);
    EXPECT_EQ(view->editor()->placeholderText(), "Paste the LLM's response here\u2026");
    EXPECT_EQ(view->saveButton()->text(), "Import");
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->caption()->text(), "No theme yet");
    EXPECT_EQ(pixelsOf(view->mockup(), qRgb(0x14, 0x21, 0x2B)), 0);

    // Return in the editor is a new line, never a save.
    typeText(view->editor(), " ");
    pressKey(view->editor(), Qt::Key_Return);
    typeText(view->editor(), " ");
    EXPECT_EQ(*view->sheet().jsonText, " \n ");
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->sheet().errorMessage->has_value());

    view->editor()->clear();
    typeText(view->editor(), QString::fromStdString(sampleDarkThemeJSON));
    EXPECT_EQ(*view->sheet().jsonText, sampleDarkThemeJSON);
    EXPECT_TRUE(view->saveButton()->isEnabled());
    rig.scheduler.advance(ImportThemeSheet::previewPause);
    EXPECT_EQ(view->caption()->text(), "Harbour Night (needs Dark style)");
    // The mock-up is drawn in the typed theme's window colour, which the
    // grey Default one never shows.
    EXPECT_GT(pixelsOf(view->mockup(), qRgb(0x14, 0x21, 0x2B)), 1000);
    rig.setDark(true);
    EXPECT_EQ(view->caption()->text(), "Harbour Night") << "a light/dark change re-renders the caption";
}

TEST(ImportThemeSheetViewTest, ARefusalTakesTheUsageBannersPlaceUntilTheNextSave) {
    ViewRig rig;
    auto view = makeImportThemeSheetView(rig, std::nullopt, R"({"name":"Harbour"})");
    view->show();
    EXPECT_TRUE(view->usageBanner()->isVisible());
    EXPECT_FALSE(view->errorBanner()->isVisible());

    view->saveButton()->click();
    EXPECT_EQ(view->errorLabel()->text(), "The theme must define at least one of \"light\" or \"dark\".");
    EXPECT_TRUE(view->errorBanner()->isVisible());
    EXPECT_FALSE(view->usageBanner()->isVisible());
    // A screen reader hears the refusal itself, not just that there is one.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(view->errorLabel());
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), view->errorLabel()->text());
    EXPECT_EQ(spoken->text(QAccessible::Description), "Error");
    EXPECT_EQ(view->editor()->toPlainText(), R"({"name":"Harbour"})");

    view->editor()->setPlainText(QString::fromStdString(sampleDarkThemeJSON));
    view->saveButton()->click();
    EXPECT_FALSE(view->errorBanner()->isVisible());
    ASSERT_EQ(rig.importedNames(), std::vector<std::string>{"Harbour Night"});
}

TEST(ImportThemeSheetViewTest, AColourNameNoThemeHasIsNamedWithTheNamesAThemeMayCarry) {
    ViewRig rig;
    auto view = makeImportThemeSheetView(rig, std::nullopt, R"({"name":"Mine","light":{"background":"#112233"}})");
    view->show();
    view->saveButton()->click();
    EXPECT_TRUE(view->errorBanner()->isVisible());
    const std::string said = view->errorLabel()->text().toStdString();
    EXPECT_NE(said.find("\"background\""), std::string::npos) << said;
    for (const auto& field : ThemeAppearanceColors::fields()) {
        EXPECT_NE(said.find(field.name), std::string::npos) << said << " does not name " << field.name;
    }
    EXPECT_TRUE(rig.importedNames().empty()) << "a theme of no known colour went in";
}

TEST(ImportThemeSheetViewTest, APastePastTheThemeFileLimitLeavesTheEditorAsItWasAndSaysWhyAboveIt) {
    ViewRig rig;
    const std::string typed = R"({"name":)";
    auto view = makeImportThemeSheetView(rig, std::nullopt, typed);
    view->show();
    view->editor()->setFocus();
    view->editor()->moveCursor(QTextCursor::End);
    const std::size_t limit = ThemeManager::maxThemeFileBytes;

    // A theme on one line with a note that takes it just past the limit
    // together with what the editor holds; "é" is two bytes.
    const std::string head = R"("Huge","dark":{"accent":"#FF0000"},"note":")";
    const std::string tail = "\"}";
    const std::size_t room = limit - typed.size() - head.size() - tail.size();
    const std::string fits = head + std::string(room - 2, 'x') + "é" + tail;
    const std::string over = head + std::string(room - 1, 'x') + "é" + tail;
    rig.clipboard.setText(over);
    pressKey(view->editor(), Qt::Key_V, Qt::ControlModifier);
    rig.scheduler.runUntilIdle();
    EXPECT_EQ(view->editor()->toPlainText(), qText(typed));
    EXPECT_EQ(*view->sheet().jsonText, typed);
    EXPECT_TRUE(view->errorBanner()->isVisible());
    EXPECT_FALSE(view->usageBanner()->isVisible());
    EXPECT_EQ(view->errorLabel()->text(),
              "That text is 1,048,577 bytes; this field takes at most 1,048,576 bytes. The field is unchanged.");

    // Up to the limit the sheet takes it; the editor stands for text that
    // long with a notice instead of laying it out.
    rig.clipboard.setText(fits);
    pressKey(view->editor(), Qt::Key_V, Qt::ControlModifier);
    rig.scheduler.runUntilIdle();
    EXPECT_EQ(*view->sheet().jsonText, typed + fits);
    EXPECT_TRUE(view->editor()->isReadOnly());
    EXPECT_EQ(view->editor()->toPlainText(),
              "1 MB of text, too long to show here. Import reads it as it stands; Cancel to start again.");
    rig.scheduler.advance(ImportThemeSheet::previewPause);
    EXPECT_EQ(view->caption()->text(), "Huge (needs Dark style)");
    EXPECT_TRUE(view->saveButton()->isEnabled());

    // Text short enough to show takes the notice's place, editable again.
    view->sheet().jsonText.set(sampleDarkThemeJSON);
    EXPECT_FALSE(view->editor()->isReadOnly());
    EXPECT_EQ(view->editor()->toPlainText(), qText(sampleDarkThemeJSON));
}

// The ways a person pastes into the editor, each of which must read the
// platform's clipboard, never Qt's.
struct PasteWay {
    const char* name;
    std::function<void(QPlainTextEdit*)> paste;
};

// Opens the editor's context menu from the keyboard and chooses Paste.
void pasteFromContextMenu(QPlainTextEdit* editor) {
    QContextMenuEvent opened(QContextMenuEvent::Keyboard, QPoint(10, 10), editor->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(editor, &opened);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(top);
        if (menu == nullptr || !menu->isVisible()) continue;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == "edit-paste") action->trigger();
        }
        menu->close();
    }
    settle();
}

const std::vector<PasteWay> pasteWays = {
    {"Ctrl+V", [](QPlainTextEdit* editor) { pressKey(editor, Qt::Key_V, Qt::ControlModifier); }},
    {"Shift+Insert", [](QPlainTextEdit* editor) { pressKey(editor, Qt::Key_Insert, Qt::ShiftModifier); }},
    {"the context menu's Paste", pasteFromContextMenu},
};

TEST(ImportThemeSheetViewTest, APasteTakesThePlatformClipboardsTextAtTheCursorOnceItAnswersAndUndoesAsOne) {
    for (const PasteWay& way : pasteWays) {
        SCOPED_TRACE(way.name);
        ViewRig rig;
        auto view = makeImportThemeSheetView(rig, std::nullopt, R"({"name":"Harbour"})");
        view->show();
        view->editor()->setFocus();
        // "Harbour" selected: the paste takes its place.
        QTextCursor cursor = view->editor()->textCursor();
        cursor.setPosition(9);
        cursor.setPosition(16, QTextCursor::KeepAnchor);
        view->editor()->setTextCursor(cursor);
        rig.clipboard.setText("Harbour Night");
        QGuiApplication::clipboard()->setText("what Qt's clipboard holds");

        way.paste(view->editor());
        EXPECT_EQ(view->editor()->toPlainText(), R"({"name":"Harbour"})") << "the paste went in before the clipboard answered";
        rig.scheduler.runUntilIdle();
        EXPECT_EQ(rig.clipboard.reads(), 1);
        EXPECT_EQ(view->editor()->toPlainText(), R"({"name":"Harbour Night"})");
        EXPECT_EQ(*view->sheet().jsonText, R"({"name":"Harbour Night"})");
        EXPECT_EQ(view->editor()->textCursor().position(), 22) << "the cursor stays after what was pasted";
        view->editor()->undo();
        EXPECT_EQ(view->editor()->toPlainText(), R"({"name":"Harbour"})");
        QGuiApplication::clipboard()->clear();
    }
}

TEST(ImportThemeSheetViewTest, AClipboardOverTheLimitOrWithoutTextLeavesTheEditorAsItWas) {
    struct Case {
        const char* name;
        std::optional<std::string> held;
        // What the banner says; nothing when no banner shows.
        std::optional<std::string> refusal;
        bool holderFails = false;
        bool sizeUnsaid = false;
    };
    const std::vector<Case> cases = {
        {"five megabytes", std::string(5U << 20, 'x'),
         "That text is 5 MB; this field takes at most 1 MB. The field is unchanged."},
        // As any field does with an empty clipboard: nothing, and no word.
        {"no holder", std::nullopt, std::nullopt},
        {"a holder that never hands its text over", std::string("{}"), ClipboardRead::unreadableMessage, true},
        // Read up to the limit, its size never said: only that it is longer.
        {"five megabytes handed over without their size", std::string(5U << 20, 'x'),
         "That text is over 1 MB; this field takes at most 1 MB. The field is unchanged.", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRig rig;
        auto view = makeImportThemeSheetView(rig, std::nullopt, "{");
        view->show();
        rig.clipboard.setText(c.held);
        rig.clipboard.setHolderFails(c.holderFails);
        rig.clipboard.setSizeUnsaid(c.sizeUnsaid);
        pressKey(view->editor(), Qt::Key_V, Qt::ControlModifier);
        rig.scheduler.runUntilIdle();
        EXPECT_EQ(view->editor()->toPlainText(), "{");
        EXPECT_EQ(*view->sheet().jsonText, "{");
        EXPECT_EQ(view->errorBanner()->isVisible(), c.refusal.has_value());
        EXPECT_EQ(view->errorLabel()->text().toStdString(), c.refusal.value_or(""));
    }
}

TEST(ImportThemeSheetViewTest, APasteWhileOneWaitsForTheClipboardIsIgnored) {
    ViewRig rig;
    auto view = makeImportThemeSheetView(rig);
    view->show();
    rig.clipboard.setText("[1]");
    rig.clipboard.setAnswerDelay(std::chrono::milliseconds(300));
    pressKey(view->editor(), Qt::Key_V, Qt::ControlModifier);
    pressKey(view->editor(), Qt::Key_V, Qt::ControlModifier);
    pressKey(view->editor(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(rig.clipboard.reads(), 1);
    rig.scheduler.advance(0.3);
    EXPECT_EQ(view->editor()->toPlainText(), "[1]");

    // Once it has answered, the next paste reads again.
    pressKey(view->editor(), Qt::Key_V, Qt::ControlModifier);
    rig.scheduler.advance(0.3);
    EXPECT_EQ(rig.clipboard.reads(), 2);
    EXPECT_EQ(view->editor()->toPlainText(), "[1][1]");
}

TEST(ImportThemeSheetViewTest, CopyPromptCopiesByKeyboardAndADismissedBannerTakesItAwayForLaterSheets) {
    ViewRig rig;
    std::vector<std::string> copied;
    auto view = makeImportThemeSheetView(rig, std::nullopt, {}, &copied);
    view->show();
    view->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view->editor());
    // Back from the editor, where the sheet opens, to the banner above it.
    for (int tabs = 0; tabs < 3 && QApplication::focusWidget() != view->copyButton(); ++tabs) {
        pressKeyInWindow(view.get(), Qt::Key_Backtab, 0, Qt::ShiftModifier);
    }
    ASSERT_EQ(QApplication::focusWidget(), view->copyButton()) << "Shift+Tab never reached Copy Prompt";
    pressKeyInWindow(view.get(), Qt::Key_Return, ks::returnKey);
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_EQ(view->copyButton()->text(), "Copied");

    view->usageBanner()->closeButton()->click();
    settle();
    auto later = makeImportThemeSheetView(rig);
    later->show();
    EXPECT_FALSE(later->usageBanner()->isVisible());
    EXPECT_FALSE(later->copyButton()->isVisible());
}

TEST(ImportThemeSheetViewTest, AThemeChangeRestylesTheOpenSheet) {
    ViewRig rig;
    auto view = makeImportThemeSheetView(rig);
    view->show();
    const auto captionColour = [&] { return view->caption()->palette().color(QPalette::WindowText); };
    EXPECT_EQ(captionColour(), rig.styler->color(KitToken::textSecondary));
    rig.setDark(true);
    rig.selectTheme("tokyo-night");
    ASSERT_EQ(rig.manager->current->id, "tokyo-night");
    EXPECT_EQ(captionColour(), rig.styler->color(KitToken::textSecondary));
}

// A controller over the simulated desktop's one screen, windows from the program's factory.
struct ControllerRig {
    ControllerRig() {
        desk.addScreen(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875));
        desk.setMouseLocation({700, 400});
    }

    ViewRig rig;
    sim::SimDesktop desk;
    // Nothing animates: the window reaches its end state at once.
    QtWindowFactory factory{*rig.styler, desk, [] { return true; }};
    std::vector<std::string> copied;
    ImportThemeWindowController controller{ImportThemeWindowParts{
        .styler = *rig.styler,
        .themes = *rig.manager,
        .scheduler = rig.scheduler,
        .appearance = rig.appearance,
        .defaults = rig.defaults,
        .screens = desk,
        .makeWindow = [this](QWidget* widget) { return factory.window(widget); },
        .writeClipboard = [this](std::string text) { copied.push_back(std::move(text)); },
        .readClipboard = rig.clipboard,
    }};
};

TEST(ImportThemeWindowControllerTest, OneWindowServesImportsAndEditsEachShowWithAFreshSheet) {
    ControllerRig c;
    EXPECT_EQ(c.controller.window(), nullptr);
    c.controller.show(std::nullopt);
    settle();
    QWidget* window = c.controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Import Theme");
    EXPECT_EQ(window->size(), QSize(680, 440));
    EXPECT_TRUE(c.controller.sheetView()->sheet().preview().isGrey());
    c.controller.sheetView()->copyButton()->click();
    c.controller.sheetView()->editor()->setPlainText("unsaved");

    const ThemeDefinition imported = c.rig.manager->importTheme(sampleDarkThemeJSON);
    window->move(window->pos() + QPoint(40, 30));
    const QPoint placed = window->pos();
    const QPointer<ImportThemeSheetView> replaced = c.controller.sheetView();
    c.controller.show(imported);
    EXPECT_TRUE(replaced.isNull()) << "the replaced sheet, still subscribed to the store and the styler, lives on";
    settle();
    EXPECT_EQ(c.controller.window(), window);
    EXPECT_EQ(window->pos(), placed) << "a later show keeps the window where it stands";
    EXPECT_EQ(window->windowTitle(), "Edit Theme");
    ImportThemeSheetView& sheet = *c.controller.sheetView();
    EXPECT_EQ(sheet.saveButton()->text(), "Save");
    EXPECT_EQ(sheet.copyButton()->text(), "Copy Prompt");
    EXPECT_EQ(sheet.editor()->toPlainText().toStdString(), ImportThemeSheet::prefillJSON(imported));

    // Saving closes the window, which the next show brings back.
    sheet.editor()->setPlainText(R"({"name":"Harbour Day","light":{"accent":"#3366CC"}})");
    sheet.saveButton()->click();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(c.rig.importedNames(), std::vector<std::string>{"Harbour Day"});
    EXPECT_EQ(c.rig.manager->current->id, imported.id);
    c.controller.show(std::nullopt);
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Import Theme");
    EXPECT_EQ(c.controller.sheetView()->editor()->toPlainText(), "");
}

// The window is kept between showings and each showing builds a new sheet
// into it: every one of them paints the styler's background, as the first did.
TEST(ImportThemeWindowControllerTest, EveryShowingPaintsTheStylersBackground) {
    struct Look {
        bool dark;
        const char* theme;
    };
    for (const Look look : {Look{true, "tokyo-night"}, Look{false, "gruvbox"}, Look{true, "default"}}) {
        SCOPED_TRACE(look.theme);
        ControllerRig c;
        c.rig.setDark(look.dark);
        c.rig.selectTheme(look.theme);
        ASSERT_EQ(c.rig.manager->current->id, look.theme);
        const QColor background = c.rig.styler->color(KitToken::backgroundWindow);
        for (int showing = 1; showing <= 3; ++showing) {
            c.controller.show(std::nullopt);
            settle();
            QWidget* window = c.controller.window();
            ASSERT_NE(window, nullptr);
            // Left of the body's padding, beside the editor: nothing but the window.
            const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(shown.pixelColor(8, 220).name().toStdString(), background.name().toStdString())
                << "showing " << showing;
            c.controller.sheetView()->cancelButton()->click();
            settle();
            ASSERT_FALSE(window->isVisible());
        }
    }
}

TEST(ImportThemeWindowControllerTest, EscapeClosesTheImportWindowOnlyWhenItReachesIt) {
    ControllerRig c;
    c.controller.show(std::nullopt);
    settle();
    QWidget* window = c.controller.window();
    KeyRecorder other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    settle();
    ASSERT_EQ(QApplication::activeWindow(), &other);

    // Escape in another of the program's windows reaches that window and
    // leaves the import window alone.
    pressKey(QApplication::activeWindow(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(other.keys, std::vector<int>{Qt::Key_Escape});
    EXPECT_TRUE(window->isVisible());

    // In the editor, Escape is the window's: it closes without saving.
    typeText(c.controller.sheetView()->editor(), QString::fromStdString(sampleDarkThemeJSON));
    pressKey(c.controller.sheetView()->editor(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(c.rig.importedNames().empty());
}

}  // namespace
}  // namespace quorvale::testing
