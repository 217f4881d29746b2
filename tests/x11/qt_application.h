// The one Qt application of the X11 tests that run the program's parts in-process on its real scheduler.
#pragma once

#include <QCoreApplication>

namespace quorvale::testing {

// The real scheduler's main queue is Qt's event loop, which eventually()
// turns between its checks: made on first use, kept for the whole run.
inline void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "quorvale_x11_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

}  // namespace quorvale::testing
