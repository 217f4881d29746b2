// The application font of a Qt test program: the one the test home pins.
#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QString>

#include "support/test_home.h"

namespace quorvale::testing {

// After the application object is made (it takes its font from the platform
// theme then) and before any widget is.
inline void useTestFont() {
    QGuiApplication::setFont(QFont(QString::fromLatin1(TestHome::fontFamily), TestHome::fontPointSize));
}

}  // namespace quorvale::testing
