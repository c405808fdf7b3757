/*
 * Picks the process's role from its arguments. The status-line role runs directly. The windowed
 * role first needs a display, then loads a private library found beside the executable and calls
 * its entry function with the parsed options.
 */
#include "app/OrlavoApp.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/CommandLineOptions.h"
#include "app/SessionDisplay.h"
#include "app/StatusLine.h"
#include "app/WindowEntry.h"
#include "platform/ProcessInfo.h"

namespace orlavo::OrlavoApp {

namespace {

// The windowed role lives in a private library so the status-line role never loads Qt.
int runWindowed(int argc, char** argv, const CommandLineOptions& options) {
    const std::filesystem::path executable = ProcessInfo::executablePath();
    const std::filesystem::path library =
        executable.parent_path() / ORLAVO_PRIVATE_LIBRARY_FROM_BINDIR / "libOrlavoWindow.so";
    // RTLD_NOW resolves every symbol at load, so unresolved ones fail here with dlerror's message.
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
    return entry(argc, argv, options);
}

} // namespace

int main(int argc, char** argv) {
    std::error_code error;
    // The error_code form does not throw. On failure the folder is empty, and relative shelf paths
    // then stay relative.
    const std::filesystem::path currentFolder = std::filesystem::current_path(error);
    const CommandLineOptions options =
        CommandLineOptions::parse(std::vector<std::string>(argv, argv + argc), currentFolder);
    // Checked before the display, so the status-line role runs without a graphical session.
    if (options.statusLine) {
        return StatusLine::main();
    }
    if (!displayFound(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                      std::getenv("DISPLAY"))) {
        std::fputs("Orlavo needs a graphical desktop session (no display found).\n", stderr);
        return 1;
    }
    return runWindowed(argc, argv, options);
}

} // namespace orlavo::OrlavoApp
