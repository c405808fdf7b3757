/*
 * Chooses the process's role from its arguments: with "--statusline" anywhere after the program
 * path it runs the status-line code, otherwise it loads the windowed panel from a private shared
 * library and hands it argc and argv.
 */
#include "shell/OrlavoApp.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string_view>

#include "platform/ProcessInfo.h"
#include "shell/StatusLine.h"
#include "shell/window/WindowEntry.h"

namespace orlavo::OrlavoApp {

namespace {

bool hasArgument(int argc, char** argv, std::string_view wanted) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == wanted) {
            return true;
        }
    }
    return false;
}

// The windowed role lives in a private library so the status-line role never loads Qt.
int runWindowed(int argc, char** argv) {
    const std::filesystem::path executable = ProcessInfo::executablePath();
    const std::filesystem::path library =
        executable.parent_path() / ORLAVO_PRIVATE_LIBRARY_FROM_BINDIR / "libOrlavoWindow.so";
    // RTLD_NOW resolves every symbol at load, so a library missing its dependencies fails here
    // with dlerror's message; the handle is never closed.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Orlavo: cannot load the panel: %s\n", dlerror());
        return 1;
    }
    auto* entry = reinterpret_cast<WindowEntryFunction>(dlsym(handle, kWindowEntrySymbol));
    if (!entry) {
        std::fprintf(stderr, "Orlavo: the panel library has no entry point\n");
        return 1;
    }
    // The panel's exit code becomes the process's.
    return entry(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    if (hasArgument(argc, argv, "--statusline")) {
        return StatusLine::main();
    }
    return runWindowed(argc, argv);
}

} // namespace orlavo::OrlavoApp
