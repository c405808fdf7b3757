#pragma once

#include <QApplication>

#include "support/EventLoop.h"

namespace orlavo::test {

// One widget application for the whole test program, on the offscreen platform unless the run
// names another.
inline void ensureWidgetApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "orlavo_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace orlavo::test
