#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlavo {

// The start-up options the delegate applies, read from the process's arguments (the program path
// first). Each option is looked for in the whole list; unknown arguments are ignored.
struct CommandLineOptions {
    // "--shelf=a,b": the files to put on the shelf, relative paths taken from the current folder.
    std::vector<std::filesystem::path> shelf;
    bool connectClaude = false;
    bool expanded = false;
    // "--settings" or "--settings=tab": open the settings window, on that tab when one is named.
    bool settings = false;
    std::optional<std::string> settingsTab;

    static CommandLineOptions parse(const std::vector<std::string>& arguments,
                                    const std::filesystem::path& currentFolder);

    friend bool operator==(const CommandLineOptions&, const CommandLineOptions&) = default;
};

// The Qt platform to force before Qt starts: xcb in a Wayland session with X11 at hand, since
// Wayland lets no program place its own window; nothing when the user chose one or X11 runs.
// Each argument is the environment variable's value, or null when it is unset.
std::optional<std::string> forcedQtPlatform(const char* qtPlatform, const char* sessionType,
                                            const char* waylandDisplay, const char* display);

} // namespace orlavo
