// A form closes exactly its own window, on the next main-queue turn, and hears back 0.1 s later.
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/sim/sim_scheduler.h"
#include "ui/views/window_dismissal.h"

namespace quorvale {
namespace {

// A form window as the workspace editor makes it: titled, fixed size, one field.
struct FormWindow {
    FormWindow() {
        window.setWindowTitle("Save Workspace");
        window.setFixedSize(600, 750);
        field = new QLineEdit(&window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(field);
        window.show();
    }
    QWidget window;
    QLineEdit* field = nullptr;
};

// Both forms share one title and size, so neither can tell them apart. The other form is also
// activated before the call, so a manager that closed the active window would close the wrong one.
// The loop dismisses index 0 with 1 active, then 1 with 0 active, so creation order cannot decide
// the result either.
TEST(WindowDismissal, ClosesExactlyTheFormsOwnWindowWhenTwoLookAlike) {
    sim::SimScheduler scheduler;
    WindowDismissalManager manager(scheduler);
    for (const int dismissed : {0, 1}) {
        FormWindow forms[2];
        forms[1 - dismissed].field->setText("unsaved");
        forms[1 - dismissed].window.activateWindow();
        manager.dismissWindow(forms[dismissed].field, {});
        // Never before the call has returned.
        EXPECT_TRUE(forms[dismissed].window.isVisible());
        scheduler.runUntilIdle();
        EXPECT_FALSE(forms[dismissed].window.isVisible()) << dismissed;
        EXPECT_TRUE(forms[1 - dismissed].window.isVisible()) << dismissed;
        EXPECT_EQ(forms[1 - dismissed].field->text(), "unsaved");
    }
}

TEST(WindowDismissal, TheCallbackRunsATenthOfASecondAfterTheClose) {
    sim::SimScheduler scheduler;
    WindowDismissalManager manager(scheduler);
    FormWindow form;
    std::optional<MonoTime> calledAt;
    const MonoTime start = scheduler.now();
    manager.dismissWindow(&form.window, [&] {
        EXPECT_FALSE(form.window.isVisible());
        calledAt = scheduler.now();
    });
    // This advance also runs the queued close, so the window is hidden at 0.099 s while the
    // callback is still due. The last 0.001 s completes the 0.1 s.
    scheduler.advance(0.099);
    EXPECT_FALSE(form.window.isVisible());
    EXPECT_FALSE(calledAt);
    scheduler.advance(0.001);
    ASSERT_TRUE(calledAt);
    EXPECT_NEAR(toSeconds(*calledAt - start), 0.1, 1e-9);
}

TEST(WindowDismissal, AWindowAlreadyGoneStillGetsItsCallback) {
    sim::SimScheduler scheduler;
    WindowDismissalManager manager(scheduler);
    auto form = std::make_unique<FormWindow>();
    int calls = 0;
    manager.dismissWindow(form->field, [&] { ++calls; });
    // The form, and the field that named its window, are destroyed while the close is still
    // queued. The counter lives outside the form, so the callback can still run.
    form.reset();
    scheduler.advance(0.1);
    EXPECT_EQ(calls, 1);
}

TEST(WindowDismissal, AManagerGoneBeforeItsTurnClosesNothingAndCallsNothing) {
    sim::SimScheduler scheduler;
    FormWindow form;
    int calls = 0;
    {
        // The inner scope destroys the manager with its turn still queued. The scheduler outlives
        // it and is then run for 1 s, well past the 0.1 s a callback would need.
        WindowDismissalManager manager(scheduler);
        manager.dismissWindow(form.field, [&] { ++calls; });
    }
    scheduler.advance(1);
    EXPECT_TRUE(form.window.isVisible());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quorvale
