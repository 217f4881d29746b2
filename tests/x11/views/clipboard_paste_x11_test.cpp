// A paste into the theme import window from a holder on the real X server that hands five megabytes over in pieces
// without their size and answers one requestor at a time, as xclip does: the window says the text is too long
// before the holder has sent the rest, and the holder, let go, answers its next requestor.
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/qt/qt_scheduler.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "themes/views/import_theme_window.h"
#include "ui/views/kit_banner_view.h"
#include "views/fixtures/view_rig.h"
#include "x11/clipboard_owner.h"
#include "x11/views/x11_view_test.h"

namespace quorvale::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPiece = 64U << 10;
// Every piece past the field's megabyte comes this much later, so that the
// rest of the five takes the holder over two seconds: an answer that waited
// for it would come after the holder is done.
constexpr std::chrono::milliseconds kSlowPiece{40};

class ClipboardPasteX11Test : public X11ViewTest {};

TEST_F(ClipboardPasteX11Test, FiveMegabytesWithoutTheirSizeAreRefusedBeforeTheHolderIsDoneAndTheHolderIsLetGo) {
    const std::string huge(5U << 20, 'x');
    ClipboardOwner holder(desk_->connection(), huge, kPiece, std::nullopt,
                          {.saysSize = false, .oneAtATime = true, .pace = kSlowPiece,
                           .pacedAfter = ImportThemeSheet::textLimit.maximum});
    ASSERT_TRUE(holder.owns()) << "the test could not take the clipboard";

    ViewRig rig;
    qt::QtScheduler scheduler;
    X11ClipboardReader reader(scheduler);
    auto sheet = std::make_unique<ImportThemeSheet>(
        ImportThemeSheetParts{*rig.manager, rig.appearance, [](std::string) {}, rig.scheduler}, std::nullopt);
    sheet->jsonText.set("{");
    ImportThemeSheetView view(*rig.styler, rig.defaults, reader, std::move(sheet));
    view.show();
    ASSERT_TRUE(waitFor([&] { return viewable(static_cast<xcb_window_t>(view.winId())); }));

    const auto pasted = Clock::now();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(view.editor(), &paste);
    const std::string tooLong = "That text is over 1 MB; this field takes at most 1 MB. The field is unchanged.";
    int handoversEndedWhenSaid = -1;
    ASSERT_TRUE(waitFor([&] {
        if (view.errorLabel()->text().toStdString() != tooLong || !view.errorBanner()->isVisible()) return false;
        handoversEndedWhenSaid = holder.handoversEnded();
        return true;
    }, std::chrono::seconds(20)))
        << "the window never said the text was too long; it says \"" << view.errorLabel()->text().toStdString()
        << "\"";
    const auto said = std::chrono::duration<double, std::milli>(Clock::now() - pasted).count();
    std::printf("the refusal showed %.0f ms after Ctrl+V; the holder had written %d pieces of %zu\n", said,
                holder.piecesWritten(), huge.size() / kPiece + 1);
    EXPECT_EQ(handoversEndedWhenSaid, 0) << "the refusal waited for the holder to send all of the text";
    EXPECT_EQ(view.editor()->toPlainText(), "{");

    // The rest is taken and dropped: the holder reaches the end of its
    // handover, and then answers the next program that asks.
    EXPECT_TRUE(waitFor([&] { return holder.handoversEnded() == 1; }, std::chrono::seconds(30)))
        << "the holder was left waiting for its next piece to be taken, after " << holder.piecesWritten() << " pieces";
    const ClipboardRead next =
        X11ClipboardReader::readNow({}, ClipboardReader::Source::clipboard, 16, std::chrono::seconds(5));
    EXPECT_EQ(next.outcome, ClipboardRead::Outcome::tooLarge) << "the holder did not answer its next requestor";
}

}  // namespace
}  // namespace quorvale::testing
