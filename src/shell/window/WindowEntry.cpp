#include "shell/window/WindowEntry.h"

#include <QApplication>
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int orlavo_run_windowed(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::fprintf(stderr, "Orlavo: the panel is not built yet.\n");
    return 0;
}
